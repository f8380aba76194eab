// The cooling modes on the real solver and a coarse mesh of the built-in plant: the plant mode
// leaves a run as it was, the loops keep their set-points' size, rate and limits, never wind up,
// and fall back to the curves when the outputs stop.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <algorithm>
#include <functional>
#include <thread>

#include "app/dm_global.h"
#include "app/init_data.h"
#include "app/setting.h"
#include "caster/heat.h"
#include "control/cooling_control.h"
#include "control/curve_flow.h"
#include "control/zone_loop.h"
#include "cooling/cooling_zone.h"
#include "cooling/secondary_cooling.h"
#include "results/temperature_file.h"
#include "solver/konti_model.h"
#include "test_support.h"

namespace tavora {
namespace {

using test::MessageRecorder;
using test::ScratchDir;

class ControlRun : public ::testing::Test {
 protected:
  void SetUp() override {
    test::StartModel(dir_.path());
    // 6 × 5 nodes across, 150 slices along the machine, an output every 20 s.
    test::UseCoarseMesh(6, 5, 150);
    InitData->TimeOutput = 20;
    DMglobal->Offline = true;
    DMglobal->SolverThreads = 1;
  }
  void TearDown() override { DMglobal.reset(); }

  TCoolingControl& Control() { return *InitData->VoCoolingControl; }
  TSecondaryCooling& Cooling() { return *InitData->VoSecondaryCooling; }

  // Runs `seconds` of simulated time in `mode` from molten steel; `each` runs at the end of
  // every auxiliary pass, under the model lock. `stop` false leaves the run's end to the caller.
  void Run(TCoolingMode mode, double seconds,
           std::function<void(const TKontiSnapshot&)> each = {}, bool stop = true) {
    DMglobal->EraseTmpData();
    Setting->CoolingMode = std::string(CoolingModeName(mode));
    DMglobal->StopAfter = seconds;
    DMglobal->AfterPass = [each](TKontiModel&, const TKontiSnapshot& out) {
      if (each) each(out);
    };
    DMglobal->StartofSimulation();
    ASSERT_TRUE(DMglobal->StartYes());
    TKontiModel* model = InitData->VKontiModel.get();
    ASSERT_TRUE(model->WaitEnded(std::chrono::seconds(300))) << "the run did not end";
    if (stop) DMglobal->StopofSimulation();
  }

