/*
 * Runs one forecast, and a speed advice search when asked, on a worker thread while other threads
 * poll it. Start resets the shared state under the mutex and launches Body. Body copies the plan
 * back out, runs RunForecast and then AdviseSpeed, and publishes each result and phase under the
 * same mutex. State returns a copy of that state with the atomic progress added. Both runs watch
 * the single cancel flag.
 */
#include "forecast/forecast_job.h"

namespace tavora {

TForecastJob::~TForecastJob() {
  // Raising the flag first makes a running forecast stop at its next output, so the join does not
  // wait out the whole horizon.
  cancel_.store(true);
  if (thread_.joinable()) thread_.join();
}

bool TForecastJob::Start(TForecastStart start, const TForecastPlan& plan, bool advice,
                         double lowest, double highest) {
  std::lock_guard lock(mutex_);
  if (state_.Running) return false;
  // Running is false here, so Body has already entered its last locked block and the join only
  // waits for the thread to finish.
  if (thread_.joinable()) thread_.join();  // the previous one has ended
  cancel_.store(false);
  progress_.store(0);
  // The id survives the reset, so a poller can tell jobs apart: the first job gets 1, the next 2.
  const int id = state_.Id + 1;
  state_ = TForecastJobState{};
  state_.Id = id;
  state_.Running = true;
  state_.Phase = "forecast";
  state_.Plan = plan;
  state_.WantsAdvice = advice;
  thread_ = std::thread([this, s = std::move(start), lowest, highest]() mutable {
    Body(std::move(s), lowest, highest);
  });
  return true;
}

void TForecastJob::Body(TForecastStart start, double lowest, double highest) {
  TForecastPlan plan;
  bool advice = false;
  {
    std::lock_guard lock(mutex_);
    plan = state_.Plan;
    advice = state_.WantsAdvice;
  }
  // The forecast itself takes most of the bar; the advice's forecasts the rest.
  const double share = advice ? 0.4 : 1.0;
  // With advice, the forecast fills 0 … 0.4 of the bar and the search fills the rest: forecast
  // half done gives 0.2, search half done gives 0.4 + 0.6 × 0.5 = 0.7.
  auto result = std::make_shared<TForecastResult>(
      RunForecast(start, plan, &cancel_, [&](double f) { progress_.store(f * share); }));
  {
    std::lock_guard lock(mutex_);
    state_.Result = result;
    if (advice && result->Ok) state_.Phase = "speed advice";
  }
  std::shared_ptr<TSpeedAdvice> found;
  if (advice && result->Ok) {
    found = std::make_shared<TSpeedAdvice>(
        AdviseSpeed(start, plan, lowest, highest, &cancel_,
                    [&](double f) { progress_.store(share + (1 - share) * f); }));
  }
  std::lock_guard lock(mutex_);
  state_.Advice = found;
  state_.Running = false;
  const bool cancelled = result->Cancelled || (found && found->Cancelled);
  state_.Phase = cancelled ? "cancelled" : (result->Ok ? "done" : "failed");
  // After a cancel or a failure the bar stays where it stopped; only success sets it to 1.
  if (!cancelled && result->Ok) progress_.store(1);
}

TForecastJobState TForecastJob::State() const {
  std::lock_guard lock(mutex_);
  TForecastJobState s = state_;
  // Progress comes from the atomic, not state_, because the callbacks write it without taking the
  // lock.
  s.Progress = progress_.load();
  return s;
}

}  // namespace tavora
