#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "app/dm_global.h"
#include "app/init_data.h"
#include "app/private_model.h"
#include "app/run_checks.h"
#include "caster/caster.h"
#include "caster/heat.h"
#include "caster/input_data.h"
#include "control/cooling_control.h"
#include "cooling/boundary_condition.h"
#include "cooling/cooling_zone.h"
#include "cooling/mould.h"
#include "cooling/secondary_cooling.h"
#include "forecast/forecast.h"
#include "material/steel.h"
#include "results/field_measures.h"
#include "results/temperature_file.h"
#include "solver/evalue.h"
#include "solver/konti_model.h"
#include "solver/slab.h"

namespace tavora {

namespace {

constexpr int kCastingMode = 3;          // plain casting: no dummy bar, no tail-out
constexpr double kLongStepFactor = 1.5;  // every second step of the solver is this much longer
constexpr double kStepMargin = 0.9;      // of the stability limit, for the longer step
constexpr double kLongestStep = 4.0;     // s: the surface still follows the cooling below it
constexpr double kShortestStep = 0.25;   // s
constexpr double kShortestOutput = 10;   // s between samples unless the plan asks for fewer

/// The forecast's own model container, read from the start's caster workbook.
std::unique_ptr<TInitData> PrivateContainer(const TForecastStart& start) {
  auto d = std::make_unique<TInitData>();
  d->CreateModelObjects();
  d->VoBoundaryCondition->WriteFiles = false;  // the live run's boundary files stay its own
  TInputData reader(d.get());
  reader.ReadXLSX(1, &start.Caster);
  if (!reader.InitXLSXYes()) throw std::runtime_error("the plant could not be copied");
  const TSlab& slab = *d->VoSlab;
  if (slab.nw != start.nw || slab.nh != start.nh || slab.nz != start.nz)
    throw std::runtime_error("the field does not fit the plant's mesh (" +
                             std::to_string(start.nw) + " x " + std::to_string(start.nh) + " x " +
                             std::to_string(start.nz) + " nodes against " +
                             std::to_string(slab.nw) + " x " + std::to_string(slab.nh) + " x " +
                             std::to_string(slab.nz) + ")");
  return d;
}

/// The solver's view of the private container: the plan's changes go in at every output, the
/// analysis comes out as one sample.
class TForecastHost : public TKontiHost {
 public:
  TForecastHost(TInitData& d, const TForecastStart& start, const TForecastPlan& plan,
                TForecastResult& result, std::function<void(const TMessageEntry&)> sink)
      : d_(d), start_(start), plan_(plan), result_(result), sink_(std::move(sink)) {}

  double Conductivity(double T) override { return d_.VoSteel->GetVlConductivity(T); }
  double Enthalpy(double T) override { return d_.VoSteel->GetVlEntalphy(T); }
  double Density(double T) override { return d_.VoSteel->GetVlHustota(T); }
  void ReadInitialEnthalpy(double fill, int iek, int jek, int kk, std::vector<double>& E) override {
    if (iek == start_.nw && jek == start_.nh && kk == start_.nz)
      E = start_.Enthalpy;
    else
      E.assign(static_cast<std::size_t>(iek) * jek * kk, fill);
  }
  void BuildBoundary() override { d_.VoBoundaryCondition->Execute(); }
  void CopyBoundaryMaps(TBoundaryMaps& maps) override { d_.VoBoundaryCondition->CopyTo(maps); }
  // The store takes the output inside the pass, where the reports are caught.
  void StoreField(const TKontiSnapshot&) override {}
  bool StoreOnAuxiliaryThread() const override { return true; }

  void AuxiliaryPass(TKontiModel& model, const TKontiSnapshot& out, bool) override {
    TReportRedirect quiet(sink_);
    try {
      d_.VoTemperature->StoreSolverField(out.Temperature, out.Enthalpy);
      d_.VoTemperature->TeplotniRozdil = out.Rozdil;
      Sample(out.ComputeTime, model);
      // What the solver takes at its next output holds from then to the one after.
      ApplyPlan(out.ComputeTime + model.tisk, model);
      Splits = std::max(Splits, model.SubSteps());
      if (Progress) Progress(std::min(1.0, out.ComputeTime / plan_.Horizon));
      if (Cancel && Cancel->load()) {
        result_.Cancelled = true;
        Stop.store(true);
      }
    } catch (const std::exception& e) {
      Failure = e.what();
      Stop.store(true);
    }
  }

