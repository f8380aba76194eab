/*
 * Computes one point of a sweep in its own folder. RunSweepPoint reads the point's inputs file,
 * and ComputeSweepPoint builds the plant, applies the factors, and runs the solver on one thread
 * from molten steel until the watched figures settle or the time limit is reached. Its JSON record
 * is then written as the point's result file. TPointHost, the solver's host, measures the field at
 * each output, feeds the watched figures to a steady window and raises Stop when the window
 * reports steady. Warnings from both threads gather in one TWarnings, and PointComplete lets a
 * sweep skip points whose record matches their inputs.
 */
#include "sweep/sweep_point.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "app/dm_global.h"
#include "app/init_data.h"
#include "app/model_host.h"
#include "app/private_model.h"
#include "app/report_message.h"
#include "app/run_checks.h"
#include "caster/heat.h"
#include "caster/input_data.h"
#include "cooling/boundary_condition.h"
#include "cooling/cooling_zone.h"
#include "cooling/secondary_cooling.h"
#include "material/steel.h"
#include "platform/safe_files.h"
#include "platform/workbook.h"
#include "results/field_files.h"
#include "results/field_measures.h"
#include "results/front_location.h"
#include "results/temperature_file.h"
#include "solver/konti_model.h"
#include "solver/slab.h"
#include "sweep/steady_window.h"
#include "sweep/sweep_figures.h"

namespace tavora {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& file) {
  std::error_code ec;
  // The regular-file check comes first, so a missing path or a directory gives a message that
  // names the file.
  if (!fs::is_regular_file(file, ec)) throw std::runtime_error("\"" + file.string() + "\" cannot be read");
  return ReadFileWhole(file);
}

