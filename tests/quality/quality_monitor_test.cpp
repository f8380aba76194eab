// The monitor on a real run of a small mesh: settings and allowed openings from the caster
// workbook, the evaluation after every pass, warnings of the crossed zones, the report of the heat
// at the stop and the two sheets of the result workbook.
#include <gtest/gtest.h>

#include <thread>

#include "app/dm_global.h"
#include "app/init_data.h"
#include "app/setting.h"
#include "caster/heat.h"
#include "platform/workbook.h"
#include "quality/quality_monitor.h"
#include "results/temperature_file.h"
#include "solver/konti_model.h"
#include "test_support.h"

namespace tavora {
namespace {

using test::MessageRecorder;
using test::ScratchDir;

class Monitor : public ::testing::Test {
 protected:
  void SetUp() override {
    // The small caster with three soft-reduction segments (slots 9 to 11, their allowed
    // openings in the segment sheet) and a quality sheet that holds the zones to ±1 K of their
    // targets, so that the zones the run's steel has passed are warned of.
    test::StartModel(dir_.path(), test::DataFile("quality-caster.xlsx").string());
    InitData->TimeOutput = 20;
    DMglobal->Offline = true;
    DMglobal->SolverThreads = 1;
  }
  void TearDown() override { DMglobal.reset(); }

  void RunOutputs(int outputs) {
    test::RunUntilOutputs(outputs);
    result_ = DMglobal->SaveXLSfield();
    DMglobal->StopofSimulation();
  }

  ScratchDir dir_;
  std::filesystem::path result_;
};

TEST_F(Monitor, RunIsJudgedReportedAndSaved) {
  MessageRecorder rec;
  ASSERT_NO_FATAL_FAILURE(RunOutputs(12));
  const auto state = QualityMonitor().State();
  EXPECT_DOUBLE_EQ(state->Settings.ZoneBand, 1);
  EXPECT_DOUBLE_EQ(state->Settings.TotalReduction, 4);
  EXPECT_EQ(state->Heat, InitData->VoHeat->NuHeat);
  ASSERT_EQ(state->Profile.Centre.size(), static_cast<std::size_t>(InitData->VoTemperature->nz));
  ASSERT_EQ(state->Plan.Segments.size(), 14u);
  EXPECT_TRUE(state->Plan.AnyCanReduce);
  EXPECT_EQ(rec.Count(655), 0);
  // The allowed openings the segment list leaves out, from the workbook's segment sheet.
  {
    std::lock_guard lock(InitData->ModelLock);
    const TQualityInputs in = QualityMonitor().Inputs(*InitData);
    EXPECT_DOUBLE_EQ(in.Segments[9].StartMin, 195);
    EXPECT_DOUBLE_EQ(in.Segments[9].StartMax, 201);
    EXPECT_DOUBLE_EQ(in.Segments[9].EndMin, 194);
    EXPECT_DOUBLE_EQ(in.Segments[9].EndMax, 200);
    EXPECT_DOUBLE_EQ(in.Segments[8].EndMax, 0);
  }
  // 240 s at 1 m/min: the first zones' surfaces judged, and far from their targets ± 1 K.
  EXPECT_GE(rec.Count(650) + rec.Count(651), 1);
  EXPECT_FALSE(QualityMonitor().History().empty());

  // The heat's report at the stop, beside its channel log.
  const auto report = QualityMonitor().LastReport();
  ASSERT_FALSE(report.empty());
  EXPECT_TRUE(rec.Has(658, "M"));
  const Workbook heat = Workbook::Open(report);
  const int log = heat.FindSheet("QUALITY_LOG");
  ASSERT_GE(log, 0);
  EXPECT_GE(heat.At(log).LastRow(), 12);
  ASSERT_GE(heat.FindSheet("QUALITY"), 0);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(report).replace_extension(".html")));

  // The result workbook carries the state's quality.
  ASSERT_FALSE(result_.empty());
  const Workbook result = Workbook::Open(result_);
  const int sr = result.FindSheet("SOFT_REDUCTION");
  ASSERT_GE(sr, 0);
  EXPECT_EQ(result.At(sr).AsText(7, 0), "NOTE");
  EXPECT_EQ(result.At(sr).AsText(0, 4 + 9), "Seg.8");
  EXPECT_EQ(result.At(sr).AsInt(5, 4 + 9).value_or(0), 1);
  EXPECT_GE(result.FindSheet("QUALITY"), 0);
}

}  // namespace
}  // namespace tavora
