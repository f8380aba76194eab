/*
 * Parses seven-field CRON-style plans into one table of allowed values per field, and runs named
 * schedules on a single timer thread. TCronPlan::Next finds a plan's next matching second by
 * skipping whole years, months, days, hours and minutes that cannot match. TScheduler keeps its
 * entries, their next times and the quit flag under one mutex. Start sets an entry's next time and
 * wakes the thread; Loop sleeps until the earliest next time, then fires each due handler with the
 * mutex released.
 */
#include "platform/scheduler.h"

#include <sstream>
#include <stdexcept>

#include "platform/number_format.h"

namespace tavora {

namespace {

struct FieldRange {
  int low, high;
};
// seconds, minutes, hours, days of month, months, days of week (0 = Sunday), years
constexpr FieldRange kRanges[7] = {{0, 59}, {0, 59}, {0, 23}, {1, 31}, {1, 12}, {0, 6}, {1970, 2199}};

int ParseNumber(const std::string& text, const FieldRange& r, int field) {
  const auto v = ParseInteger(text);
  if (!v || *v < r.low || *v > r.high)
    throw std::invalid_argument("bad value '" + text + "' in field " + std::to_string(field + 1));
  return static_cast<int>(*v);
}

std::vector<bool> ParseField(const std::string& text, int field) {
  const FieldRange r = kRanges[field];
  // One flag per value of the field, at index value − low: the years field gets 230 flags, with
  // 1970 at index 0.
  std::vector<bool> allowed(static_cast<size_t>(r.high - r.low + 1), false);
  std::stringstream items(text);
  for (std::string item; std::getline(items, item, ',');) {
    int step = 1;
    if (const auto slash = item.find('/'); slash != std::string::npos) {
      step = ParseNumber(item.substr(slash + 1), {1, r.high - r.low + 1}, field);
      item = item.substr(0, slash);
    }
    int low = r.low, high = r.high;
    if (item != "*" && item != "?") {
      const auto dash = item.find('-', 1);
      low = ParseNumber(item.substr(0, dash), r, field);
      // A single value with a step runs to the field's top, so "5/15" in the seconds field allows
      // 5, 20, 35 and 50. Without a step it allows just that value.
      high = dash == std::string::npos ? (step > 1 ? r.high : low)
                                       : ParseNumber(item.substr(dash + 1), r, field);
      if (high < low) throw std::invalid_argument("empty range in field " + std::to_string(field + 1));
    }
    for (int v = low; v <= high; v += step) allowed[static_cast<size_t>(v - r.low)] = true;
  }
  return allowed;
}

}  // namespace

TCronPlan::TCronPlan(const std::string& plan) {
  std::stringstream in(plan);
  std::vector<std::string> fields;
  for (std::string f; in >> f;) fields.push_back(f);
  if (fields.size() != 7)
    throw std::invalid_argument("plan '" + plan + "' must have seven fields");
  for (int i = 0; i < 7; ++i) allowed_[static_cast<size_t>(i)] = ParseField(fields[static_cast<size_t>(i)], i);
}

bool TCronPlan::Matches(const std::tm& tm) const {
  const int values[7] = {tm.tm_sec, tm.tm_min, tm.tm_hour, tm.tm_mday, tm.tm_mon + 1, tm.tm_wday,
                         tm.tm_year + 1900};
  for (int i = 0; i < 7; ++i) {
    const int offset = values[i] - kRanges[i].low;
    const auto& a = allowed_[static_cast<size_t>(i)];
    if (offset < 0 || offset >= static_cast<int>(a.size()) || !a[static_cast<size_t>(offset)]) return false;
  }
  return true;
}

std::optional<std::time_t> TCronPlan::Next(std::time_t after) const {
  // Skip whole years, months, days, hours and minutes that cannot match, then seconds.
  auto ok = [&](int field, int value) {
    const int offset = value - kRanges[field].low;
    const auto& a = allowed_[static_cast<size_t>(field)];
    return offset >= 0 && offset < static_cast<int>(a.size()) && a[static_cast<size_t>(offset)];
  };
  // Starting one second later makes the result strictly after `after`, so a matching time is never
  // returned twice.
  std::time_t t = after + 1;
  const std::time_t limit = after + 5L * 366 * 24 * 3600;
  while (t <= limit) {
    std::tm tm{};
    localtime_r(&t, &tm);
    std::tm next = tm;
    // -1 lets mktime work out daylight saving for the adjusted fields.
    next.tm_isdst = -1;
    if (!ok(6, tm.tm_year + 1900)) {
      next = std::tm{};
      next.tm_year = tm.tm_year + 1;
      next.tm_mday = 1;
    } else if (!ok(4, tm.tm_mon + 1)) {
      next = std::tm{};
      next.tm_year = tm.tm_year;
      next.tm_mon = tm.tm_mon + 1;
      next.tm_mday = 1;
    } else if (!ok(3, tm.tm_mday) || !ok(5, tm.tm_wday)) {
      next.tm_mday += 1;
      next.tm_hour = next.tm_min = next.tm_sec = 0;
    } else if (!ok(2, tm.tm_hour)) {
      next.tm_hour += 1;
      next.tm_min = next.tm_sec = 0;
    } else if (!ok(1, tm.tm_min)) {
      next.tm_min += 1;
      next.tm_sec = 0;
    } else if (!ok(0, tm.tm_sec)) {
      next.tm_sec += 1;
    } else {
      return t;
    }
    next.tm_isdst = -1;
    const std::time_t n = std::mktime(&next);
    // When mktime gives no later time (it returns -1 on error, or a daylight-saving gap
    // intervenes), one second is added so the loop always advances.
    t = n > t ? n : t + 1;
  }
  return std::nullopt;
}

// thread_ is the last member, so the mutex, condition variable, entries and quit flag all exist
// before Loop starts on the new thread.
TScheduler::TScheduler() : thread_([this] { Loop(); }) {}

TScheduler::~TScheduler() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock, so Loop cannot check quit_ and then start waiting after the notify has
    // passed.
    quit_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

int TScheduler::Add(const std::string& name, const std::string& plan, Handler handler) {
  // Parsed before locking: a bad plan throws and leaves the entries unchanged.
  TCronPlan parsed(plan);
  std::lock_guard lock(mutex_);
  entries_.push_back({name, std::move(parsed), std::move(handler)});
  // Entries are never removed, so an index stays valid for the scheduler's life.
  return static_cast<int>(entries_.size()) - 1;
}

int TScheduler::Count() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(entries_.size());
}