/// The point's errors and warnings, each text once, from the calling and the auxiliary thread.
class TWarnings {
 public:
  void operator()(const TMessageEntry& e) {
    // Plain messages are dropped; errors and warnings are kept once each by their full text, up to
    // 20, so a warning raised at every output does not swamp the record.
    if (e.kind == kKindMessage) return;
    std::lock_guard lock(mutex_);
    const std::string text = fmt::format("{}{}: {}", e.kind, e.code, e.text);
    for (const auto& t : texts_)
      if (t == text) return;
    if (texts_.size() < 20) texts_.push_back(text);
  }
  // Texts added here skip both the duplicate check and the limit of 20, so the point's own closing
  // notes always appear.
  void Add(const std::string& text) {
    std::lock_guard lock(mutex_);
    texts_.push_back(text);
  }
  std::vector<std::string> Texts() {
    std::lock_guard lock(mutex_);
    return texts_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> texts_;
};

/// The plant of the point: the caster workbook named, else the built-in plant.
std::unique_ptr<TInitData> PointContainer(const std::string& plant) {
  auto d = std::make_unique<TInitData>();
  d->CreateModelObjects();
  d->VoBoundaryCondition->WriteFiles = false;  // the point's figures are its record
  TInputData reader(d.get());
  // An empty name, which the plan writes for the built-in plant, reads the built-in data instead
  // of a workbook.
  if (plant.empty()) {
    reader.ReadInternal();
  } else {
    const std::string bytes = ReadText(plant);
    reader.ReadXLSX(1, &bytes);
    if (!reader.InitXLSXYes()) throw std::runtime_error("the caster workbook \"" + plant + "\" cannot be read");
  }
  return d;
}

void ApplyMesh(TInitData& d, const json& mesh) {
  TSlab& slab = *d.VoSlab;
  // value gives 0 for an absent key, so only the counts the plan set replace the plant's.
  const int nw = mesh.value("nw", 0), nh = mesh.value("nh", 0), nz = mesh.value("nz", 0);
  if (nw == 0 && nh == 0 && nz == 0) return;
  slab.nodeYes = true;
  if (nw > 0) slab.nw = nw;
  if (nh > 0) slab.nh = nh;
  if (nz > 0) slab.nz = nz;
  // The element lengths are recomputed after the counts change, so the spacing matches the new
  // node counts.
  slab.SetElementLengths();
}

/// The zones a cooling factor scales (all when none are named); a zone the plant lacks ends the
/// point, since its scale would silently apply to nothing.
std::vector<TCoolingZone*> ZonesOf(TInitData& d, const json& factor) {
  TSecondaryCooling& cooling = *d.VoSecondaryCooling;
  std::vector<TCoolingZone*> zones;
  if (!factor.contains("zones")) {
    for (int z = 0; z < cooling.NCircle(); ++z) zones.push_back(cooling.GetZone(z));
    return zones;
  }
  for (const int z : factor["zones"].get<std::vector<int>>()) {
    TCoolingZone* zone = cooling.GetZone(z - 1);
    // Plan zones count from 1, hence z - 1; the count check also refuses a number past NCircle
    // even when GetZone returns an object for it.
    if (!zone || z > cooling.NCircle())
      throw std::runtime_error(fmt::format("the plant has no cooling zone {} (it has {})", z, cooling.NCircle()));
    zones.push_back(zone);
  }
  return zones;
}

// The steel and the section first (they move the liquidus and the mesh), then the heat, then
// the water, which may follow the curves at the point's speed before it is scaled.
void ApplyFactors(TInitData& d, const json& inputs) {
  ToSteel& steel = *d.VoSteel;
  THeat& heat = *d.VoHeat;
  const json& factors = inputs["factors"];
  // Runs a callback over every factor in plan order, so the three passes below keep the order
  // described above whatever order the plan lists the factors in.
  auto each = [&](auto&& apply) {
    for (const auto& f : factors) apply(f["name"].get<std::string>(), f["value"].get<double>(), f);
  };
  each([&](const std::string& name, double v, const json&) {
    for (const auto& e : ToSteel::Elements())
      if (name == e.symbol) steel.*(e.actual) = v;
    if (name == "width") d.VoSlab->SetWidth(v);
  });
  // The plan's mesh counts are applied after the width, so they act on the new section.
  ApplyMesh(d, inputs["mesh"]);
  each([&](const std::string& name, double v, const json&) {
    if (name == "speed") heat.CastSpeed = v;
    if (name == "tcast") heat.TCast = v;
    // Superheat is added to the liquidus of the steel as set in the first pass, e.g. a liquidus of
    // 1510 °C and a superheat of 30 K give a casting temperature of 1540 °C.
    if (name == "superheat") heat.TCast = steel.GetTlikvidus() + v;
  });
  RaiseCastingTemperature(d);
  if (inputs.value("water", "workbook") == "curve") {
    TSecondaryCooling& cooling = *d.VoSecondaryCooling;
    for (int z = 0; z < cooling.NCircle(); ++z) {
      TCoolingZone& zone = *cooling.GetZone(z);
      // The curve flow at the point's speed replaces each zone's workbook flow before any cooling
      // factor scales it.
      zone.SetFlow(zone.SetFlowDleKrivky(heat.CastSpeed));
    }
  }
  each([&](const std::string& name, double v, const json& f) {
    if (name != "cooling") return;
    // The scale multiplies the flow as it stands, so cooling 1.2 on a zone flow of 100 gives 120,
    // whether that flow came from the workbook or from the curves.
    for (TCoolingZone* zone : ZonesOf(d, f)) zone->SetFlow(zone->Flow() * v);
  });
}

// Maps infinities to NaN, so every missing figure ends as NaN and later as null in the record.
double Finite(double v) { return std::isfinite(v) ? v : NAN; }

/// The figures of one analysed output, in the order of FixedSweepFigures without the steady
/// time, then the zone ends.
std::vector<double> Figures(const TFieldSnapshot& f, const TMeasurePoints& p, int zones) {
  const TFieldMeasures m = MeasureField(f, p);
  // The mould exit as a slice index, from mould height less level in slice lengths: 800 mm of
  // mould, a 100 mm level and 10 mm slices give slice 70. A slice length of zero gives -1, which
  // leaves the narrow-face shell NaN.
  const int exit = f.dz > 0 ? static_cast<int>(std::lround((p.MouldHeight - p.Level) / f.dz)) : -1;
  double side = NAN;
  if (exit >= 0 && exit < f.nz && !f.FrontSide.empty())
    side = DepthAt(f.FrontSide, f.dw, exit * f.dz, f.Width / 2);
  // Positions 0 to 8 match the first nine entries of FixedSweepFigures; the zone ends follow from
  // position 9.
  std::vector<double> v = {m.MetallurgicalMax, m.MetallurgicalCenter, m.PoolMax, m.PoolCenter,
                           Finite(m.ShellSR),  Finite(m.ShellLR),     side,      Finite(m.UnBending),
                           Finite(m.EndCage)};
  for (int z = 0; z < zones && z < kFieldZones; ++z) v.push_back(f.TemperatureEnd[z]);
  return v;
}

/// Which figures the steady rule watches and their tolerances: the lengths, the shells and the
/// surface temperatures (the centre lengths follow the greatest ones and are left out).
struct TWatched {
  std::vector<std::size_t> index;
  std::vector<double> tolerance;
};

TWatched Watched(const json& steady, double dz, int zones) {
  // The length tolerance is at least one slice length, so a 50 mm tolerance on 80 mm slices
  // becomes 80 mm.
  const double length = std::max(steady.value("length", 50.0), dz);
  const double shell = steady.value("shell", 0.2), temperature = steady.value("temperature", 2.0);
  TWatched w;
  // Indices into the Figures vector: 0 and 2 are the greatest lengths, 4 to 6 the shells, 7 and 8
  // the two surface temperatures, each paired with the tolerance at the same position.
  w.index = {0, 2, 4, 5, 6, 7, 8};
  w.tolerance = {length, length, shell, shell, shell, temperature, temperature};
  for (int z = 0; z < zones; ++z) {
    w.index.push_back(9 + z);
    w.tolerance.push_back(temperature);
  }
  return w;
}

/// The host of the point's solver: from molten steel, saving no state; each output measured and
/// watched until the strand is steady.
class TPointHost : public TModelHost {
 public:
  // Members are initialised in declaration order, which lets watched_ use zones_ and window_ use
  // watched_'s tolerances.
  TPointHost(TInitData& d, const json& steady, double passage, TWarnings& warnings, std::ostream* progress)
      : TModelHost(d), d_(d), points_(MeasurePoints(d)), zones_(d.VoSecondaryCooling->NCircle()),
        watched_(Watched(steady, d.VoSlab->dz, zones_)), window_(watched_.tolerance),
        passage_(passage), warnings_(warnings), progress_(progress) {}