  /// The plan's speed, casting temperature and cooling at forecast time t, into the heat, the
  /// cooling and the solver; then the boundary maps for them.
  void ApplyPlan(double t, TKontiModel& model) {
    THeat& heat = *d_.VoHeat;
    heat.CastSpeed = plan_.SpeedAt(t, result_.StartSpeed);
    if (plan_.TCast) heat.TCast = *plan_.TCast;
    heat.OperationMode = kCastingMode;
    model.vmpm = heat.CastSpeed;
    model.tp = heat.TCast;
    model.OperationMode = kCastingMode;
    TSecondaryCooling& cooling = *d_.VoSecondaryCooling;
    cooling.CalculationCooling();
    if (plan_.Cooling == TForecastCooling::Curve)
      for (int j = 0; j < cooling.NCircle(); ++j) {
        TCoolingZone* zone = cooling.GetZone(j);
        if (zone) zone->SetFlow(zone->SetFlowDleKrivky(heat.CastSpeed));
      }
    for (const auto& [loop, flow] : plan_.ZoneFlows)
      if (TCoolingZone* zone = cooling.GetZone(loop - 1)) zone->SetFlow(flow);
    // The loops act on the surface the last sample analysed: none before the first.
    if (plan_.Cooling == TForecastCooling::Control && t > 0) CoolingControlPass(d_, t, model.tisk);
    d_.VoBoundaryCondition->Execute();
  }

  /// The store's analysis of the field it holds, as one sample at forecast time t.
  void Sample(double t, const TKontiModel& model) {
    TTemperatureFile& store = *d_.VoTemperature;
    store.Analyza();
    store.NajdiIzoCary();  // the lengths
    store.MoveBLOB();      // the published field is the buffer MoveBLOB fills
    store.Publish();
    TForecastSample s;
    static_cast<TFieldMeasures&>(s) = MeasureField(*store.Snapshot(), result_.Points);
    s.Time = t;
    s.Speed = model.vmpm;
    s.TCast = model.tp;
    result_.Samples.push_back(std::move(s));
  }

  std::atomic<bool> Stop{false};
  const std::atomic<bool>* Cancel = nullptr;
  std::function<void(double)> Progress;
  std::string Failure;
  int Splits = 1;

