// One forecast (with its speed advice, when asked) at a time on a thread of its own, for the
// user interface: started, polled for progress and result, cancelled.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "forecast/forecast.h"
#include "forecast/speed_advice.h"

namespace tavora {

struct TForecastJobState {
  int Id = 0;  ///< 0: none started yet
  bool Running = false;
  double Progress = 0;  ///< 0 … 1
  std::string Phase;    ///< "forecast", "speed advice", "done", "cancelled", "failed"
  TForecastPlan Plan;
  bool WantsAdvice = false;
  std::shared_ptr<const TForecastResult> Result;
  std::shared_ptr<const TSpeedAdvice> Advice;
};

class TForecastJob {
 public:
  TForecastJob() = default;
  ~TForecastJob();  // cancels a running forecast and waits for it
  TForecastJob(const TForecastJob&) = delete;
  TForecastJob& operator=(const TForecastJob&) = delete;

  /// Starts a forecast from `start`; false when one is still running.
  bool Start(TForecastStart start, const TForecastPlan& plan, bool advice, double lowest,
             double highest);
  /// Asks a running forecast to end at its next output.
  void Cancel() { cancel_.store(true); }
  TForecastJobState State() const;

 private:
  void Body(TForecastStart start, double lowest, double highest);

  mutable std::mutex mutex_;
  TForecastJobState state_;
  std::atomic<bool> cancel_{false};
  std::atomic<double> progress_{0};
  std::thread thread_;
};

}  // namespace tavora