  void ReadInitialEnthalpy(double fill, int iek, int jek, int kk, std::vector<double>& E) override {
    // Fills the whole field with the one value the solver passes, so the point starts from a
    // uniform state, with nothing read from disk.
    E.assign(static_cast<std::size_t>(iek) * jek * kk, fill);
  }

  void AuxiliaryPass(TKontiModel& model, const TKontiSnapshot& out, bool) override {
    // Messages raised on this auxiliary thread go into the same TWarnings as those of the calling
    // thread.
    TReportRedirect sink([this](const TMessageEntry& e) { warnings_(e); });
    try {
      TModelHost::AuxiliaryPass(model, out, false);
      if (Done) return;  // the solver's output after the steady one changes nothing
      const auto field = d_.VoTemperature->Snapshot();
      Last = Figures(*field, points_, zones_);
      LastField = field;
      Time = out.ComputeTime;
      std::vector<double> watched;
      for (std::size_t i : watched_.index) watched.push_back(Last[i]);
      // Progress is written once every 100 outputs, not at each one.
      if (progress_ && ++outputs_ % 100 == 0)
        *progress_ << fmt::format("simulated {:7.0f} s  metallurgical length {:7.0f} mm\n", Time, Last[0])
                   << std::flush;
      // The window gets the time and the watched figures, with one passage as its span; once it
      // reports steady, Stop asks the solver to end, and later outputs are ignored.
      if (window_.Add(Time, watched, passage_)) {
        Steady = Done = true;
        Stop.store(true);
      }
      // The worst ratio is kept for the not-steady message in case the time limit comes first.
      Worst = window_.WorstRatio();
    } catch (const std::exception& e) {
      // The failure is kept and the run stopped, so ComputeSweepPoint can rethrow it with its own
      // text after the solver ends.
      Failure = e.what();
      Done = true;
      Stop.store(true);
    }
  }

