/*
 * Runs a private copy of the plant and keeps what the checks need. RunPlant turns the plant into
 * workbook bytes and rebuilds a container from them, optionally on another thickness mesh. It then
 * drives the solver with TVerifyHost. Each AuxiliaryPass measures the output, rotates the last two
 * snapshots, and sets Stop when the strand is steady or the pass throws. Reports from both threads
 * pass through TProblemSink into Problems. After the solver ends, KeepSolver and KeepBoundaryFiles
 * copy maps, tables and file texts, so the result outlives the private model.
 */
#include "verify/plant_run.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <stdexcept>

#include "app/dm_global.h"
#include "app/init_data.h"
#include "app/model_host.h"
#include "app/private_model.h"
#include "app/report_message.h"
#include "app/run_checks.h"
#include "caster/caster.h"
#include "caster/heat.h"
#include "caster/input_data.h"
#include "cooling/boundary_condition.h"
#include "cooling/face_text.h"
#include "material/steel.h"
#include "platform/workbook.h"
#include "results/temperature_file.h"
#include "solver/evalue.h"
#include "solver/slab.h"

namespace tavora {

namespace {

/// The private container: the plant read back from its bytes, on the asked mesh.
std::unique_ptr<TInitData> PrivateContainer(const std::string& bytes, int nh) {
  auto d = std::make_unique<TInitData>();
  d->CreateModelObjects();
  d->VoBoundaryCondition->WriteFiles = false;  // the program's own boundary files stay its own
  TInputData reader(d.get());
  reader.ReadXLSX(1, &bytes);
  if (!reader.InitXLSXYes()) throw std::runtime_error("the plant could not be copied");
  // A positive nh remeshes the copy through the thickness, accepting 3 to 1001 nodes; zero keeps
  // the plant's mesh.
  if (nh > 0) {
    if (nh < 3 || nh > 1001) throw std::runtime_error(fmt::format("{} nodes through the thickness", nh));
    TSlab& slab = *d->VoSlab;
    slab.nodeYes = true;
    slab.nh = nh;
    slab.SetElementLengths();
  }
  return d;
}

/// Errors and warnings of the private model, from the calling thread and the auxiliary one.
class TProblemSink {
 public:
  explicit TProblemSink(std::vector<std::string>& kept) : kept_(kept) {}
  void operator()(const TMessageEntry& e) {
    // Reports arrive from the calling thread and from the auxiliary one, so the shared list is
    // locked.
    std::lock_guard lock(mutex_);
    // Only entries that are not plain messages are kept, and only the first twenty.
    if (e.kind != kKindMessage && kept_.size() < 20)
      kept_.push_back(fmt::format("{}{}: {}", e.kind, e.code, e.text));
  }

 private:
  std::vector<std::string>& kept_;
  std::mutex mutex_;
};

/// The program's host for the private container, starting from molten steel (never from the
/// program's state file) and saving no state; each output is measured as the summary measures.
class TVerifyHost : public TModelHost {
 public:
  TVerifyHost(TInitData& d, const TPlantRunOptions& o, TPlantRunResult& r, TProblemSink& sink)
      : TModelHost(d), d_(d), o_(o), r_(r), sink_(sink) {}

  void ReadInitialEnthalpy(double fill, int iek, int jek, int kk, std::vector<double>& E) override {
    // Every node starts at the same enthalpy `fill`, so each run begins from molten steel.
    E.assign(static_cast<std::size_t>(iek) * jek * kk, fill);
  }

  void AuxiliaryPass(TKontiModel& model, const TKontiSnapshot& out, bool) override {
    // Reports during this pass go to the sink for the pass's duration.
    TReportRedirect quiet([this](const TMessageEntry& e) { sink_(e); });
    try {
      TModelHost::AuxiliaryPass(model, out, false);
      TPlantSample s;
      const auto field = d_.VoTemperature->Snapshot();
      // Fills the TFieldMeasures part of the sample, leaving Time to be set below.
      static_cast<TFieldMeasures&>(s) = MeasureField(*field, r_.Points);
      r_.FrontSR = field->FrontSR;
      r_.FrontLR = field->FrontLR;
      s.Time = out.ComputeTime;
      r_.Samples.push_back(s);
      // After the swap and assignment, Previous holds the output that was Last, and Last holds
      // this one.
      std::swap(r_.Previous, r_.Last);
      r_.Last = out;
      // A progress line every twentieth output.
      if (o_.Progress && r_.Samples.size() % 20 == 0)
        o_.Progress(fmt::format("simulated {:5.0f} s of {:.0f} s, metallurgical length {:6.0f} mm",
                                s.Time, o_.MaxTime, s.MetallurgicalMax));
      // Steadiness is only tested once MinTime has passed.
      if (o_.UntilSteady && s.Time >= o_.MinTime && Steady()) Stop.store(true);
    } catch (const std::exception& e) {
      Failure = e.what();
      Stop.store(true);
    }
  }

  /// The lengths over the last passage: the largest change, and whether it is small enough.
  bool Steady() {
    const std::vector<TPlantSample>& s = r_.Samples;
    const double now = s.back().Time;
    // Not steady before one whole passage of the machine has been simulated.
    if (now < r_.Passage) return false;
    double change = 0;
    for (auto length : {&TPlantSample::PoolMax, &TPlantSample::MetallurgicalMax}) {
      double lo = s.back().*length, hi = lo;
      // Newest samples first, back to the one that begins the last passage.
      for (auto i = s.rbegin(); i != s.rend() && i->Time >= now - r_.Passage; ++i) {
        lo = std::min(lo, (*i).*length);
        hi = std::max(hi, (*i).*length);
      }
      change = std::max(change, hi - lo);
    }
    r_.SteadyChange = change;
    // For example, 0.002 × 25000 mm gives a 50 mm limit, or the slice length dz if that is larger.
    const double limit = std::max(o_.SteadyFraction * s.back().MetallurgicalMax, r_.dz);
    r_.Steady = change <= limit;
    return r_.Steady;
  }

