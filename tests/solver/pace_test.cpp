// The time loop's pace against the wall clock on a tiny strand with a short step: real time
// follows the clock by sleeping, a catch-up ends at its stated time or at the steady state, a
// solver too slow for real time says so once, and the pace never changes the field. Each run
// takes a few seconds of wall time at most.
#include "solver/pace.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "konti_fixture.h"
#include "solver/steady_state.h"
#include "test_support.h"

namespace tavora::test {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

/// Processor time of the whole test process, s.
double ProcessorTime() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + 1e-6 * (u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

struct PacedOutput {
  double simulated = 0;  ///< ComputeTime, s
  double wall = 0;       ///< s since the run began
  TPaceState state = TPaceState::Fast;
  std::vector<double> T, E;
};

/// Records every output with the wall clock at the moment it is made (on the solver thread).
class PaceHost : public SteelHost {
 public:
  explicit PaceHost(TKontiModel& m) : model(m) {}
  void StoreField(const TKontiSnapshot& out) override {
    outputs.push_back({out.ComputeTime, Seconds(Clock::now() - began), model.Pacer.State(),
                       out.Temperature, out.Enthalpy});
  }
  void StepDone() override {
    if (step_delay.count() > 0) std::this_thread::sleep_for(step_delay);
  }
  void AuxiliaryPass(TKontiModel& m, const TKontiSnapshot& out, bool) override {
    if (on_pass) on_pass(m, out.Output);
  }
  TKontiModel& model;
  Clock::time_point began = Clock::now();
  std::chrono::milliseconds step_delay{0};
  std::vector<PacedOutput> outputs;
  std::function<void(TKontiModel&, int)> on_pass;
};

/// 3 × 3 × 10 nodes, steps of 0.125 and 0.1875 s (exact in binary), an output every two pairs
/// (0.625 s); the run ends by itself after `simulated` seconds.
struct TinyRun {
  explicit TinyRun(TPace pace, double simulated) : host(m) {
    FillRealisticMaps(host.maps_, 3, 3, 10, false);
    m.Host = &host;
    SetSmallStrand(m, 3, 3, 10);
    m.ckk = 0.125;
    m.tisk = 0.625;
    m.OperationMode = 3;
    m.Threads = 1;
    m.StopAfter = simulated;
    m.Pacer.Request(pace);
  }
  void Run() {
    ASSERT_TRUE(m.StartVypoctu());
    StopFlag = false;
    host.began = Clock::now();
    m.Execute();
    m.WaitFor();
  }
  static constexpr double kLongStep = 0.1875;
  TKontiModel m;
  PaceHost host;
};

TEST(Pace, NamesReadBackAndOthersAreRefused) {
  for (const TPace p : {TPace::RealTime, TPace::CatchUp, TPace::Fast})
    EXPECT_EQ(ParsePace(PaceName(p)), p);
  EXPECT_EQ(ParsePace("RealTime"), TPace::RealTime);
  EXPECT_EQ(ParsePace(" fast"), std::nullopt);
  EXPECT_EQ(ParsePace("slow"), std::nullopt);
  EXPECT_EQ(ParsePace(""), std::nullopt);
  // 20 m at 1 m/min take 1200 s; a standing strand counts as 0.1 m/min.
  EXPECT_DOUBLE_EQ(PassageTime(20, 1), 1200);
  EXPECT_DOUBLE_EQ(PassageTime(20, 0), 12000);
}

TEST(Pace, RealTimeFollowsTheClockWithinOneStepWhileSleeping) {
  MessageRecorder rec;
  TinyRun r(TPace::RealTime, 3.125);  // five outputs, about three seconds
  const double cpu = ProcessorTime();
  r.Run();
  const double used = ProcessorTime() - cpu;
  const auto& o = r.host.outputs;
  ASSERT_EQ(o.size(), 5u);
  for (const PacedOutput& p : o) {
    SCOPED_TRACE(p.simulated);
    EXPECT_EQ(p.state, TPaceState::RealTime);
    EXPECT_NEAR(p.wall - o.front().wall, p.simulated - o.front().simulated, TinyRun::kLongStep);
  }
  // The tiny steps take microseconds: a loop that waited by spinning would use the whole time.
  EXPECT_LT(used, 0.3 * o.back().wall);
  EXPECT_NEAR(r.m.Pacer.Ratio(), 1.0, 0.2);
  EXPECT_EQ(rec.Count(132), 0);
  EXPECT_TRUE(rec.Has(133, "M"));

  // The same run as fast as possible ends on the same step with the same field.
  TinyRun fast(TPace::Fast, 3.125);
  fast.Run();
  ASSERT_EQ(fast.host.outputs.size(), o.size());
  EXPECT_EQ(fast.host.outputs.back().T, o.back().T);
  EXPECT_EQ(fast.host.outputs.back().E, o.back().E);
  EXPECT_LT(fast.host.outputs.back().wall, 0.5 * o.back().wall);
}

TEST(Pace, CatchUpForAStatedTimeThenRealTime) {
  MessageRecorder rec;
  TinyRun r(TPace::CatchUp, 31.25);  // 48 outputs of catch-up, then two in real time
  r.m.Pacer.CatchUpTime = 30;
  r.Run();
  const auto& o = r.host.outputs;
  ASSERT_EQ(o.size(), 50u);
  for (const PacedOutput& p : o) {
    SCOPED_TRACE(p.simulated);
    EXPECT_EQ(p.state, p.simulated < 30 ? TPaceState::CatchingUp : TPaceState::RealTime);
  }
  const PacedOutput& switched = o[47];
  EXPECT_EQ(switched.simulated, 30);
  EXPECT_LT(switched.wall, 10);  // 30 simulated seconds computed well ahead of the clock
  EXPECT_NEAR(o.back().wall - switched.wall, o.back().simulated - 30, TinyRun::kLongStep);
  EXPECT_EQ(rec.Count(134), 1);
}

TEST(Pace, CatchUpEndsWhenTheSteadyStateIsReported) {
  TinyRun r(TPace::CatchUp, 6.25);  // ten outputs
  r.host.on_pass = [](TKontiModel& m, int output) {
    if (output == 6) m.Pacer.SteadyStateReached();
  };
  r.Run();
  const auto& o = r.host.outputs;
  ASSERT_EQ(o.size(), 10u);
  // The report of output 6 comes from its pass, which runs while the steps go on: the loop sees
  // it after output 6 and at the latest before output 8.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(o[i].state, TPaceState::CatchingUp) << "output " << i + 1;
  for (int i = 7; i < 10; ++i) EXPECT_EQ(o[i].state, TPaceState::RealTime) << "output " << i + 1;
  EXPECT_NEAR(o.back().wall - o[7].wall, o.back().simulated - o[7].simulated, TinyRun::kLongStep);
}

TEST(Pace, TooSlowForRealTimeWarnsOnceAndShowsTheLag) {
  MessageRecorder rec;
  TinyRun r(TPace::RealTime, 1.875);
  r.m.ckk = 0.025;  // steps of 25 and 37.5 ms that take 60 ms each: half the clock's pace
  r.m.tisk = 0.25;
  r.host.step_delay = std::chrono::milliseconds(60);
  r.Run();
  EXPECT_EQ(rec.Count(132), 1);
  EXPECT_TRUE(rec.Has(132, "W"));
  EXPECT_GT(r.m.Pacer.Lag(), 0.5);
  EXPECT_TRUE(r.m.Pacer.Behind());
  EXPECT_LT(r.m.Pacer.Ratio(), 0.8);
}

TEST(Pace, RequestsTakeEffectAtTheNextStep) {
  TinyRun r(TPace::Fast, 200);
  r.host.on_pass = [](TKontiModel& m, int output) {
    if (output == 3) m.Pacer.Request(TPace::RealTime);
    if (output == 6) StopFlag = true;
  };
  r.Run();
  const auto& o = r.host.outputs;
  ASSERT_GE(o.size(), 6u);
  EXPECT_EQ(o[0].state, TPaceState::Fast);
  EXPECT_EQ(o.back().state, TPaceState::RealTime);
  EXPECT_EQ(r.m.Pacer.Requested(), TPace::RealTime);
}

// The steady-state rule on lengths sampled every 100 s with a passage of 1000 s and a tolerance
// of 50 mm.
struct SteadyCase {
  const char* name;
  std::function<double(double)> pool, metallurgical;  ///< mm at simulated time t
  double first_steady;                                ///< s; 0: never within 5000 s
};

TEST(SteadyWatch, LengthsStillOverAWholePassage) {
  const SteadyCase cases[] = {
      {"still from the start: steady once a passage is covered", [](double) { return 9000.0; },
       [](double) { return 12000.0; }, 1100},
      // From molten steel both lengths stand at the machine end until solid steel arrives at
      // 800 s; the jump must lie a whole passage behind before the state counts as steady.
      {"molten start", [](double t) { return t < 800 ? 20000.0 : 9000.0; },
       [](double t) { return t < 800 ? 20000.0 : 12000.0; }, 1800},
      {"jitter within the tolerance", [](double t) { return 9000.0 + 20 * std::sin(t); },
       [](double) { return 12000.0; }, 1100},
      {"a slow drift beyond the tolerance", [](double t) { return 9000.0 + 0.1 * t; },
       [](double) { return 12000.0; }, 0},
      {"only the metallurgical length moves", [](double) { return 9000.0; },
       [](double t) { return 12000.0 + (static_cast<int>(t / 100) % 2) * 60.0; }, 0},
  };
  for (const SteadyCase& c : cases) {
    SCOPED_TRACE(c.name);
    TSteadyWatch watch;
    double first = 0;
    for (double t = 100; t <= 5000 && first == 0; t += 100)
      if (watch.Add(t, c.pool(t), c.metallurgical(t), 1000, 50)) first = t;
    EXPECT_EQ(first, c.first_steady);
  }
}

TEST(SteadyWatch, ResetAndANewRunStartOver) {
  TSteadyWatch watch;
  for (double t = 100; t <= 1100; t += 100) watch.Add(t, 1, 2, 1000, 50);
  EXPECT_TRUE(watch.Add(1200, 1, 2, 1000, 50));
  watch.Reset();
  EXPECT_FALSE(watch.Add(1300, 1, 2, 1000, 50));
  EXPECT_FALSE(watch.Add(100, 1, 2, 1000, 50));  // time ran back: a new run
  EXPECT_FALSE(watch.Add(200, 1, 2, 0, 50));     // no passage known yet
}

}  // namespace
}  // namespace tavora::test
