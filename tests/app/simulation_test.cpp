// The whole chain on a small mesh: start-up on the built-in plant, a simulation with a few
// outputs, the stop, and the files a run leaves behind, read back.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "app/dm_global.h"
#include "app/init_data.h"
#include "app/offline_study.h"
#include "app/setting.h"
#include "caster/caster.h"
#include "caster/heat.h"
#include "material/steel.h"
#include "platform/workbook.h"
#include "results/field_files.h"
#include "results/temperature_file.h"
#include "results/virtual_values.h"
#include "solver/konti_model.h"
#include "solver/slab.h"
#include "test_support.h"

namespace tavora {
namespace {

using test::MessageRecorder;
using test::ScratchDir;

class Simulation : public ::testing::Test {
 protected:
  void SetUp() override {
    test::StartModel(dir_.path());  // no caster workbook: the built-in plant
    // A coarse mesh keeps the run short: 6 x 5 nodes across, 200 slices along the machine.
    test::UseCoarseMesh(6, 5, 200);
    InitData->TimeOutput = 20;
    DMglobal->Offline = true;
    DMglobal->SolverThreads = 1;
  }
  void TearDown() override { DMglobal.reset(); }

  // Runs until `outputs` auxiliary passes have ended, then stops.
  void RunOutputs(int outputs) {
    test::RunUntilOutputs(outputs);
    result_ = DMglobal->SaveXLSfield();  // still counted as running until the stop
    DMglobal->StopofSimulation();
  }

  ScratchDir dir_;
  std::filesystem::path result_;
};

TEST_F(Simulation, BuiltInPlantRunsAndLeavesItsFiles) {
  EXPECT_EQ(InitData->VoCaster->Name, "Varnholm");
  ASSERT_NO_FATAL_FAILURE(RunOutputs(4));
  const TTemperatureFile& store = *InitData->VoTemperature;
  EXPECT_GE(store.NumberCalculation, 4);
  const auto field = store.Snapshot();
  ASSERT_TRUE(field->HasField());
  // Molten steel enters at the meniscus; the strand is colder below it.
  EXPECT_GT(field->T(0, field->nh / 2, 1), 1450.0);

  // The result workbook, saved while the run was on, read back.
  ASSERT_FALSE(result_.empty());
  const Workbook result = Workbook::Open(result_);
  EXPECT_GE(result.FindSheet("HEAT", true), 0);

  // The channel log of the heat: a heading row and one row per output.
  std::filesystem::path log;
  for (const auto& e : std::filesystem::directory_iterator(Setting->DirOutput))
    if (e.path().filename().string().starts_with("Heat01_")) log = e.path();
  ASSERT_FALSE(log.empty()) << "no channel log in " << Setting->DirOutput;
  const Workbook channels = Workbook::Open(log);
  ASSERT_GE(channels.SheetCount(), 1);
  EXPECT_GE(channels.At(0).LastRow(), 4);
  EXPECT_EQ(channels.At(0).AsText(0, 0).empty(), false);

  // The enthalpy state for the next run and the six boundary files.
  EXPECT_TRUE(std::filesystem::exists(Setting->DirTmp + "EEET01.BIN") ||
              store.NumberCalculation < 5);
  for (const char* name : {"High01.DAT", "LowQ01.DAT", "SideQ01.DAT"})
    EXPECT_TRUE(std::filesystem::exists(LogDirectory + name)) << name;
}

TEST_F(Simulation, StopThenStartAgainMakesANewSolverAndRefusesArchiveWhileRunning) {
  MessageRecorder rec;
  ASSERT_NO_FATAL_FAILURE(RunOutputs(2));
  DMglobal->AfterPass = [](TKontiModel&, const TKontiSnapshot&) {};
  DMglobal->StartofSimulation();  // a new solver: the one of the first run has ended
  ASSERT_NE(InitData->VKontiModel, nullptr);
  EXPECT_TRUE(InitData->VKontiModel->Running());
  EXPECT_EQ(InitData->VKontiModel->PassesDone(), 0);
  DMglobal->ReadFieldFromArchiv();
  EXPECT_TRUE(rec.Has(55, "E"));
  DMglobal->StopofSimulation();
  EXPECT_FALSE(InitData->VKontiModel->Running());
}

// A start that cannot be done says why and leaves the run control idle.
TEST_F(Simulation, RefusedStartsLeaveStartYesFalse) {
  struct Case {
    const char* name;
    std::function<void()> spoil;
    int code;
  };
  const Case cases[] = {
      {"mesh beyond the memory",
       [] {
         TSlab& slab = *InitData->VoSlab;
         slab.nw = slab.nh = 20000, slab.nz = 1000;
       },
       144},
      {"output folder that cannot be written",
       [this] {
         std::ofstream(dir_ / "blocker") << "x";
         Setting->DirOutput = (dir_ / "blocker" / "out").string() + "/";
       },
       153},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();  // a fresh model for each case
    SetUp();
    MessageRecorder rec;
    c.spoil();
    DMglobal->StartofSimulation();
    EXPECT_FALSE(DMglobal->StartYes());
    EXPECT_EQ(InitData->VKontiModel, nullptr);
    EXPECT_TRUE(rec.Has(c.code, "E"));
  }
}

TEST_F(Simulation, CastingTemperatureBelowLiquidusIsRaisedAndSaid) {
  MessageRecorder rec;
  const double liquidus = InitData->VoSteel->GetTlikvidus();
  InitData->VoHeat->TCast = liquidus - 50;
  ASSERT_NO_FATAL_FAILURE(RunOutputs(1));
  EXPECT_TRUE(rec.Has(145, "W"));
  EXPECT_DOUBLE_EQ(InitData->VoHeat->TCast, liquidus + 30);
}

// "Erase data" removes the very file the solver reads, also without a temporary folder set.
TEST_F(Simulation, EraseRemovesTheStateFileTheSolverReads) {
  Setting->DirTmp.clear();
  TempDirectory = (dir_ / "t").string() + "/";
  const std::filesystem::path state = EnthalpyStateFileName(InitData.get());
  std::filesystem::create_directories(state.parent_path());
  std::ofstream(state) << "x";
  DMglobal->EraseTmpData();
  EXPECT_FALSE(std::filesystem::exists(state));
}

}  // namespace
}  // namespace tavora

namespace tavora {
namespace {

TEST(OfflineStudy, RefusesAnUnreadableCasterWorkbookAndBadOptions) {
  test::ScratchDir dir;
  const std::string bad = (dir / "broken.xlsx").string();
  std::ofstream(bad) << "not a workbook";
  test::StartModel(dir.path(), bad);
  std::ostringstream out, err;
  TStudyOptions options;
  options.caster = bad;
  EXPECT_EQ(RunOfflineStudy(options, out, err), 1);
  EXPECT_NE(err.str().find("broken.xlsx"), std::string::npos) << err.str();

  const struct {
    std::optional<double> speed, tcast;
  } cases[] = {{-1.0, std::nullopt},
               {0.0, std::nullopt},
               {10.5, std::nullopt},
               {std::nullopt, 200.0},
               {std::nullopt, 1650.0}};
  for (const auto& c : cases) {
    TStudyOptions o;
    o.speed = c.speed;
    o.tcast = c.tcast;
    std::ostringstream o_out, o_err;
    EXPECT_EQ(RunOfflineStudy(o, o_out, o_err), 2);
    EXPECT_FALSE(o_err.str().empty());
  }
  EXPECT_FALSE(DMglobal->StartYes());
  DMglobal.reset();
}

}  // namespace
}  // namespace tavora