  // Handed to the solver through ConnectPrivateModel and set from the auxiliary pass, hence
  // atomic.
  std::atomic<bool> Stop{false};
  bool Done = false, Steady = false;
  double Time = 0, Worst = 0;
  std::vector<double> Last;
  std::shared_ptr<const TFieldSnapshot> LastField;
  std::string Failure;

 private:
  TInitData& d_;
  TMeasurePoints points_;
  int zones_;
  TWatched watched_;
  TSteadyWindow window_;
  double passage_;
  TWarnings& warnings_;
  std::ostream* progress_;
  long outputs_ = 0;
};

/// A length that reaches the machine end is the end of the mesh, not where the isoline closes: it
/// is left empty (a gap in the plots, an empty cell in the tables) and said in the warnings.
void LeaveOutLengthsPastTheEnd(std::vector<double>& v, double machine_end, TWarnings& warnings) {
  const auto& fixed = FixedSweepFigures();
  for (std::size_t i = 0; i < 4 && i < v.size(); ++i) {
    // Only the four lengths are checked; the negated comparison also skips NaN lengths, which stay
    // as they are and are not reported.
    if (!(v[i] >= machine_end)) continue;
    v[i] = NAN;
    warnings.Add(fmt::format("{}: beyond the machine end (> {:.0f} mm)", fixed[i].Key, machine_end));
  }
}

std::string NotSteadyText(double max_time, double passage, double worst) {
  const std::string head = fmt::format("not steady within the time limit of {:.0f} s: ", max_time);
  // This case is named first, ahead of the worst ratio.
  if (max_time < passage)
    return head + fmt::format("the limit is shorter than one passage of the machine ({:.0f} s)", passage);
  if (!std::isfinite(worst)) return head + "a figure came or went over the last passage";
  return head + fmt::format("a figure still moved {:.1f} times its tolerance over the last passage", worst);
}

// NaN and infinities become JSON null, since JSON has no such numbers.
json Number(double v) { return std::isfinite(v) ? json(v) : json(nullptr); }

json FiguresJson(const std::vector<double>& v, int zones, double steady_time) {
  json figures = json::object();
  const auto& fixed = FixedSweepFigures();
  // Every fixed figure but the last, steady_time, comes from the vector in order; steady_time
  // comes from its own argument, and zone z + 1 is read at position 9 + z.
  for (std::size_t i = 0; i + 1 < fixed.size(); ++i) figures[fixed[i].Key] = Number(v[i]);
  figures["steady_time"] = Number(steady_time);
  for (int z = 0; z < zones; ++z) figures[ZoneEndKey(z + 1)] = Number(v[fixed.size() - 1 + z]);
  return figures;
}

}  // namespace