  // Shared with the solver, which checks it to end the run early.
  std::atomic<bool> Stop{false};
  std::string Failure;

 private:
  TInitData& d_;
  const TPlantRunOptions& o_;
  TPlantRunResult& r_;
  TProblemSink& sink_;
};

void KeepPlant(TInitData& d, TPlantRunResult& r) {
  const TSlab& slab = *d.VoSlab;
  r.nw = slab.nw;
  r.nh = slab.nh;
  r.nz = slab.nz;
  r.dh = slab.dh;
  r.dz = slab.dz;
  r.Speed = d.VoHeat->CastSpeed;
  r.TCast = d.VoHeat->TCast;
  r.Liquidus = d.VoSteel->GetTlikvidus();
  r.Solidus = d.VoSteel->GetTSolidus();
  r.Points = MeasurePoints(d);
  r.Plant = d.VoCaster->Name;
  // Machine end in m over the speed in m/s. For example, 30000 mm at 1.2 m/min takes 30 / 0.02 =
  // 1500 s.
  r.Passage = r.Points.MachineEnd() / 1000.0 / (r.Speed / 60.0);
}

/// The six files' texts from the assembly's maps, by the writer the program's files come from.
void KeepBoundaryFiles(TInitData& d, TPlantRunResult& r) {
  const TBoundaryCondition& bc = *d.VoBoundaryCondition;
  static const char* names[3] = {"High", "Low", "Side"};
  const T1Ddouble* tok[3] = {&bc.HorniTok, &bc.DolniTok, &bc.BocniTok};
  const std::string strand = d.StrGlobalStrand();
  for (int f = 0; f < 3; ++f) {
    TFaceText text;
    // The side face runs across the thickness (nh nodes) and the wide faces across the half width
    // (nw nodes).
    text.Update(bc.Alfa.Face(f), bc.Qtok.Face(f), *tok[f], bc.nz, f == 2 ? bc.nh : bc.nw, bc.dz);
    r.BoundaryFiles[2 * f] = {std::string(names[f]) + strand + ".DAT", text.AlfaText()};
    r.BoundaryFiles[2 * f + 1] = {std::string(names[f]) + "Q" + strand + ".DAT", text.FluxText()};
  }
}

void KeepSolver(const TKontiModel& model, TPlantRunResult& r) {
  r.xek = model.xek;
  r.yek = model.yek;
  r.zek = model.zek;
  r.Maps = model.Maps;
  r.EPnula = model.EPnula;
  // Each solver table holds two interleaved columns; iVlastnosti picks which one is kept.
  const int s = model.iVlastnosti == 1 ? 1 : 0;
  const std::size_t rows = model.EPOLE0.size() / 2;
  r.EnthalpyTable.resize(rows);
  r.ConductivityTable.resize(rows);
  for (std::size_t i = 0; i < rows; ++i) {
    r.EnthalpyTable[i] = model.EPOLE0[i * 2 + s];
    r.ConductivityTable[i] = model.KPOLE0[i * 2 + s];
  }
}

}  // namespace

TPlantRunResult RunPlant(TInitData& plant, const TPlantRunOptions& options) {
  const auto began = std::chrono::steady_clock::now();
  TPlantRunResult r;
  const std::string bytes = PlantWorkbookBytes(plant);
  TProblemSink sink(r.Problems);
  // The redirect lasts the whole run, so set-up reports land in Problems too.
  TReportRedirect quiet([&sink](const TMessageEntry& e) { sink(e); });
  std::unique_ptr<TInitData> d = PrivateContainer(bytes, options.Nh);
  if (options.Speed > 0) d->VoHeat->CastSpeed = options.Speed;
  RaiseCastingTemperature(*d);
  KeepPlant(*d, r);
  // CheckMesh returns a non-empty text for a mesh it rejects, and that text becomes the error.
  if (const std::string mesh = CheckMesh(*d); !mesh.empty()) throw std::runtime_error(mesh);

  d->VoTemperature->VytvorPole();
  d->VoBoundaryCondition->LoadOOstrik();
  PrepareRunCooling(*d);
  TVerifyHost host(*d, options, r, sink);
  TKontiModel model;
  // host.Stop is passed so the host can end the computation from its pass.
  ConnectPrivateModel(*d, model, host, host.Stop, options.Threads, options.MaxTime);
  if (!model.StartVypoctu()) throw std::runtime_error("the solver could not be prepared");
  model.Execute();
  model.WaitFor();
  // An exception from a pass takes precedence over the solver's own failure state.
  if (!host.Failure.empty()) throw std::runtime_error(host.Failure);
  if (model.Failed() || r.Samples.empty()) throw std::runtime_error("the computation failed");
  KeepSolver(model, r);
  KeepBoundaryFiles(*d, r);
  // A run to MaxTime is judged once at its end, so Steady and SteadyChange are always filled.
  if (!options.UntilSteady) host.Steady();
  r.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  return r;
}

}  // namespace tavora
