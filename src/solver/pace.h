// The pace of a run's time loop against the wall clock. A live run follows the plant's clock:
// one simulated second per wall-clock second, the solver sleeping between steps; started from a
// field that is not the present it first catches up (as fast as it can) until the strand has
// reached the steady state for the current conditions. A study computes as fast as it can.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string_view>

namespace tavora {

/// The pace a run is asked to keep.
enum class TPace {
  RealTime,  ///< one simulated second per wall-clock second
  CatchUp,   ///< as fast as possible until the steady state (or a stated time), then real time
  Fast,      ///< as fast as possible throughout
};

/// What the time loop does now.
enum class TPaceState {
  Fast,        ///< computing as fast as it can (pace Fast)
  CatchingUp,  ///< computing as fast as it can towards the present (pace CatchUp)
  RealTime,    ///< following the wall clock
};

/// "realtime", "catchup", "fast": the pace's name in settings, on the command line and in the API.
const char* PaceName(TPace pace);
/// "fast", "catchup", "realtime".
const char* PaceStateName(TPaceState state);
/// The pace named `text` (case does not matter); none for any other text.
std::optional<TPace> ParsePace(std::string_view text);
/// The accepted names, for messages: "realtime, catchup or fast".
inline constexpr const char* kPaceNames = "realtime, catchup or fast";

/// Passages of the modelled length after which a catch-up without a stated time ends even when
/// the lengths still move (a plant whose conditions keep changing has no steady state to reach).
inline constexpr double kCatchUpPassages = 3;

/// Simulated seconds one passage of `length` m takes at `speed` m/min; a strand standing still
/// (below 0.1 m/min) counts as moving at 0.1 m/min, so that a catch-up always ends.
double PassageTime(double length, double speed);

/// The solver's clock against the wall clock. The solver thread calls Start and Keep; any thread
/// may request a pace, end a catch-up and read the figures.
class TPacer {
 public:
  using Clock = std::chrono::steady_clock;

  // --- any thread -----------------------------------------------------------------------------
  /// The pace from the solver's next step on (before a run: the pace it starts with).
  void Request(TPace pace);
  TPace Requested() const { return requested_.load(); }
  /// The field has reached the steady state: a catch-up ends at the next step.
  void SteadyStateReached() { steady_.store(true); }
  TPaceState State() const { return state_.load(); }
  /// Simulated seconds per wall-clock second over the last second or more (0 before that).
  double Ratio() const { return ratio_.load(); }
  /// Seconds by which the simulated time trails the wall clock in real time (0 when on time).
  double Lag() const { return lag_.load(); }
  /// In real time and more than `Tolerance` behind the wall clock.
  bool Behind() const { return State() == TPaceState::RealTime && Lag() > Tolerance.load(); }
  /// A requested pace waits for the solver's next step.
  bool ChangePending() const { return requested_.load() != applied_.load(); }

  // --- set by the solver (at the start and at outputs) ------------------------------------------
  /// Stated catch-up, simulated s; 0: until the steady state, at most kCatchUpPassages passages.
  std::atomic<double> CatchUpTime{0};
  /// Simulated seconds one passage of the modelled length takes at the current speed.
  std::atomic<double> Passage{0};
  /// Lag, s, the views cannot show (one output interval): beyond it the loop is behind.
  std::atomic<double> Tolerance{1};

  // --- solver thread --------------------------------------------------------------------------
  /// The run begins at simulated time `simulated`, wall-clock time `now`, in the requested pace.
  void Start(double simulated, Clock::time_point now);
  /// After a step that brought the simulated time to `simulated`: the wall-clock moment to
  /// sleep until before the loop goes on (at or before `now`: go on at once).
  Clock::time_point Keep(double simulated, Clock::time_point now);

 private:
  void Apply(TPace pace, double simulated, Clock::time_point now);
  void BeginRealTime(double simulated, Clock::time_point now);
  void EndCatchUp(double simulated, Clock::time_point now);
  void Measure(double simulated, Clock::time_point now);

  std::atomic<TPace> requested_{TPace::Fast};
  std::atomic<TPace> applied_{TPace::Fast};
  std::atomic<TPaceState> state_{TPaceState::Fast};
  std::atomic<bool> steady_{false};
  std::atomic<double> ratio_{0};
  std::atomic<double> lag_{0};

  // Solver thread only.
  Clock::time_point origin_wall_{};  ///< real time: the wall clock at origin_sim_
  double origin_sim_ = 0;
  double catch_up_from_ = 0;  ///< simulated time the catch-up began at
  Clock::time_point mark_wall_{};  ///< the ratio's last measuring point
  double mark_sim_ = 0;
  bool warned_ = false;  ///< the run has said once that it cannot keep up
};

}  // namespace tavora
