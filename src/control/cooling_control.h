// The cooling control: the mode a run is computed in and, in every mode but "plant", the
// set-point of each secondary-cooling zone at every output, written into the zone as an editor
// would (under the model lock, inside the auxiliary pass, so the boundary rebuilt in that pass
// carries it). Every change is limited in size and rate and kept inside the zone's limits;
// when outputs stop coming the set-points fall back to the cooling curves.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "control/control_parameters.h"
#include "control/control_status.h"
#include "control/cooling_mode.h"
#include "control/curve_flow.h"
#include "control/zone_loop.h"

namespace tavora {

class TInitData;
class TControlLog;

class TCoolingControl {
 public:
  explicit TCoolingControl(TInitData& owner);
  ~TCoolingControl();
  TCoolingControl(const TCoolingControl&) = delete;
  TCoolingControl& operator=(const TCoolingControl&) = delete;

  /// The mode asked for; a running simulation takes it at its next output.
  void SetMode(TCoolingMode mode);
  TCoolingMode Mode() const;

  /// Targets, gains and limits (plant data). Read and written under the model lock.
  TControlParameters Parameters;

  /// A run starts: the loops forget the last run, the zone targets of the parameters go into
  /// the field store's demanded temperatures (which the set-point law reads), the watch is
  /// armed. `log_file` empty: no log. Caller holds the model lock (or no run exists).
  /// `watch`: arm the watch of the outputs (a live run; not a forecast).
  void StartRun(const std::string& log_file, bool watch);
  /// The run ended; `failed`: it ended by a failure, and the set-points fall back at once.
  void EndRun(bool failed);

  /// One output, inside the auxiliary pass after the analysis and the set-point laws, before
  /// the boundary rebuild; caller holds the model lock. `time`: simulated time of the run, s;
  /// `period`: the output period, s.
  void Pass(double time, double period);

  /// Checks that outputs still come (the watch thread calls it every second; tests may call
  /// it): after `FallbackOutputs` output periods of the clock without one (at least 10 s) the
  /// set-points fall back to the curves. Takes the model lock.
  void Watch(std::chrono::steady_clock::time_point now);

  /// The zones' flows onto their curves at the heat's speed, reported once (W 625); the loops
  /// resume at the next output. Caller holds the model lock.
  void FallBack(const std::string& reason);

  /// The last published status and the history of this run.
  std::shared_ptr<const TControlStatus> Status() const;
  std::vector<TControlSample> History() const;

  /// The mode, targets and gains of `other` (a forecast's own control takes the live one's).
  void CopySettingsFrom(const TCoolingControl& other);

  /// The parameters' zone targets into the field store's demanded temperatures and the zones'
  /// targets, which the set-point law reads (after an edit; caller holds the model lock).
  void ApplyTargets();

  /// Zone target in force: the parameters' target, else the field store's demanded one (°C, 0:
  /// none).
  double TargetOf(int zone) const;

 private:
  struct ZoneState {
    TZoneLoop Loop;
    int AtLimit = 0;  ///< the limit said for the present stay at it
    bool NoTargetSaid = false;
  };

  /// The flow the mode asks of zone j (before the limiter).
  double Wanted(int j, TCoolingMode mode, double curve, double dt, double max_change,
                const TFlowLimits& lim, bool law_ran);
  /// The length loop's shift of the zone targets, K.
  void LengthLoop(double dt);
  void SayRange(const TCurveFlow& c, double speed);
  void SayLimit(int zone, int limit, double flow);
  void Publish(std::shared_ptr<TControlStatus> status);
  void WatchLoop();
  void StopWatch();

  TInitData& owner_;
  TCoolingMode requested_ = TCoolingMode::Plant;
  TCoolingMode active_ = TCoolingMode::Plant;
  std::vector<ZoneState> zones_;
  TZoneLoop length_loop_;
  double target_shift_ = 0;  ///< K
  double last_time_ = -1;    ///< simulated time of the last pass, s
  double period_ = 20;       ///< output period, s
  double fallback_outputs_ = 3;
  double liquidus_ = 1500;   ///< °C, of this pass
  int outputs_ = 0;
  int range_said_ = 0;       ///< −1 below, +1 above the curves: said for this excursion
  bool fallen_back_ = false;
  std::unique_ptr<TControlLog> log_;

  mutable std::mutex status_mutex_;  ///< the status, the history and the mode
  std::shared_ptr<const TControlStatus> status_;
  std::vector<TControlSample> history_;

  std::mutex watch_mutex_;
  std::condition_variable watch_cv_;
  bool armed_ = false;
  bool quit_ = false;
  std::chrono::steady_clock::time_point last_pass_{};
  std::thread watch_;
};

/// A live run starts: its mode from `mode` (a name; an unknown one is reported, W 630, and the
/// run computes in plant mode), its log in `folder` ("Control" + strand + "_" + heat + ".TSV";
/// none without a folder), the watch of the outputs armed.
void StartCoolingControl(TInitData& d, const std::string& mode, const std::string& folder);

/// The pass hook of the auxiliary pass: the container's control, when it has one.
void CoolingControlPass(TInitData& d, double time, double period);

}  // namespace tavora
