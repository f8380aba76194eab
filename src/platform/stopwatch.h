// A high-resolution wall-clock stopwatch (the solver measures the real time between outputs).
#pragma once

#include <chrono>

namespace tavora {

class TStopwatch {
 public:
  using Clock = std::chrono::steady_clock;

  TStopwatch() { Start(); }

  /// Starts measuring from now (a running stopwatch starts over).
  void Start() {
    start_ = Clock::now();
    running_ = true;
  }
  /// Freezes the elapsed time until the next Start.
  void Stop() {
    if (running_) stop_ = Clock::now();
    running_ = false;
  }
  /// Seconds since Start (up to Stop when stopped).
  double ElapsedSeconds() const {
    return std::chrono::duration<double>((running_ ? Clock::now() : stop_) - start_).count();
  }
  /// The elapsed seconds, and a new start from now.
  double Restart() {
    Clock::time_point now = Clock::now();
    double elapsed = std::chrono::duration<double>((running_ ? now : stop_) - start_).count();
    start_ = now;
    running_ = true;
    return elapsed;
  }
  bool Running() const { return running_; }

 private:
  Clock::time_point start_{};
  Clock::time_point stop_{};
  bool running_ = false;
};

}  // namespace tavora
