/*
 * Checks TCronPlan, which parses seven-field time plans, against fixed local times, and
 * TScheduler, which runs named jobs on such plans. Local builds a complete local std::tm, and the
 * plan tests compare Matches and Next with expected instants. The scheduler test starts two jobs,
 * waits in real time and counts how often each job's function ran.
 */
#include "platform/scheduler.h"

#include <gtest/gtest.h>

#include <atomic>

namespace tavora {
namespace {

// With tm_isdst set to -1, mktime decides on daylight saving itself. localtime_r then fills the
// derived fields, such as the weekday, so the plan is matched against a complete local time.
std::tm Local(int year, int mon, int day, int h, int m, int s) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = mon - 1;
  tm.tm_mday = day;
  tm.tm_hour = h;
  tm.tm_min = m;
  tm.tm_sec = s;
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  localtime_r(&t, &tm);
  return tm;
}

TEST(CronPlan, MatchesThePlansOfTheRunControl) {
  const TCronPlan hourly("0 */60 * * * * *");
  const TCronPlan every10("*/10 * * * * * *");
  const struct {
    int h, m, s;
    bool hourly, every10;
  } cases[] = {{14, 0, 0, true, true},   {14, 0, 10, false, true}, {14, 30, 0, false, true},
               {14, 30, 5, false, false}, {0, 0, 0, true, true},    {23, 59, 59, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.h << ":" << c.m << ":" << c.s);
    const std::tm tm = Local(2026, 12, 13, c.h, c.m, c.s);
    EXPECT_EQ(hourly.Matches(tm), c.hourly);
    EXPECT_EQ(every10.Matches(tm), c.every10);
  }
}

TEST(CronPlan, NextIsStrictlyLaterAndOnThePlan) {
  std::tm start = Local(2026, 12, 13, 14, 59, 55);
  const std::time_t t0 = std::mktime(&start);
  // From 14:59:55 both plans next match 15:00:00, five seconds on. Asked again at that very
  // instant, Next must move on to 15:00:10 and not return the same time.
  EXPECT_EQ(*TCronPlan("0 */60 * * * * *").Next(t0), t0 + 5);
  EXPECT_EQ(*TCronPlan("*/10 * * * * * *").Next(t0), t0 + 5);
  EXPECT_EQ(*TCronPlan("*/10 * * * * * *").Next(t0 + 5), t0 + 15);
  // The plan is 10:15:30 on days 1 to 3 or 20 in the year 2027, so the first match after the start
  // is 2027-01-01 10:15:30.
  EXPECT_EQ(*TCronPlan("30 15 10 1-3,20 * * 2027").Next(t0), [] {
    std::tm tm = Local(2027, 1, 1, 10, 15, 30);
    return std::mktime(&tm);
  }());
  // The only year this plan allows is long past, so Next has no time to give and returns an empty
  // optional.
  EXPECT_FALSE(TCronPlan("0 0 0 1 1 * 1999").Next(t0).has_value());
}

TEST(CronPlan, RejectsBadPlans) {
  // These are, in order: only six fields, second 61, a step of 0, a non-number, a reversed range,
  // and day of month 0.
  for (const char* plan : {"* * * * * *", "61 * * * * * *", "*/0 * * * * * *", "a * * * * * *",
                           "5-2 * * * * * *", "* * * 0 * * *"}) {
    SCOPED_TRACE(plan);
    EXPECT_THROW(TCronPlan{plan}, std::invalid_argument);
  }
}

TEST(Scheduler, FiresOnlyWhileStartedAndNotAtOnce) {
  TScheduler s;
  std::atomic<int> calls{0};
  const int every = s.Add("EverySecond", "* * * * * * *", [&] { ++calls; });
  const int never = s.Add("Never", "0 0 0 1 1 * 1999", [&] { calls += 100; });
  EXPECT_EQ(s.IndexOf("Never"), never);
  s.Start(every);
  s.Start(never);
  EXPECT_EQ(calls.load(), 0);  // no immediate first run
  // A one-second plan over 2.3 s allows one to three runs, depending on where within a second
  // Start lands. Start itself must not cause a run.
  std::this_thread::sleep_for(std::chrono::milliseconds(2300));
  s.Stop(every);
  const int seen = calls.load();
  EXPECT_GE(seen, 1);
  EXPECT_LE(seen, 3);
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  // After Stop, no further call may arrive within more than a full period.
  EXPECT_EQ(calls.load(), seen);
  EXPECT_FALSE(s.Running(every));
}

}  // namespace
}  // namespace tavora
