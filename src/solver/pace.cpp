/*
 * Paces the solver's time loop against the steady clock: names and parses paces, computes passage
 * times, and runs TPacer, which the solver thread starts once per run and then calls Keep after
 * every step. Keep applies a newly requested pace, ends a catch-up on its time limit or the
 * steady-state flag, refreshes the ratio, and in real time returns the moment the step is due. The
 * atomics carry the figures other threads read; the origin and mark points belong to the solver
 * thread alone.
 */
#include "solver/pace.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "app/report_message.h"
#include "platform/number_format.h"

namespace tavora {

namespace {

// The ratio is taken over at least this span, so a burst of quick steps never shows as a momentary
// rate.
constexpr auto kMeasureEvery = std::chrono::seconds(1);

double Seconds(TPacer::Clock::duration d) { return std::chrono::duration<double>(d).count(); }

TPacer::Clock::duration Span(double seconds) {
  return std::chrono::duration_cast<TPacer::Clock::duration>(
      std::chrono::duration<double>(seconds));
}

// Fast maps to the Fast state through the fall-through, as does any value outside the three cases.
TPaceState StateOf(TPace pace) {
  switch (pace) {
    case TPace::RealTime:
      return TPaceState::RealTime;
    case TPace::CatchUp:
      return TPaceState::CatchingUp;
    case TPace::Fast:
      break;
  }
  return TPaceState::Fast;
}

}  // namespace

const char* PaceName(TPace pace) {
  switch (pace) {
    case TPace::RealTime:
      return "realtime";
    case TPace::CatchUp:
      return "catchup";
    case TPace::Fast:
      break;
  }
  return "fast";
}

const char* PaceStateName(TPaceState state) {
  switch (state) {
    case TPaceState::RealTime:
      return "realtime";
    case TPaceState::CatchingUp:
      return "catchup";
    case TPaceState::Fast:
      break;
  }
  return "fast";
}

std::optional<TPace> ParsePace(std::string_view text) {
  std::string lower;
  // The unsigned char cast keeps tolower defined for bytes above 127; "RealTime" becomes
  // "realtime" and matches, while empty text matches no name.
  for (const char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const TPace p : {TPace::RealTime, TPace::CatchUp, TPace::Fast})
    if (lower == PaceName(p)) return p;
  return std::nullopt;
}

double PassageTime(double length, double speed) {
  constexpr double kSlowest = 0.1, kSecondsPerMinute = 60;
  // Example: 26 m at 1 m/min gives 26 / (1 / 60) = 1560 s; at 0 m/min the speed counts as 0.1,
  // giving 15600 s; a negative length gives 0.
  return std::max(0.0, length) / (std::max(speed, kSlowest) / kSecondsPerMinute);
}

void TPacer::Request(TPace pace) { requested_.store(pace); }

void TPacer::Start(double simulated, Clock::time_point now) {
  const TPace pace = requested_.load();
  applied_.store(pace);
  state_.store(StateOf(pace));
  steady_.store(false);
  lag_.store(0);
  ratio_.store(0);
  warned_ = false;
  // Both anchors start here, so the first ratio and any real-time schedule count from the run's
  // start.
  origin_wall_ = mark_wall_ = now;
  origin_sim_ = catch_up_from_ = mark_sim_ = simulated;
  // A study says nothing about its pace; a live run says how it follows the clock.
  if (pace != TPace::Fast) Apply(pace, simulated, now);
}

void TPacer::Apply(TPace pace, double simulated, Clock::time_point now) {
  applied_.store(pace);
  mark_wall_ = now;
  mark_sim_ = simulated;
  switch (pace) {
    case TPace::RealTime:
      ReportMessage(kKindMessage, 133, "Pace: real time, one simulated second per second");
      BeginRealTime(simulated, now);
      return;
    case TPace::CatchUp: {
      // The catch-up restarts from the present simulated time, and the steady flag is cleared so
      // that an earlier report cannot end it at once.
      catch_up_from_ = simulated;
      steady_.store(false);
      lag_.store(0);
      state_.store(TPaceState::CatchingUp);
      const double stated = CatchUpTime.load();
      ReportMessage(kKindMessage, 133,
                    stated > 0 ? Format("Pace: catch-up for %.0f s of simulated time as fast as "
                                        "possible, then real time",
                                        stated)
                               : std::string("Pace: catch-up as fast as possible to the steady "
                                             "state, then real time"));
      return;
    }
    case TPace::Fast:
      break;
  }
  lag_.store(0);
  state_.store(TPaceState::Fast);
  ReportMessage(kKindMessage, 133, "Pace: as fast as possible");
}

void TPacer::BeginRealTime(double simulated, Clock::time_point now) {
  // Real time is anchored where it begins, so simulated time gained while computing fast is never
  // slept back.
  origin_wall_ = now;
  origin_sim_ = simulated;
  lag_.store(0);
  state_.store(TPaceState::RealTime);
}

void TPacer::EndCatchUp(double simulated, Clock::time_point now) {
  const bool stated = CatchUpTime.load() > 0;
  const char* why = stated ? "the stated catch-up time"
                    : steady_.load() ? "steady state reached"
                                     : "no steady state within the passages allowed";
  ReportMessage(kKindMessage, 134,
                Format("Catch-up ended after %.0f s of simulated time (%s): real time from now on",
                       simulated - catch_up_from_, why));
  mark_wall_ = now;
  mark_sim_ = simulated;
  BeginRealTime(simulated, now);
}

void TPacer::Measure(double simulated, Clock::time_point now) {
  if (now - mark_wall_ < kMeasureEvery) return;
  // Example: 30 simulated s over 1.5 wall-clock s gives a ratio of 20.
  ratio_.store((simulated - mark_sim_) / Seconds(now - mark_wall_));
  mark_wall_ = now;
  mark_sim_ = simulated;
}

TPacer::Clock::time_point TPacer::Keep(double simulated, Clock::time_point now) {
  const TPace wanted = requested_.load();
  if (wanted != applied_.load()) Apply(wanted, simulated, now);
  if (state_.load() == TPaceState::CatchingUp) {
    const double stated = CatchUpTime.load();
    // Example: with no stated time and Passage 1560 s, the catch-up ends after 4680 simulated s
    // unless steady earlier; with Passage 0 the limit is 0 and only the steady flag ends it.
    const double limit = stated > 0 ? stated : kCatchUpPassages * Passage.load();
    const bool timed_out = limit > 0 && simulated - catch_up_from_ >= limit;
    if (timed_out || (stated <= 0 && steady_.load())) EndCatchUp(simulated, now);
  }
  Measure(simulated, now);
  if (state_.load() != TPaceState::RealTime) return now;

  // Example: origin at simulated 100 s and wall W, simulated 103.5 s gives due W + 3.5 s; at now W
  // + 3 s the loop sleeps 0.5 s.
  const Clock::time_point due = origin_wall_ + Span(simulated - origin_sim_);
  if (due > now) {
    lag_.store(0);
    return due;
  }
  const double lag = Seconds(now - due);
  lag_.store(lag);
  // warned_ is cleared only by Start, so the warning appears at most once per run.
  if (lag > Tolerance.load() && !warned_) {
    warned_ = true;
    ReportMessage(kKindWarning, 132,
                  Format("The solver cannot keep up with real time: %.1f s behind the clock at "
                         "simulated time %.0f s",
                         lag, simulated));
  }
  return now;
}

}  // namespace tavora