 private:
  TInitData& d_;
  const TForecastStart& start_;
  const TForecastPlan& plan_;
  TForecastResult& result_;
  std::function<void(const TMessageEntry&)> sink_;
};

/// Steps of 4, 2, 1, 0.5 or 0.25 s, the largest not above `step`, and an output interval of
/// whole pairs of steps (short + long) not below `output`: the steps then add up to each output
/// exactly (these are exact in binary), the simulated time the solver books per output is the
/// time its steps covered, and the pairs (0.625 … 10 s) divide the usual 10 or 20 s outputs.
void SetTimeGrid(TKontiModel& model, double step, double output) {
  double grid = kLongestStep;
  while (grid > kShortestStep && grid > step) grid /= 2;
  // Below the grid: the plant's own step and output interval, which fit each other.
  if (grid > step) return;
  const double pair = grid * (1 + kLongStepFactor);
  model.ckk = grid;
  model.tisk = pair * std::max(1.0, std::ceil(output / pair - 1e-9));
}

void Forecast(const TForecastStart& start, const TForecastPlan& plan,
              const std::atomic<bool>* cancel, const std::function<void(double)>& progress,
              TForecastResult& result, const std::function<void(const TMessageEntry&)>& sink) {
  std::unique_ptr<TInitData> d = PrivateContainer(start);
  // Reading the copy repeats what the live start-up said about the plant; the forecast's own
  // words start here (no other thread reports yet).
  result.Messages.clear();
  THeat& heat = *d->VoHeat;
  result.StartSpeed = heat.CastSpeed;
  RaiseCastingTemperature(*d);
  result.StartTCast = heat.TCast;
  result.Points = MeasurePoints(*d);
  result.MachineEnd = result.Points.MachineEnd();
  result.Limit = plan.Limit.value_or(result.MachineEnd);

  d->VoTemperature->VytvorPole();
  d->VoBoundaryCondition->LoadOOstrik();
  PrepareRunCooling(*d);
  if (plan.Cooling == TForecastCooling::Control && d->VoCoolingControl) {
    d->VoCoolingControl->SetMode(plan.Mode);
    d->VoCoolingControl->StartRun({}, false);
  }

  TForecastHost host(*d, start, plan, result, sink);
  host.Cancel = cancel;
  host.Progress = progress;
  TKontiModel model;
  ConnectPrivateModel(*d, model, host, host.Stop, plan.Threads, plan.Horizon);
  host.ApplyPlan(0.0, model);
  double step = plan.Step;
  if (!(step > 0)) {
    // The largest step the explicit update allows at the fastest speed of the plan: the steady
    // state does not depend on the step, and the forecast is the quicker the longer it is.
    const double speed_now = model.vmpm;
    model.vmpm = std::max(result.StartSpeed, plan.Speed.value_or(result.StartSpeed));
    if (!model.StartVypoctu()) throw std::runtime_error("the solver could not be prepared");
    model.PrepareSteps();
    const double limit = model.StableStep();
    result.StableStep = limit;
    step = limit > 0 ? kStepMargin * limit / kLongStepFactor : model.ckk;
    model.vmpm = speed_now;
  }
  SetTimeGrid(model, step, plan.Output > 0 ? plan.Output : std::max(kShortestOutput, model.tisk));
  result.Step = model.ckk;
  result.Output = model.tisk;
  if (!model.StartVypoctu()) throw std::runtime_error("the solver could not be prepared");
  d->VoTemperature->StoreSolverField(model.TTT, model.EEE);
  host.Sample(0.0, model);
  model.Execute();
  model.WaitFor();
  result.Splits = host.Splits;
  if (!host.Failure.empty()) throw std::runtime_error(host.Failure);
  if (model.Failed()) throw std::runtime_error("the computation failed");
  result.Crossings = FindCrossings(result.Samples, result.Limit);
  result.Ok = !result.Cancelled;
}

}  // namespace

double TForecastPlan::SpeedAt(double t, double now) const {
  if (!Speed) return now;
  if (Ramp <= 0 || t >= Ramp) return *Speed;
  return now + (*Speed - now) * std::max(0.0, t) / Ramp;
}

std::string TForecastPlan::Check() const {
  if (!(Horizon > 0) || Horizon > 6 * 3600) return "the horizon must lie in (0, 21600] s";
  if (Speed && !(*Speed > 0 && *Speed <= 10)) return "the speed must lie in (0, 10] m/min";
  if (!(Ramp >= 0) || Ramp > Horizon) return "the ramp must lie in [0, horizon] s";
  if (TCast && !(*TCast >= 1000 && *TCast <= 1600))
    return "the casting temperature must lie in [1000, 1600] °C";
  for (const auto& [loop, flow] : ZoneFlows)
    if (loop < 1 || !(flow >= 0) || flow > 1e5) return "a zone flow is out of range";
  if (Limit && !(*Limit > 0 && *Limit < 1e6)) return "the limit must lie in (0, 1000000) mm";
  if (!(Output >= 0) || Output > 600) return "the output interval must lie in [0, 600] s";
  if (!(Step >= 0) || Step > 60) return "the time step must lie in [0, 60] s";
  if (Threads < 1 || Threads > 2) return "a forecast computes on 1 or 2 threads";
  return {};
}

std::vector<TForecastCrossing> FindCrossings(const std::vector<TForecastSample>& samples,
                                             double limit) {
  std::vector<TForecastCrossing> crossings;
  auto scan = [&](const char* name, double TForecastSample::*length) {
    for (std::size_t i = 1; i < samples.size(); ++i) {
      const double a = samples[i - 1].*length, b = samples[i].*length;
      const bool was = a >= limit, is = b >= limit;
      if (was == is) continue;
      const double t0 = samples[i - 1].Time, t1 = samples[i].Time;
      const double t = b != a ? t0 + (t1 - t0) * (limit - a) / (b - a) : t1;
      crossings.push_back({t, name, is});
    }
  };
  scan("metallurgical length", &TForecastSample::MetallurgicalMax);
  scan("liquid pool", &TForecastSample::PoolMax);
  std::stable_sort(crossings.begin(), crossings.end(),
                   [](const auto& x, const auto& y) { return x.Time < y.Time; });
  return crossings;
}

TForecastResult RunForecast(const TForecastStart& start, const TForecastPlan& plan,
                            const std::atomic<bool>* cancel,
                            const std::function<void(double)>& progress) {
  TForecastResult result;
  const auto began = std::chrono::steady_clock::now();
  std::mutex messages_mutex;
  auto sink = [&](const TMessageEntry& e) {
    std::lock_guard lock(messages_mutex);
    if (result.Messages.size() < 200) result.Messages.push_back(e);
  };
  TReportRedirect quiet(sink);
  if (std::string wrong = plan.Check(); !wrong.empty()) {
    result.Error = wrong;
  } else {
    try {
      Forecast(start, plan, cancel, progress, result, sink);
    } catch (const std::exception& e) {
      result.Error = e.what();
      result.Ok = false;
    }
  }
  result.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  return result;
}

}  // namespace tavora
