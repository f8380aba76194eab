// The forecast against the model it copies: the built-in plant on a coarse mesh, cast to a steady
// state by the live run control, then looked ahead with and without changes; and the live run
// computed with forecasts beside it against the same run without them.
#include "forecast/forecast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <thread>

#include "app/dm_global.h"
#include "app/init_data.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "caster/caster.h"
#include "caster/heat.h"
#include "cooling/mould.h"
#include "forecast/speed_advice.h"
#include "program_support.h"
#include "results/temperature_file.h"
#include "solver/konti_model.h"
#include "test_support.h"

namespace tavora {
namespace {

namespace fs = std::filesystem;

constexpr int kNw = 6, kNh = 7, kNz = 200;

void StartCoarseModel(const fs::path& dir) {
  test::StartModel(dir);
  test::UseCoarseMesh(kNw, kNh, kNz);
  InitData->TimeOutput = 20;
  DMglobal->Offline = true;
  DMglobal->SolverThreads = 1;
}

class ForecastModel : public ::testing::Test {
 protected:
  void SetUp() override { StartCoarseModel(dir_.path()); }
  void TearDown() override { DMglobal.reset(); }

  static double MachineEnd() { return InitData->VoCaster->Length() - InitData->VoMould->Level(); }
  /// One slice of the coarse mesh, mm.
  static double Slice() { return InitData->VoTemperature->Snapshot()->dz; }

  /// A live study at `speed` from molten steel for `passages` passages of the machine; the run's
  /// final published state stays for the forecasts.
  static void CastToSteadyState(double speed, double passages) {
    std::filesystem::remove(Setting->DirTmp + "EEET01.BIN");
    InitData->VoHeat->CastSpeed = speed;
    DMglobal->StopAfter = passages * MachineEnd() / 1000.0 / (speed / 60.0);
    DMglobal->StartofSimulation();
    ASSERT_TRUE(DMglobal->StartYes());
    while (InitData->VKontiModel->Running())
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    DMglobal->StopofSimulation();
  }

  static double LiveMetallurgical() {
    return InitData->VoTemperature->Snapshot()->MetallurgicalLengthMax;
  }

