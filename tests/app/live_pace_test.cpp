// A live run's pace through the run control on the built-in plant with a coarse mesh: the pace it
// starts with, a catch-up from molten steel that ends at the steady state of a long study and
// then follows the clock, and a forecast from the real-time field whose first row is the live one.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "app/dm_global.h"
#include "app/init_data.h"
#include "app/run_pace.h"
#include "app/setting.h"
#include "caster/caster.h"
#include "caster/heat.h"
#include "cooling/mould.h"
#include "forecast/forecast.h"
#include "results/field_measures.h"
#include "results/field_files.h"
#include "results/temperature_file.h"
#include "solver/konti_model.h"
#include "test_support.h"

namespace tavora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(StartingPace, CatchUpIsNeedlessOnlyFromAFreshState) {
  const struct {
    TPace setting;
    bool continues;
    double age, passage;
    TPace expected;
  } cases[] = {
      {TPace::CatchUp, false, -1, 1200, TPace::CatchUp},  // molten steel
      {TPace::CatchUp, true, 300, 1200, TPace::RealTime},  // saved minutes ago
      {TPace::CatchUp, true, 5000, 1200, TPace::CatchUp},  // the strand has moved on since
      {TPace::RealTime, false, -1, 1200, TPace::RealTime},  // as set, also from molten steel
      {TPace::Fast, true, 10, 1200, TPace::Fast},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(PaceName(c.setting)) + (c.continues ? " continued" : " molten") +
                 " age " + std::to_string(c.age));
    EXPECT_EQ(StartingPace(c.setting, c.continues, c.age, c.passage), c.expected);
  }
}

class LivePace : public ::testing::Test {
 protected:
  void SetUp() override {
    test::StartModel(dir_.path());
    test::UseCoarseMesh(6, 7, 200);
    InitData->TimeOutput = 10;
    DMglobal->SolverThreads = 1;
    InitData->VoHeat->CastSpeed = 1.0;
  }
  void TearDown() override { DMglobal.reset(); }

  static double MachineEnd() { return InitData->VoCaster->Length() - InitData->VoMould->Level(); }
  static double Passage() { return PassageTime(MachineEnd() / 1000.0, 1.0); }
  static std::shared_ptr<const TFieldSnapshot> Field() { return InitData->VoTemperature->Snapshot(); }

  /// The steady state as a long study computes it: three passages as fast as possible.
  static double StudyMetallurgicalLength() {
    fs::remove(EnthalpyStateFileName(InitData.get()));
    DMglobal->PaceFromSettings = false;
    DMglobal->Offline = true;
    DMglobal->StopAfter = 3 * Passage();
    DMglobal->StartofSimulation();
    EXPECT_TRUE(DMglobal->StartYes());
    InitData->VKontiModel->WaitEnded(600s);
    DMglobal->StopofSimulation();
    DMglobal->StopAfter = 0;
    DMglobal->Offline = false;
    return Field()->MetallurgicalLengthMax;
  }

  test::ScratchDir dir_;
};

TEST_F(LivePace, CatchUpFromMoltenSteelEndsAtTheSteadyStateThenFollowsTheClock) {
  const double study = StudyMetallurgicalLength();
  fs::remove(EnthalpyStateFileName(InitData.get()));
  test::MessageRecorder rec;
  DMglobal->PaceFromSettings = true;
  Setting->Pace = TPace::CatchUp;
  Setting->CatchUpTime = 0;
  DMglobal->StartofSimulation();
  ASSERT_TRUE(DMglobal->StartYes());
  TKontiModel& model = *InitData->VKontiModel;
  const auto deadline = std::chrono::steady_clock::now() + 300s;
  while (model.Pacer.State() != TPaceState::RealTime && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  ASSERT_EQ(model.Pacer.State(), TPaceState::RealTime);
  const auto switched = std::chrono::steady_clock::now();

  // It ended on the lengths, not on the passages allowed, after at least one passage.
  ASSERT_TRUE(rec.Has(134, "M"));
  bool steady = false;
  for (const auto& m : rec.Entries())
    if (m.code == 134) steady = m.text.find("steady state reached") != std::string::npos;
  EXPECT_TRUE(steady);
  const double slice = Field()->dz;
  const double simulated = model.Snapshot()->ComputeTime;
  EXPECT_GE(simulated, Passage());
  EXPECT_LT(simulated, kCatchUpPassages * Passage());
  EXPECT_NEAR(Field()->MetallurgicalLengthMax, study, 2 * slice);

  // From now on one output per output interval of the clock.
  const int output = model.Snapshot()->Output;
  while (model.Snapshot()->Output < output + 2) std::this_thread::sleep_for(20ms);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - switched).count();
  EXPECT_GT(wall, 10.0);
  EXPECT_LT(wall, 20.0 + 1.0);

  // A forecast taken now starts from the live field: its first row is what the live run shows.
  std::this_thread::sleep_for(2s);  // the output's pass has ended; the next is 8 s away
  const auto live = Field();
  const TForecastStart start = TakeLiveStart(*InitData);
  ASSERT_EQ(live, Field());
  TForecastPlan plan;
  plan.Horizon = 60;
  const TForecastResult r = RunForecast(start, plan);
  ASSERT_TRUE(r.Ok) << r.Error;
  const TFieldMeasures now = MeasureField(*live, r.Points);
  const TForecastSample& first = r.Samples.front();
  EXPECT_EQ(first.Time, 0);
  EXPECT_DOUBLE_EQ(first.MetallurgicalMax, now.MetallurgicalMax);
  EXPECT_DOUBLE_EQ(first.MetallurgicalCenter, now.MetallurgicalCenter);
  EXPECT_DOUBLE_EQ(first.PoolMax, now.PoolMax);
  EXPECT_DOUBLE_EQ(first.ShellSR, now.ShellSR);
  EXPECT_DOUBLE_EQ(first.UnBending, now.UnBending);
  DMglobal->StopofSimulation();
}

TEST_F(LivePace, AFreshStateStartsInRealTimeAndAStudyStaysFast) {
  StudyMetallurgicalLength();  // leaves a state file written moments ago
  ASSERT_TRUE(fs::exists(EnthalpyStateFileName(InitData.get())));
  test::MessageRecorder rec;
  DMglobal->PaceFromSettings = true;
  Setting->Pace = TPace::CatchUp;
  DMglobal->StartofSimulation();
  ASSERT_TRUE(DMglobal->StartYes());
  EXPECT_EQ(InitData->VKontiModel->Pacer.Requested(), TPace::RealTime);
  EXPECT_TRUE(rec.Has(135, "M"));

  // A change of the settings' pace reaches the running loop.
  Setting->Pace = TPace::Fast;
  DMglobal->ApplyPace();
  EXPECT_EQ(InitData->VKontiModel->Pacer.Requested(), TPace::Fast);
  DMglobal->StopofSimulation();

  // Without the settings' pace (a study) the run computes as fast as possible whatever they say.
  DMglobal->PaceFromSettings = false;
  Setting->Pace = TPace::RealTime;
  DMglobal->StartofSimulation();
  EXPECT_EQ(InitData->VKontiModel->Pacer.Requested(), TPace::Fast);
  DMglobal->StopofSimulation();
}

}  // namespace
}  // namespace tavora