json ComputeSweepPoint(const json& inputs, const fs::path& workbook, std::ostream* progress) {
  const auto began = std::chrono::steady_clock::now();
  TWarnings warnings;
  // Messages on this thread go to the same warnings as the host's.
  TReportRedirect sink([&warnings](const TMessageEntry& e) { warnings(e); });
  std::unique_ptr<TInitData> d = PointContainer(inputs.value("plant", std::string()));
  ApplyFactors(*d, inputs);
  // A mesh the checks refuse ends the point with the check's own text.
  if (const std::string mesh = CheckMesh(*d); !mesh.empty()) throw std::runtime_error(mesh);

  const TMeasurePoints points = MeasurePoints(*d);
  const double speed = d->VoHeat->CastSpeed;
  // Time for the steel to cross the whole machine, with mm turned to m and m/min to m/s: 30,000 mm
  // at 1.2 m/min takes 30 / 0.02 = 1500 s.
  const double passage = points.MachineEnd() / 1000.0 / (speed / 60.0);
  double max_time = inputs["steady"].value("max_time", 0.0);
  // A missing, zero or negative limit becomes five passages, e.g. 7500 s for 1500 s passages.
  if (!(max_time > 0)) max_time = 5 * passage;

  d->VoTemperature->VytvorPole();
  d->VoBoundaryCondition->LoadOOstrik();
  PrepareRunCooling(*d);
  TPointHost host(*d, inputs["steady"], passage, warnings, progress);
  TKontiModel model;
  // One solver thread: the points themselves keep the processors busy.
  ConnectPrivateModel(*d, model, host, host.Stop, 1, max_time);
  if (!model.StartVypoctu()) throw std::runtime_error("the solver could not be prepared");
  model.Execute();
  model.WaitFor();
  // A failure caught in the host is reported first, with its own text, before the generic failure.
  if (!host.Failure.empty()) throw std::runtime_error(host.Failure);
  // An output that was never measured leaves no figures to report, so it counts as a failure too.
  if (model.Failed() || host.Last.empty()) throw std::runtime_error("the computation failed");

  const int zones = d->VoSecondaryCooling->NCircle();
  if (!host.Steady) warnings.Add(NotSteadyText(max_time, passage, host.Worst));
  LeaveOutLengthsPastTheEnd(host.Last, points.MachineEnd(), warnings);
  // The workbook is built from the last measured field, and only when a path is given;
  // RunSweepPoint always gives one.
  if (!workbook.empty() && host.LastField)
    BuildResultWorkbook(*host.LastField, d.get()).Save(workbook);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  // status is "time limit" when the window never reported steady, and steady_time is then null.
  return {{"inputs", inputs},
          {"status", host.Steady ? "steady" : "time limit"},
          {"figures", FiguresJson(host.Last, zones, host.Steady ? host.Time : NAN)},
          {"simulated_time", host.Time},
          {"passage", passage},
          {"wall", wall},
          {"mesh", {{"nw", d->VoSlab->nw}, {"nh", d->VoSlab->nh}, {"nz", d->VoSlab->nz}}},
          {"warnings", warnings.Texts()}};
}

int RunSweepPoint(std::ostream& out, std::ostream& err) {
  try {
    // The inputs file is named without a folder, so it is read relative to the working directory.
    const json inputs = json::parse(ReadText(kPointInputsFile));
    out << "point " << inputs.value("point", 0) << ": " << inputs["factors"].dump() << std::endl;
    const json record = ComputeSweepPoint(inputs, kPointWorkbookFile, &out);
    // The record is written only when the computation ends without an exception, so a failed point
    // leaves no result file, and PointComplete counts it as not done.
    WriteFileWhole(kPointResultFile, record.dump(1));
    out << "point " << inputs.value("point", 0) << ": " << record["status"].get<std::string>()
        << " after " << record["simulated_time"].get<double>() << " s simulated, "
        << record["wall"].get<double>() << " s" << std::endl;
    return 0;
  } catch (const std::exception& e) {
    // Any failure ends with exit status 1, its text written to err.
    err << "tavora: the point failed: " << e.what() << std::endl;
    return 1;
  }
}

json ReadPointRecord(const fs::path& folder) {
  try {
    std::error_code ec;
    // A missing, unreadable or malformed record gives null instead of an exception.
    if (!fs::is_regular_file(folder / kPointResultFile, ec)) return nullptr;
    json record = json::parse(ReadText(folder / kPointResultFile));
    if (!record.is_object() || !record.contains("figures") || !record.contains("inputs")) return nullptr;
    return record;
  } catch (const std::exception&) {
    return nullptr;
  }
}

bool PointComplete(const fs::path& folder, const json& inputs) {
  const json record = ReadPointRecord(folder);
  // Complete only when the stored inputs equal these inputs, so a point whose inputs changed is
  // computed again.
  return !record.is_null() && record["inputs"] == inputs;
}

}  // namespace tavora
