// A small CRON-style scheduler: named schedules with seven-field plans (seconds, minutes,
// hours, days of month, months, days of week, years) fired on one timer thread.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tavora {

/// A parsed plan. Fields accept "*", "n", "a-b", "a,b,c" and a "/step" after "*" or a range.
class TCronPlan {
 public:
  /// Throws std::invalid_argument with the offending field when the plan does not parse.
  explicit TCronPlan(const std::string& plan);

  /// True when the (local) calendar second `tm` matches every field.
  bool Matches(const std::tm& tm) const;
  /// The first matching second strictly after `after` (searched up to about five years ahead).
  std::optional<std::time_t> Next(std::time_t after) const;

 private:
  // One bit set per allowed value of each field; years are kept as offsets from 1970.
  std::array<std::vector<bool>, 7> allowed_;
};

class TScheduler {
 public:
  using Handler = std::function<void()>;

  TScheduler();
  ~TScheduler();
  TScheduler(const TScheduler&) = delete;
  TScheduler& operator=(const TScheduler&) = delete;

  /// Adds a schedule (stopped) and returns its index.
  int Add(const std::string& name, const std::string& plan, Handler handler);
  int Count() const;
  int IndexOf(const std::string& name) const;
  /// Starts a schedule; its first run is at the next matching second, never at once.
  void Start(int index);
  void Stop(int index);
  bool Running(int index) const;
  /// How often a schedule has fired.
  long Fired(int index) const;

 private:
  struct Entry {
    std::string name;
    TCronPlan plan;
    Handler handler;
    bool running = false;
    long fired = 0;
    std::time_t next = 0;
  };
  void Loop();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Entry> entries_;
  bool quit_ = false;
  std::thread thread_;
};

}  // namespace tavora