  test::ScratchDir dir_;
};

TEST_F(ForecastModel, UnchangedInputsFromASteadyStateStayThere) {
  CastToSteadyState(1.0, 2.5);
  const double live = LiveMetallurgical();
  ASSERT_GT(live, 0);
  ASSERT_LT(live, MachineEnd());
  const TForecastStart start = TakeLiveStart(*InitData);
  TForecastPlan plan;
  plan.Horizon = 1200;
  const TForecastResult r = RunForecast(start, plan);
  ASSERT_TRUE(r.Ok) << r.Error;
  ASSERT_GE(r.Samples.size(), 2u);
  EXPECT_NEAR(r.Samples.back().Time, 1200, 1e-9);
  for (const TForecastSample& s : r.Samples) {
    SCOPED_TRACE(s.Time);
    EXPECT_NEAR(s.MetallurgicalMax, live, Slice());
    EXPECT_NEAR(s.MetallurgicalCenter, r.Samples.front().MetallurgicalCenter, Slice());
    EXPECT_NEAR(s.PoolMax, r.Samples.front().PoolMax, Slice());
    EXPECT_DOUBLE_EQ(s.Speed, 1.0);
  }
  EXPECT_TRUE(r.Crossings.empty());
  // Inside the machine, with a shell at the mould exit and measured surface points.
  EXPECT_GT(r.Samples.back().ShellSR, 0);
  EXPECT_FALSE(std::isnan(r.Samples.back().EndCage));
}

TEST_F(ForecastModel, ASpeedStepEndsAtTheSteadyStateOfAStudyAtTheNewSpeed) {
  constexpr double kNew = 0.8;
  CastToSteadyState(1.0, 2.5);
  const double before = LiveMetallurgical();
  const TForecastStart start = TakeLiveStart(*InitData);
  TForecastPlan plan;
  plan.Speed = kNew;
  plan.Horizon = 2.5 * MachineEnd() / 1000.0 / (kNew / 60.0);
  const TForecastResult r = RunForecast(start, plan);
  ASSERT_TRUE(r.Ok) << r.Error;

  CastToSteadyState(kNew, 2.5);
  const double study = LiveMetallurgical();
  EXPECT_LT(study, before - 10 * Slice());  // the step is a real change
  EXPECT_NEAR(r.Samples.back().MetallurgicalMax, study, 0.01 * study);
  EXPECT_DOUBLE_EQ(r.Samples.back().Speed, kNew);
}

TEST_F(ForecastModel, ARampReachesTheNewSpeedAndTheLimitIsCrossedWhenTheLengthGrows) {
  CastToSteadyState(1.0, 2.5);
  const double now = LiveMetallurgical();
  const TForecastStart start = TakeLiveStart(*InitData);
  TForecastPlan plan;
  plan.Speed = 1.4;
  plan.Ramp = 300;
  plan.Horizon = 900;
  plan.Limit = now + 1000;
  const TForecastResult r = RunForecast(start, plan);
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_DOUBLE_EQ(r.Limit, now + 1000);
  const auto at = [&](double t) {
    return std::find_if(r.Samples.begin(), r.Samples.end(),
                        [&](const TForecastSample& s) { return s.Time >= t; });
  };
  EXPECT_NEAR(at(160)->Speed, 1.0 + 0.4 * 160 / 300, 1e-9);
  EXPECT_DOUBLE_EQ(at(300)->Speed, 1.4);
  EXPECT_GT(r.Samples.back().MetallurgicalMax, now + 1000);
  ASSERT_FALSE(r.Crossings.empty());
  EXPECT_EQ(r.Crossings.front().Quantity, "metallurgical length");
  EXPECT_TRUE(r.Crossings.front().Rising);
  EXPECT_GT(r.Crossings.front().Time, 0);
  EXPECT_LT(r.Crossings.front().Time, 900);
}

TEST_F(ForecastModel, SpeedAdviceIsTheHighestSpeedKeepingTheLengthInsideTheLimit) {
  CastToSteadyState(1.0, 2.5);
  const double limit = LiveMetallurgical() - 1500;
  const TForecastStart start = TakeLiveStart(*InitData);
  TForecastPlan plan;
  plan.Horizon = 1.5 * MachineEnd() / 1000.0 / (0.8 / 60.0);
  plan.Limit = limit;
  const TSpeedAdvice a = AdviseSpeed(start, plan, 0.5, 1.5);
  ASSERT_TRUE(a.Ok) << a.Error;
  ASSERT_TRUE(a.Found);
  EXPECT_EQ(a.Forecasts, 2 + kAdviceSteps);
  EXPECT_LT(a.Metallurgical, limit);
  EXPECT_GT(a.Speed, 0.5);
  EXPECT_LT(a.Speed, 1.0);
  // A little faster than the advice (one bisection interval) leaves the limit.
  plan.Speed = a.Speed + (1.5 - 0.5) / (1 << kAdviceSteps) + 0.01;
  const TForecastResult faster = RunForecast(start, plan);
  ASSERT_TRUE(faster.Ok);
  EXPECT_GE(faster.Samples.back().MetallurgicalMax, limit);

  // Limits that every speed of the range, or none, keeps.
  plan.Limit = MachineEnd() * 10;
  EXPECT_DOUBLE_EQ(AdviseSpeed(start, plan, 0.5, 1.5).Speed, 1.5);
  plan.Limit = 100;
  const TSpeedAdvice none = AdviseSpeed(start, plan, 0.5, 1.5);
  EXPECT_TRUE(none.Ok);
  EXPECT_FALSE(none.Found);
}

TEST_F(ForecastModel, CancelEndsAtTheNextOutputAndStartsNeedAFieldOfThePlantsMesh) {
  CastToSteadyState(1.0, 0.2);
  const TForecastStart start = TakeLiveStart(*InitData);
  std::atomic<bool> cancel{true};
  TForecastPlan plan;
  plan.Horizon = 3600;
  const TForecastResult r = RunForecast(start, plan, &cancel);
  EXPECT_TRUE(r.Cancelled);
  EXPECT_FALSE(r.Ok);
  EXPECT_LE(r.Samples.size(), 3u);  // the start, the first output, the one that stops

  TForecastStart wrong = start;
  wrong.nz = kNz + 1;
  const TForecastResult refused = RunForecast(wrong, plan);
  EXPECT_FALSE(refused.Ok);
  EXPECT_NE(refused.Error.find("mesh"), std::string::npos) << refused.Error;

  plan.Speed = 11;
  EXPECT_NE(RunForecast(start, plan).Error.find("speed"), std::string::npos);
}

TEST(ForecastPlan, ChecksEveryInput) {
  struct Case {
    const char* what;
    void (*change)(TForecastPlan&);
  };
  const Case bad[] = {
      {"horizon 0", [](TForecastPlan& p) { p.Horizon = 0; }},
      {"horizon NaN", [](TForecastPlan& p) { p.Horizon = std::nan(""); }},
      {"speed 0", [](TForecastPlan& p) { p.Speed = 0; }},
      {"ramp beyond the horizon", [](TForecastPlan& p) { p.Ramp = p.Horizon + 1; }},
      {"casting temperature 1700", [](TForecastPlan& p) { p.TCast = 1700; }},
      {"zone loop 0",
       [](TForecastPlan& p) {
         p.ZoneFlows = {{0, 10}};
       }},
      {"negative flow",
       [](TForecastPlan& p) {
         p.ZoneFlows = {{1, -1}};
       }},
      {"limit 0", [](TForecastPlan& p) { p.Limit = 0; }},
      {"step 100 s", [](TForecastPlan& p) { p.Step = 100; }},
      {"three threads", [](TForecastPlan& p) { p.Threads = 3; }},
  };
  EXPECT_EQ(TForecastPlan{}.Check(), "");
  for (const Case& c : bad) {
    TForecastPlan p;
    c.change(p);
    EXPECT_NE(p.Check(), "") << c.what;
  }
}

TEST(ForecastPlan, CrossingsAreInterpolatedBothWays) {
  std::vector<TForecastSample> samples(4);
  const double ml[] = {900, 1100, 1300, 800};
  const double pool[] = {500, 500, 1000, 1000};
  for (int i = 0; i < 4; ++i) {
    samples[i].Time = 60.0 * i;
    samples[i].MetallurgicalMax = ml[i];
    samples[i].PoolMax = pool[i];
  }
  const auto c = FindCrossings(samples, 1000);
  ASSERT_EQ(c.size(), 3u);
  EXPECT_DOUBLE_EQ(c[0].Time, 30);
  EXPECT_EQ(c[0].Quantity, "metallurgical length");
  EXPECT_TRUE(c[0].Rising);
  EXPECT_DOUBLE_EQ(c[1].Time, 120);  // the pool reaches the limit exactly at a sample
  EXPECT_EQ(c[1].Quantity, "liquid pool");
  EXPECT_DOUBLE_EQ(c[2].Time, 120 + 60 * 300.0 / 500);
  EXPECT_FALSE(c[2].Rising);
}

// The live run computed twice from molten steel, the second time with forecasts (one cancelled,
// one to its end) beside it: every output, file and message of the live run is the same.
TEST(ForecastBesideALiveRun, LeavesItsOutputsFilesAndMessagesAsTheyWere) {
  struct Run {
    std::vector<double> field;
    std::vector<std::string> messages;
    std::string state;
    std::vector<std::string> files;
    int forecasts = 0;
    double end = 0;  ///< simulated time of the live run's last output, s
  };
  auto live = [](bool with_forecasts) {
    test::ScratchDir dir;
    test::MessageRecorder recorder;
    StartCoarseModel(dir.path());
    Run run;
    DMglobal->StopAfter = 3600;
    DMglobal->StartofSimulation();
    TKontiModel* model = InitData->VKontiModel.get();
    while (model->Running()) {
      if (with_forecasts && model->PassesDone() > 0 && run.forecasts < 2) {
        const TForecastStart start = TakeLiveStart(*InitData);
        std::atomic<bool> cancel{run.forecasts == 0};
        TForecastPlan plan;
        plan.Speed = 0.7;
        plan.TCast = 1580;
        plan.Cooling = TForecastCooling::Curve;
        plan.ZoneFlows = {{1, 55}};
        plan.Horizon = 300;
        const TForecastResult r = RunForecast(start, plan, &cancel);
        EXPECT_TRUE(run.forecasts == 0 ? r.Cancelled : r.Ok) << r.Error;
        ++run.forecasts;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    DMglobal->StopofSimulation();
    run.end = model->Snapshot()->ComputeTime;
    run.field = *InitData->VoTemperature->Snapshot()->Temperature;
    // The progress line (M 113) and the solver thread's times (M 131) carry clock times;
    // everything else must be the same.
    // Texts that name the scratch folder name it alike.
    const std::string folder = dir.path().string();
    for (const TMessageEntry& e : recorder.Entries()) {
      std::string text = e.code == 113 || e.code == 131 ? std::string() : e.text;
      for (auto at = text.find(folder); at != std::string::npos; at = text.find(folder))
        text.replace(at, folder.size(), "<dir>");
      // Files named after the heat, whose number is drawn at random, are named alike too.
      static const std::regex heat_in_text(R"(([A-Za-z]+01_|heat )\d+)");
      text = std::regex_replace(text, heat_in_text, "$1<heat>");
      run.messages.push_back(e.kind + std::to_string(e.code) + " " + text);
    }
    run.state = test::ReadText(Setting->DirTmp + "EEET01.BIN");
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
      if (e.is_regular_file() && e.path().extension() != ".log") {
        // The heat's logs and reports are named after the heat, whose number is drawn at random.
        std::string name = fs::relative(e.path(), dir.path()).string();
        static const std::regex heat_file(R"(^(Output/[A-Za-z]+01_)\d+(\.\w+)$)");
        name = std::regex_replace(name, heat_file, "$1<heat>$2");
        run.files.push_back(name);
      }
    std::sort(run.files.begin(), run.files.end());
    DMglobal.reset();
    return run;
  };
  const Run alone = live(false);
  const Run beside = live(true);
  EXPECT_EQ(beside.forecasts, 2);
  EXPECT_EQ(alone.end, 3600);
  EXPECT_EQ(beside.end, 3600);
  EXPECT_TRUE(alone.field == beside.field) << "the live fields differ";
  EXPECT_EQ(alone.messages.size(), beside.messages.size());
  for (size_t i = 0; i < std::min(alone.messages.size(), beside.messages.size()); ++i)
    EXPECT_EQ(alone.messages[i], beside.messages[i]) << "message " << i;
  EXPECT_FALSE(alone.state.empty());
  EXPECT_TRUE(alone.state == beside.state) << "the state files differ";
  EXPECT_EQ(alone.files, beside.files);
}

}  // namespace
}  // namespace tavora
