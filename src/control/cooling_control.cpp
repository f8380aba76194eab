/*
 * Runs the cooling control once per model output. Pass takes the requested mode, finds each zone's
 * wanted flow (the plant's own, the curve, the dynamic law, or a loop toward a target surface
 * temperature that the length loop may shift), limits it by step and rate, sets the zone, and
 * publishes a new immutable status into history and log. A watchdog thread calls Watch each second
 * and, when outputs stop for long enough, sets every zone to its curve flow under the model lock.
 * status_mutex_ guards the requested mode, status and history, and watch_mutex_ guards the
 * watchdog's timing. StartRun resets the per-run state before the passes, and EndRun disarms the
 * watchdog.
 */
#include "control/cooling_control.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/init_data.h"
#include "app/report_message.h"
#include "caster/caster.h"
#include "caster/heat.h"
#include "control/control_log.h"
#include "cooling/cooling_zone.h"
#include "cooling/mould.h"
#include "cooling/secondary_cooling.h"
#include "material/steel.h"
#include "platform/number_format.h"
#include "results/temperature_file.h"

namespace tavora {

namespace {

constexpr int kCodeMode = 620;
constexpr int kCodeAtLimit = 621;
constexpr int kCodeLeftLimit = 622;
constexpr int kCodeAboveCurves = 623;
constexpr int kCodeBelowCurves = 624;
constexpr int kCodeFallBack = 625;
constexpr int kCodeResumed = 626;
constexpr int kCodeNoTarget = 628;
constexpr int kCodeBadMode = 630;
constexpr int kCodePassFailed = 632;
constexpr int kCodeInsideCurves = 633;

// When the history is full, its older half is dropped, so it shrinks to 1000 entries and grows
// again.
constexpr std::size_t kHistoryLength = 2000;
constexpr double kWatchFloor = 10;  ///< s: no fall-back sooner, whatever the output period

// A zone-end temperature the loop can act on: a solid surface the analysis found.
bool Measured(double t, double liquidus) { return std::isfinite(t) && t > 300 && t < liquidus; }

// The zone's extent on the caster as the set-point law's window takes it: side, then large
// radius, then small radius, the last face with nozzles winning.
void ZoneExtent(const TTemperatureFile& f, int j, double& start, double& end) {
  // The extent stays 0, 0 for an index outside the field or a zone with no nozzles.
  start = end = 0;
  if (j < 0 || j >= kFieldZones) return;
  const auto k = static_cast<std::size_t>(j);
  // Each face with nozzles overwrites the one before, so small radius beats large radius beats
  // side.
  if (f.NuTrysek_SIDE[k] > 0) start = f.COZmin_SIDE[k], end = f.COZmax_SIDE[k];
  if (f.NuTrysek_LR[k] > 0) start = f.COZmin_LR[k], end = f.COZmax_LR[k];
  if (f.NuTrysek_SR[k] > 0) start = f.COZmin_SR[k], end = f.COZmax_SR[k];
}

const char* RangeName(TCurveRange r) {
  // Any range other than Above or Below reads as inside.
  return r == TCurveRange::Above ? "above" : r == TCurveRange::Below ? "below" : "inside";
}

}  // namespace

std::vector<int> TControlStatus::ZonesAtLimit() const {
  std::vector<int> out;
  // The numbers reported are 1-based.
  for (const auto& z : Zones)
    if (z.AtLimit != 0) out.push_back(z.Zone);
  return out;
}

TCoolingControl::TCoolingControl(TInitData& owner) : owner_(owner) {
  // A default status exists from construction, so Status() has something to return before any run.
  status_ = std::make_shared<TControlStatus>();
}

// Stops and joins the watchdog thread before the members it uses are destroyed.
TCoolingControl::~TCoolingControl() { StopWatch(); }

void TCoolingControl::SetMode(TCoolingMode mode) {
  std::lock_guard lock(status_mutex_);
  // The request takes effect only when StartRun or Pass copies it into active_.
  requested_ = mode;
}

TCoolingMode TCoolingControl::Mode() const {
  std::lock_guard lock(status_mutex_);
  return requested_;
}

void TCoolingControl::CopySettingsFrom(const TCoolingControl& other) {
  // The mode is read under the other control's lock and then set under this one's own lock.
  SetMode(other.Mode());
  Parameters = other.Parameters;
}

// The zone's own positive target wins. Otherwise the temperature file's limit for the zone is
// used, and 0 when neither exists.
double TCoolingControl::TargetOf(int zone) const {
  const double own = Parameters.Zone(zone).Ttarget;
  if (own > 0) return own;
  const TTemperatureFile* store = owner_.VoTemperature.get();
  if (store && zone >= 0 && zone < kFieldZones)
    return store->LimitSurfaceTemperatureSegment[static_cast<std::size_t>(zone)];
  return 0;
}

void TCoolingControl::ApplyTargets() {
  TTemperatureFile* store = owner_.VoTemperature.get();
  TSecondaryCooling* sc = owner_.VoSecondaryCooling.get();
  if (!store || !sc) return;
  for (int j = 0; j < std::min(sc->NCircle(), kFieldZones); ++j) {
    const double target = Parameters.Zone(j).Ttarget;
    // Only positive targets are written, into both the store and the zone, so zones without one
    // keep the plant's values.
    if (!(target > 0)) continue;
    store->LimitSurfaceTemperatureSegment[static_cast<std::size_t>(j)] = target;
    sc->GetZone(j)->Ttarget = target;
  }
}

void TCoolingControl::StartRun(const std::string& log_file, bool watch) {
  ApplyTargets();
  zones_.clear();
  length_loop_.Reset();
  target_shift_ = 0;
  last_time_ = -1;
  outputs_ = 0;
  // 0 stands for inside, so a run that starts inside the curves raises no range message.
  range_said_ = 0;
  fallen_back_ = false;
  active_ = Mode();
  log_.reset();
  // An empty file name means this run has no log.
  if (!log_file.empty()) log_ = std::make_unique<TControlLog>(log_file);
  {
    std::lock_guard lock(status_mutex_);
    history_.clear();
    // A fresh status carrying only the mode keeps readers from seeing the last run's zones.
    auto s = std::make_shared<TControlStatus>();
    s->Mode = std::string(CoolingModeName(active_));
    status_ = s;
  }
  if (watch)  // a live run's; a forecast's own run says nothing of it
    ReportMessage(kKindMessage, kCodeMode,
                  "Cooling control: the run starts in mode " + std::string(CoolingModeName(active_)));
  {
    std::lock_guard lock(watch_mutex_);
    armed_ = watch;
    // The quiet time is counted from the start of this run, not from the last output of an earlier
    // run.
    last_pass_ = std::chrono::steady_clock::now();
    fallback_outputs_ = Parameters.FallbackOutputs;
  }
  // A single thread serves every run; armed_ switches its watching on and off.
  if (watch && !watch_.joinable()) watch_ = std::thread([this] { WatchLoop(); });
}

void TCoolingControl::EndRun(bool failed) {
  {
    std::lock_guard lock(watch_mutex_);
    armed_ = false;
  }
  // The fall-back follows only a failed run in a mode that moves set-points and has not already
  // fallen back. The model lock is taken because FallBack changes zone flows.
  if (!failed || active_ == TCoolingMode::Plant || fallen_back_) return;
  std::lock_guard model(owner_.ModelLock);
  FallBack("the run ended by a failure");
}

void TCoolingControl::Pass(double time, double period) {
  {
    std::lock_guard lock(watch_mutex_);
    // Refreshing the watchdog first keeps it from firing while this pass runs.
    last_pass_ = std::chrono::steady_clock::now();
    fallback_outputs_ = Parameters.FallbackOutputs;
  }
  TSecondaryCooling& sc = *owner_.VoSecondaryCooling;
  TTemperatureFile& store = *owner_.VoTemperature;
  const THeat& heat = *owner_.VoHeat;

  // The mode is read once, so the whole pass works in one mode.
  const TCoolingMode mode = Mode();
  if (mode != active_) {
    ReportMessage(kKindMessage, kCodeMode,
                  "Cooling control: mode " + std::string(CoolingModeName(mode)) +
                      " from this output on (was " + std::string(CoolingModeName(active_)) + ")");
    active_ = mode;
    zones_.clear();  // the loops start again from the flows in force
    length_loop_.Reset();
    target_shift_ = 0;
  }
  if (fallen_back_) {
    ReportMessage(kKindMessage, kCodeResumed,
                  "Cooling control: outputs come again; the set-points follow mode " +
                      std::string(CoolingModeName(active_)) + " again");
    fallen_back_ = false;
    // The loops restart from the curve flows the fall-back set.
    zones_.clear();
  }
  // For example, a last time of 120 s and a time of 150 s give dt 30 s. The first pass, or a time
  // that did not advance, uses the period instead.
  const double dt = last_time_ >= 0 && time > last_time_ ? time - last_time_ : period;
  last_time_ = time;
  {
    // The watchdog's thread reads the period for its deadline.
    std::lock_guard lock(watch_mutex_);
    // A non-positive period keeps the previous one.
    period_ = period > 0 ? period : period_;
  }
  ++outputs_;

  const int n = sc.NCircle();
  zones_.resize(static_cast<std::size_t>(n));
  const double v = heat.CastSpeed;
  // The law is taken to have run only for speeds from 0.01 up to its limit. Wanted uses this to
  // choose between the law's own set-point and a law computed at a clamped speed.
  const bool law_ran = v >= 0.01 && v <= sc.LawSpeedLimit();
  // With no steel, a liquidus of 1500 °C bounds the temperatures counted as measured.
  liquidus_ = owner_.VoSteel ? owner_.VoSteel->GetTlikvidus() : 1500.0;

  auto status = std::make_shared<TControlStatus>();
  status->Mode = std::string(CoolingModeName(mode));
  status->Output = outputs_;
  status->Time = time;
  status->Speed = v;
  status->MetallurgicalLength = store.MetallurgicalLengthMax;
  // The length loop runs before the zones, so this output's targets already carry the new shift.
  if (mode == TCoolingMode::Length) LengthLoop(dt);
  status->TargetShift = target_shift_;

  for (int j = 0; j < n; ++j) {
    TCoolingZone& z = *sc.GetZone(j);
    TZoneControlStatus zs;
    zs.Zone = j + 1;
    zs.Name = z.Name;
    zs.Target = TargetOf(j);
    // The shift is added only to zones that have a target.
    if (mode == TCoolingMode::Length && zs.Target > 0) zs.Target += target_shift_;
    zs.Computed = j < kFieldZones ? store.TemperatureEnd[static_cast<std::size_t>(j)] : 0.0;
    ZoneExtent(store, j, zs.Start, zs.End);
    const TFlowLimits lim = ZoneFlowLimits(z);
    zs.Low = lim.Low;
    zs.High = lim.High;
    if (mode == TCoolingMode::Plant) {
      // Watched, never touched: the run is the one it was before the control existed.
      zs.Curve = z.SetPointFlow;
      zs.SetPoint = zs.Flow = z.Flow();
      status->Zones.push_back(zs);
      continue;
    }
    // The zone's effective speed is used when the law ran and gave one; otherwise the casting
    // speed is used.
    const double vz = law_ran && z.vcasteff > 0 ? z.vcasteff : v;
    const TCurveFlow curve = CurveFlowAt(z, vz, Parameters.Extrapolate);
    // The range message and SpeedRange come only from the first zone's curve at the casting speed.
    if (j == 0) {
      const TCurveFlow at_speed = CurveFlowAt(z, v, Parameters.Extrapolate);
      SayRange(at_speed, v);
      status->SpeedRange = RangeName(at_speed.Range);
    }
    zs.Curve = curve.Flow;
    // For example, a range of 200 l/min with MaxStep 0.1 allows 20. MaxRate 0.4 over 30 s allows
    // 0.4·200·30/60 = 40, so the change is held to 20.
    const double max_change =
        std::min(Parameters.MaxStep * lim.Range(), Parameters.MaxRate * lim.Range() * dt / 60);
    const double wanted = Wanted(j, mode, curve.Flow, dt, max_change, lim, law_ran);
    const TLimitedSetPoint applied = LimitSetPoint(wanted, z.Flow(), lim, max_change);
    ZoneState& state = zones_[static_cast<std::size_t>(j)];
    // A primed loop learns the flow actually applied after limiting, so its state follows what the
    // zone got.
    if (state.Loop.Primed()) state.Loop.Applied(applied.Flow);
    SayLimit(j, applied.AtLimit, applied.Flow);
    z.SetFlow(applied.Flow);
    zs.SetPoint = applied.Flow;
    // The actual flow is read back after setting, so it can differ from the set-point.
    zs.Flow = z.Flow();
    zs.AtLimit = applied.AtLimit;
    status->Zones.push_back(zs);
  }
  if (mode == TCoolingMode::Length) {
    status->LengthTarget = Parameters.LengthTarget;
    // Without a positive parameter, the reported target is caster length minus mould level minus
    // margin, as in LengthLoop.
    if (!(status->LengthTarget > 0) && owner_.VoCaster && owner_.VoMould)
      status->LengthTarget =
          owner_.VoCaster->Length() - owner_.VoMould->Level() - Parameters.LengthMargin;
  }
  Publish(status);
}

// Returns the flow a mode wants before the step, rate and range limits are applied by the caller.
double TCoolingControl::Wanted(int j, TCoolingMode mode, double curve, double dt,
                               double max_change, const TFlowLimits& lim, bool law_ran) {
  TSecondaryCooling& sc = *owner_.VoSecondaryCooling;
  TCoolingZone& z = *sc.GetZone(j);
  ZoneState& state = zones_[static_cast<std::size_t>(j)];
  const TTemperatureFile& store = *owner_.VoTemperature;
  const double tend = j < kFieldZones ? store.TemperatureEnd[static_cast<std::size_t>(j)] : 0.0;
  switch (mode) {
    case TCoolingMode::Plant:
      return z.Flow();
    case TCoolingMode::Curve:
      return curve;
    case TCoolingMode::Dynamic: {
      if (law_ran) return z.SetPointFlowTavora > 0 ? z.SetPointFlowTavora : curve;
      // Beyond the law's speeds the law is taken at the nearest speed it computes at, rather
      // than leaving the set-points of the last output in force.
      const TCoolingProcess p = sc.Process();
      const double speed = std::clamp(p.CastSpeed, 0.01, sc.LawSpeedLimit());
      const double law = z.SetFlowDleTavora(speed, p.SuperHeat, tend, p, j, sc.ChannelHistory);
      // A law that gives no positive flow leaves the zone on its curve.
      return law > 0 ? law : curve;
    }
    case TCoolingMode::Target:
    case TCoolingMode::Length: {
      double target = TargetOf(j);
      if (!(target > 0)) {
        // The warning is given once per zone until the zone states are cleared. The loop is reset
        // so that it starts fresh once a target appears.
        if (!state.NoTargetSaid)
          ReportMessage(kKindWarning, kCodeNoTarget,
                        Format("Cooling zone %d has no target surface temperature: it follows "
                               "its cooling curve",
                               j + 1));
        state.NoTargetSaid = true;
        state.Loop.Reset();
        return curve;
      }
      if (mode == TCoolingMode::Length) target += target_shift_;
      if (!Measured(tend, liquidus_)) {
        state.Loop.Reset();  // no surface there yet: the curve until there is one
        return curve;
      }
      const TZoneControlParameters g = Parameters.Zone(j);
      // Without a gain, 1 % of the flow range is used. For example, a range of 200 l/min gives 2
      // l/min per K. The gain is passed to the loop negated.
      const double kp = g.Kp > 0 ? g.Kp : 0.01 * lim.Range();
      return state.Loop.Sample(tend, target, curve, z.Flow(), lim.Low, lim.High, max_change, dt,
                               {-kp, g.Ti, g.Td, Parameters.Filter});
    }
  }
  return curve;
}

void TCoolingControl::LengthLoop(double dt) {
  const TTemperatureFile& store = *owner_.VoTemperature;
  const double ml = store.MetallurgicalLengthMax;
  double target = Parameters.LengthTarget;
  if (!(target > 0) && owner_.VoCaster && owner_.VoMould)
    target = owner_.VoCaster->Length() - owner_.VoMould->Level() - Parameters.LengthMargin;
  // Without a length or a target, the loop is reset and target_shift_ keeps its last value.
  if (!std::isfinite(ml) || !(ml > 0) || !(target > 0)) {
    length_loop_.Reset();
    return;
  }
  // For example, LengthShift 80 keeps the shift within ±80 K and moves it at most 8 K per output.
  const double shift = Parameters.LengthShift;
  // A longer pool wants colder surfaces: the error (target − length) is the shift's sign.
  target_shift_ = length_loop_.Sample(ml, target, 0, target_shift_, -shift, shift, 0.1 * shift,
                                      dt, {Parameters.LengthKp, Parameters.LengthTi, 0, 0});
}

void TCoolingControl::SayRange(const TCurveFlow& c, double speed) {
  // A message is given only when the range changes from the one last reported.
  const int range = c.Range == TCurveRange::Above ? 1 : c.Range == TCurveRange::Below ? -1 : 0;
  if (range == range_said_) return;
  if (range == 1)
    ReportMessage(kKindWarning, kCodeAboveCurves,
                  Format("Casting speed %.2f m/min above the cooling curves (last point %.2f "
                         "m/min): the curves are continued along their last segment to %.2f "
                         "m/min and held beyond",
                         speed, c.Last, c.Last + Parameters.Extrapolate * (c.Last - c.First)));
  else if (range == -1)
    ReportMessage(kKindWarning, kCodeBelowCurves,
                  Format("Casting speed %.2f m/min below the cooling curves (first point %.2f "
                         "m/min): the curves are continued along their first segment to %.2f "
                         "m/min and held below",
                         speed, c.First, c.First - Parameters.Extrapolate * (c.Last - c.First)));
  else
    ReportMessage(kKindMessage, kCodeInsideCurves,
                  Format("Casting speed %.2f m/min within the cooling curves again", speed));
  range_said_ = range;
}

void TCoolingControl::SayLimit(int zone, int limit, double flow) {
  ZoneState& state = zones_[static_cast<std::size_t>(zone)];
  // Each zone reports only a change of its limit state, not every output spent at a limit.
  if (limit == state.AtLimit) return;
  if (limit != 0)
    ReportMessage(kKindWarning, kCodeAtLimit,
                  Format("Cooling zone %d: set-point held at its %s limit %.1f l/min", zone + 1,
                         limit < 0 ? "lower" : "upper", flow));
  else
    ReportMessage(kKindMessage, kCodeLeftLimit,
                  Format("Cooling zone %d: set-point within its limits again (%.1f l/min)",
                         zone + 1, flow));
  state.AtLimit = limit;
}

// Sets every zone to its curve flow at the casting speed, clamped to its limits, and publishes a
// copy of the last status marked as fallen back. The loops are cleared, so the next Pass starts
// them again.
void TCoolingControl::FallBack(const std::string& reason) {
  TSecondaryCooling* sc = owner_.VoSecondaryCooling.get();
  // Without cooling or heat data, nothing changes and nothing is reported.
  if (!sc || !owner_.VoHeat) return;
  const double v = owner_.VoHeat->CastSpeed;
  auto status = std::make_shared<TControlStatus>(*Status());
  status->FallBack = true;
  status->FallBackReason = reason;
  for (int j = 0; j < sc->NCircle(); ++j) {
    TCoolingZone& z = *sc->GetZone(j);
    const TFlowLimits lim = ZoneFlowLimits(z);
    const double flow = std::clamp(CurveFlowAt(z, v, Parameters.Extrapolate).Flow, lim.Low, lim.High);
    z.SetFlow(flow);
    // The last status may hold fewer zones than the cooling (the empty one from StartRun holds
    // none), so only the zones present are updated.
    if (j < static_cast<int>(status->Zones.size())) {
      auto& zs = status->Zones[static_cast<std::size_t>(j)];
      zs.SetPoint = zs.Flow = zs.Curve = flow;
      zs.AtLimit = 0;
    }
  }
  ReportMessage(kKindWarning, kCodeFallBack,
                "Cooling control: " + reason + "; the set-points fall back to the cooling curves");
  // The next Pass sees this flag and reports that outputs have resumed.
  fallen_back_ = true;
  zones_.clear();
  Publish(status);
}

void TCoolingControl::Watch(std::chrono::steady_clock::time_point now) {
  {
    std::lock_guard lock(watch_mutex_);
    if (!armed_) return;
    // For example, 3 outputs at 5 s give 15 s, while 3 outputs at 2 s give 6 s, which is raised to
    // the 10 s floor.
    const double deadline = std::max(fallback_outputs_ * period_, kWatchFloor);
    const double quiet = std::chrono::duration<double>(now - last_pass_).count();
    if (quiet < deadline) return;
    armed_ = false;  // said once; the next output arms it again
  }
  // watch_mutex_ is released before the model lock is taken, so the two are never held together
  // here.
  std::lock_guard model(owner_.ModelLock);
  if (active_ == TCoolingMode::Plant || fallen_back_) return;
  const double quiet = std::chrono::duration<double>(now - last_pass_).count();
  FallBack(Format("no model output for %.0f s", quiet));
}

void TCoolingControl::Publish(std::shared_ptr<TControlStatus> status) {
  // The sample is built outside the lock and holds one value per zone of the status.
  TControlSample sample;
  sample.Time = status->Time;
  sample.Speed = status->Speed;
  for (const auto& z : status->Zones) {
    sample.SetPoint.push_back(z.SetPoint);
    sample.Flow.push_back(z.Flow);
    sample.Computed.push_back(z.Computed);
    sample.Target.push_back(z.Target);
  }
  {
    std::lock_guard lock(status_mutex_);
    if (history_.size() >= kHistoryLength)
      history_.erase(history_.begin(), history_.begin() + kHistoryLength / 2);
    history_.push_back(std::move(sample));
    status_ = status;
  }
  // The log is written outside the lock, so readers of the status never wait on the file.
  if (log_) log_->Write(*status);
}

std::shared_ptr<const TControlStatus> TCoolingControl::Status() const {
  std::lock_guard lock(status_mutex_);
  // Readers get a shared pointer to a record that is never changed, so it stays whole while the
  // next output publishes a new one.
  return status_;
}

std::vector<TControlSample> TCoolingControl::History() const {
  std::lock_guard lock(status_mutex_);
  // Returns a copy, so charts can read it without holding the lock.
  return history_;
}

void TCoolingControl::WatchLoop() {
  std::unique_lock lock(watch_mutex_);
  while (!quit_) {
    // Wakes at least every second, and at once when StopWatch notifies.
    watch_cv_.wait_for(lock, std::chrono::seconds(1));
    if (quit_) break;
    // The lock is released first because Watch takes watch_mutex_ itself and may then wait on the
    // model lock.
    lock.unlock();
    try {
      Watch(std::chrono::steady_clock::now());
    } catch (...) {
      // A watch that fails says nothing more; the outputs it watches are unaffected.
    }
    lock.lock();
  }
}

void TCoolingControl::StopWatch() {
  {
    std::lock_guard lock(watch_mutex_);
    // quit_ is set under the lock, so the loop cannot miss it between its check and its wait.
    quit_ = true;
  }
  watch_cv_.notify_all();
  if (watch_.joinable()) watch_.join();
}

void StartCoolingControl(TInitData& d, const std::string& mode, const std::string& folder) {
  TCoolingControl* control = d.VoCoolingControl.get();
  if (!control) return;
  const auto parsed = ParseCoolingMode(mode);
  // An unknown mode is reported and the run goes on in plant mode.
  if (!parsed)
    ReportMessage(kKindWarning, kCodeBadMode,
                  "Cooling mode \"" + mode + "\" is not one of " + kCoolingModeNames +
                      "; the run computes in plant mode");
  control->SetMode(parsed.value_or(TCoolingMode::Plant));
  std::string file;
  if (!folder.empty()) {
    const int heat = d.VoHeat ? d.VoHeat->NuHeat : 0;
    // For example, the file is Control<strand>_<heat>.TSV in the folder, with heat 0 when there
    // are no heat data.
    file = (std::filesystem::path(folder) /
            ("Control" + d.StrGlobalStrand() + "_" + std::to_string(heat) + ".TSV"))
               .string();
  }
  control->StartRun(file, true);
}

void CoolingControlPass(TInitData& d, double time, double period) {
  TCoolingControl* control = d.VoCoolingControl.get();
  if (!control) return;
  try {
    control->Pass(time, period);
  } catch (const std::exception& e) {
    // The set-points of a pass that failed half-way are not left as they are.
    ReportMessage(kKindWarning, kCodePassFailed,
                  std::string("Cooling control: the pass failed: ") + e.what());
    control->FallBack("its pass failed");
  }
}

}  // namespace tavora