int TScheduler::IndexOf(const std::string& name) const {
  std::lock_guard lock(mutex_);
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].name == name) return static_cast<int>(i);
  return -1;
}

void TScheduler::Start(int index) {
  {
    std::lock_guard lock(mutex_);
    Entry& e = entries_.at(static_cast<size_t>(index));
    e.running = true;
    // 0 stands for no next time within the search span; Loop passes over such entries.
    e.next = e.plan.Next(std::time(nullptr)).value_or(0);
  }
  wake_.notify_all();
}

void TScheduler::Stop(int index) {
  std::lock_guard lock(mutex_);
  entries_.at(static_cast<size_t>(index)).running = false;
}

bool TScheduler::Running(int index) const {
  std::lock_guard lock(mutex_);
  return entries_.at(static_cast<size_t>(index)).running;
}

long TScheduler::Fired(int index) const {
  std::lock_guard lock(mutex_);
  return entries_.at(static_cast<size_t>(index)).fired;
}

void TScheduler::Loop() {
  std::unique_lock lock(mutex_);
  while (!quit_) {
    std::time_t earliest = 0;
    for (const auto& e : entries_)
      if (e.running && e.next && (!earliest || e.next < earliest)) earliest = e.next;
    if (!earliest) {
      wake_.wait(lock);
      continue;
    }
    const auto due = std::chrono::system_clock::from_time_t(earliest);
    // Any wake before the deadline (Start, the destructor or a spurious wake) goes back to
    // recompute the earliest time.
    if (wake_.wait_until(lock, due) != std::cv_status::timeout) continue;
    const std::time_t now = std::time(nullptr);
    for (auto& e : entries_) {
      if (!e.running || !e.next || e.next > now) continue;
      // The next time is taken from now, before firing. So seconds missed while handlers ran are
      // skipped, not fired late in a burst.
      e.next = e.plan.Next(now).value_or(0);
      ++e.fired;
      // Copied so that the handler can run with the mutex released.
      Handler handler = e.handler;
      lock.unlock();
      // A handler that throws must not end the timer thread.
      try {
        if (handler) handler();
      } catch (...) {
      }
      lock.lock();
    }
  }
}

}  // namespace tavora