  ScratchDir dir_;
};

TEST_F(ControlRun, PlantModeLeavesTheRunAsWithoutTheControl) {
  ASSERT_NO_FATAL_FAILURE(Run(TCoolingMode::Plant, 600));
  const auto with = InitData->VoTemperature->Snapshot();
  std::vector<double> flows;
  for (int j = 0; j < Cooling().NCircle(); ++j) flows.push_back(Cooling().GetZone(j)->Flow());
  EXPECT_EQ(Control().Status()->Mode, "plant");
  EXPECT_EQ(Control().Status()->Output, 30);

  InitData->VoCoolingControl.reset();
  ASSERT_NO_FATAL_FAILURE(Run(TCoolingMode::Plant, 600));
  const auto without = InitData->VoTemperature->Snapshot();
  ASSERT_TRUE(with->HasField() && without->HasField());
  EXPECT_TRUE(*with->Temperature == *without->Temperature);  // bit for bit
  for (int j = 0; j < Cooling().NCircle(); ++j) EXPECT_EQ(Cooling().GetZone(j)->Flow(), flows[j]);
}

TEST_F(ControlRun, CurveModeFollowsASpeedStepWithinTheSizeAndRateLimits) {
  Control().Parameters.MaxRate = 0.15;  // share of the range per minute: 5 % per output
  ASSERT_NO_FATAL_FAILURE(Run(TCoolingMode::Curve, 1600, [](const TKontiSnapshot& out) {
    if (out.ComputeTime >= 600) InitData->VoHeat->CastSpeed = 1.4;
  }));
  const auto history = Control().History();
  ASSERT_GT(history.size(), 60u);
  bool slowed = false;
  for (int j = 0; j < Cooling().NCircle(); ++j) {
    const TFlowLimits lim = ZoneFlowLimits(*Cooling().GetZone(j));
    const double largest = std::min(0.1, 0.15 * 20 / 60) * lim.Range();
    for (std::size_t i = 1; i < history.size(); ++i) {
      const double change = std::abs(history[i].SetPoint[j] - history[i - 1].SetPoint[j]);
      EXPECT_LE(change, largest * (1 + 1e-9)) << "zone " << j + 1 << " at " << history[i].Time;
      slowed |= change >= largest * (1 - 1e-9);
      EXPECT_GE(history[i].SetPoint[j], lim.Low);
      EXPECT_LE(history[i].SetPoint[j], lim.High);
    }
  }
  EXPECT_TRUE(slowed) << "the step never needed the rate limit";
  // 1000 s after the step the set-points have reached the curves at the new speed.
  for (const auto& z : Control().Status()->Zones) {
    EXPECT_NEAR(z.SetPoint, z.Curve, 1e-6) << "zone " << z.Zone;
    EXPECT_EQ(z.Flow, z.SetPoint);
  }
  const double v = 1.4;
  TCoolingZone& first = *Cooling().GetZone(0);
  EXPECT_NEAR(first.Flow(), CurveFlowAt(first, v, 0.25).Flow, 0.05 * first.Flow());
}

TEST_F(ControlRun, TargetLoopLeavesItsLimitAtOnceWhenTheTargetComesBack) {
  // Zone 2's target far below what its water can reach: its flow goes to the upper limit and
  // stays there, said once. Then a target above its surface: the flow leaves the limit at the
  // next output by the largest change, which a wound-up integral would not allow.
  MessageRecorder messages;
  Control().Parameters.Zones.resize(2);
  Control().Parameters.Zones[1].Ttarget = 400;
  double high = 0, released = 0, at_change = 0;
  ASSERT_NO_FATAL_FAILURE(Run(TCoolingMode::Target, 1600, [&](const TKontiSnapshot& out) {
    TCoolingZone& z = *InitData->VoSecondaryCooling->GetZone(1);
    if (out.ComputeTime >= 1200 && at_change == 0) {
      high = ZoneFlowLimits(z).High;
      at_change = z.Flow();
      Control().Parameters.Zones[1].Ttarget = 1400;
    } else if (at_change > 0 && released == 0 && out.ComputeTime >= 1240) {
      released = z.Flow();
    }
  }));
  EXPECT_DOUBLE_EQ(at_change, high);
  EXPECT_LT(released, high - 0.05 * (high - ZoneFlowLimits(*Cooling().GetZone(1)).Low));
  int said = 0;
  for (const auto& m : messages.Entries())
    said += m.code == 621 && m.text.find("zone 2: set-point held at its upper") != std::string::npos;
  EXPECT_EQ(said, 1);
}

TEST_F(ControlRun, SetPointsFallBackToTheCurvesWhenThePassFails) {
  MessageRecorder messages;
  ASSERT_NO_FATAL_FAILURE(Run(
      TCoolingMode::Target, 1200,
      [](const TKontiSnapshot& out) {
        if (out.Output == 20) throw std::runtime_error("a pass that fails");
      },
      false));
  EXPECT_TRUE(InitData->VKontiModel->Failed());
  EXPECT_FALSE(Control().Status()->FallBack);
  // The watch finds no output for longer than its deadline.
  Control().Watch(std::chrono::steady_clock::now() + std::chrono::hours(1));
  const auto status = Control().Status();
  EXPECT_TRUE(status->FallBack);
  const double v = InitData->VoHeat->CastSpeed;
  for (int j = 0; j < Cooling().NCircle(); ++j) {
    TCoolingZone& z = *Cooling().GetZone(j);
    const TFlowLimits lim = ZoneFlowLimits(z);
    EXPECT_DOUBLE_EQ(z.Flow(), std::clamp(CurveFlowAt(z, v, 0.25).Flow, lim.Low, lim.High));
    EXPECT_EQ(status->Zones[static_cast<std::size_t>(j)].SetPoint, z.Flow());
  }
  DMglobal->StopofSimulation();  // the failed run's end does not say it again
  EXPECT_EQ(messages.Count(625), 1);
}

}  // namespace
}  // namespace tavora
