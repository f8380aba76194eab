#include "platform/cpu_load.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "platform/stopwatch.h"
#include "test_support.h"

namespace tavora {
namespace {

void WriteStat(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file) << text;
}

TEST(CpuLoad, SharesBetweenTwoSamples) {
  test::ScratchDir dir;
  auto stat = dir / "stat";
  // user nice system idle iowait irq softirq steal guest guest_nice
  WriteStat(
      stat,
      "cpu  100 0 100 800 0 0 0 0 0 0\ncpu0 50 0 50 400 0 0 0 0 0 0\ncpu1 50 0 50 400 0 0 0 0 0 0\n"
      "intr 1 2 3\n");
  TCpuLoad load(stat);
  ASSERT_EQ(load.CpuCount(), 3);
  EXPECT_EQ(load.CpuUsage(0), 0.0);  // one sample only
  // cpu0: 100 busy ticks of 100; cpu1: 0 busy of 100 (50 idle, 50 iowait); all: 100 of 200.
  WriteStat(stat,
            "cpu  200 0 100 850 50 0 0 0 0 0\ncpu0 150 0 50 400 0 0 0 0 0 0\ncpu1 50 0 50 450 50 0 "
            "0 0 0 0\n");
  load.SampleCpuCounters();
  EXPECT_DOUBLE_EQ(load.CpuUsage(0), 0.5);
  EXPECT_DOUBLE_EQ(load.CpuUsage(1), 1.0);
  EXPECT_DOUBLE_EQ(load.CpuUsage(2), 0.0);
  load.SampleCpuCounters();  // the same counters again: no ticks passed
  EXPECT_EQ(load.CpuUsage(0), 0.0);
  EXPECT_THROW(load.CpuUsage(3), std::out_of_range);
  EXPECT_THROW(load.CpuUsage(-1), std::out_of_range);
}

TEST(CpuLoad, RealCountersGiveAllAndEachProcessor) {
  TCpuLoad load;
  ASSERT_GE(load.CpuCount(), 2);  // "cpu" plus at least one processor
  volatile double sink = 0;
  for (int i = 0; i < 2000000; ++i) sink = sink + i;
  load.SampleCpuCounters();
  for (int i = 0; i < load.CpuCount(); ++i) {
    EXPECT_GE(load.CpuUsage(i), 0.0);
    EXPECT_LE(load.CpuUsage(i), 1.0);
  }
}

TEST(Stopwatch, MeasuresAndRestarts) {
  TStopwatch watch;
  double first = watch.ElapsedSeconds();
  EXPECT_GE(first, 0.0);
  double elapsed = watch.Restart();
  EXPECT_GE(elapsed, first);
  watch.Stop();
  double frozen = watch.ElapsedSeconds();
  EXPECT_EQ(watch.ElapsedSeconds(), frozen);
  EXPECT_FALSE(watch.Running());
}

}  // namespace
}  // namespace tavora
