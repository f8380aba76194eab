// A plant file reproduces the plant: the copy of the built-in plant, read at start-up, computes
// the same field bit for bit; an off-line study of a heat that does not cast is refused.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "app/dm_global.h"
#include "app/init_data.h"
#include "app/offline_study.h"
#include "app/setting.h"
#include "caster/heat.h"
#include "caster/input_data.h"
#include "platform/workbook.h"
#include "results/temperature_file.h"
#include "solver/konti_model.h"
#include "solver/slab.h"
#include "test_support.h"

namespace tavora {
namespace {

namespace fs = std::filesystem;

class PlantFile : public ::testing::Test {
 protected:
  void TearDown() override { DMglobal.reset(); }

  /// Starts the program's model on `caster` (empty: the built-in plant) in the scratch folder.
  void StartUp(const std::string& caster) {
    test::StartModel(dir_.path(), caster);
    // Each run starts from molten steel, not from the state an earlier run saved.
    fs::remove(fs::path(Setting->DirTmp) / "EEET01.BIN");
    DMglobal->Offline = true;
    DMglobal->SolverThreads = 1;
  }

  /// Runs `outputs` auxiliary passes and returns the store as that pass left it. (The run goes
  /// on for a few steps until the solver sees the stop; the field it stores then depends on the
  /// threads' timing, the one of a given pass does not.)
  std::shared_ptr<const TFieldSnapshot> RunField(int outputs) {
    std::shared_ptr<const TFieldSnapshot> kept;
    DMglobal->AfterPass = [outputs, &kept](TKontiModel&, const TKontiSnapshot& out) {
      if (out.Output != outputs) return;
      kept = InitData->VoTemperature->Snapshot();
      StopFlag = true;
    };
    DMglobal->StartofSimulation();
    EXPECT_TRUE(DMglobal->StartYes());
    TKontiModel* model = InitData->VKontiModel.get();
    if (!model) return nullptr;
    for (int i = 0; i < 600 && model->Running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(model->Running()) << "the run did not stop";
    DMglobal->StopofSimulation();
    return kept;
  }

  test::ScratchDir dir_;
};

TEST_F(PlantFile, CopyOfTheBuiltinPlantComputesTheSameFieldWithoutWarnings) {
  const fs::path copy = dir_ / "plant.xlsx";
  std::shared_ptr<const TFieldSnapshot> builtin;
  {
    test::MessageRecorder messages;
    StartUp("");
    ASSERT_FALSE(InputData->InitXLSXYes());  // no workbook: the built-in plant
    // A small mesh and a long output interval keep the run short; the copy carries both.
    test::UseCoarseMesh(6, 5, 200);
    InitData->TimeOutput = 20;
    TInputData(InitData.get()).BuildWorkbook().Save(copy);
    builtin = RunField(3);
    // The plant lies on its own machine: nothing is placed off the mesh or the store.
    for (int code : {423, 873, 874, 875, 876}) EXPECT_FALSE(messages.Has(code)) << code;
  }
  ASSERT_TRUE(builtin && builtin->HasField());
  DMglobal.reset();

  StartUp(copy.string());
  ASSERT_TRUE(InputData->InitXLSXYes());
  EXPECT_EQ(InitData->VoSlab->nz, 200);
  EXPECT_DOUBLE_EQ(InitData->TimeOutput, 20);
  const auto from_copy = RunField(3);
  ASSERT_TRUE(from_copy && from_copy->HasField());
  const std::vector<double>& a = *builtin->Temperature;
  const std::vector<double>& b = *from_copy->Temperature;
  ASSERT_EQ(a.size(), b.size());
  std::size_t differing = 0;
  for (std::size_t n = 0; n < a.size(); ++n) differing += a[n] != b[n];
  EXPECT_EQ(differing, 0u) << "of " << a.size() << " nodes";
  // What the summary reports, from the analysis of the same pass.
  EXPECT_EQ(builtin->LiquidPoolLengthMax, from_copy->LiquidPoolLengthMax);
  EXPECT_EQ(builtin->MetallurgicalLengthMax, from_copy->MetallurgicalLengthMax);
  EXPECT_EQ(builtin->SurfaceTemperatureUnBending, from_copy->SurfaceTemperatureUnBending);
  EXPECT_EQ(builtin->SurfaceTemperatureEndCage, from_copy->SurfaceTemperatureEndCage);
}

// The summary without its timing line and the names of the files written.
std::string SummaryBody(const std::string& out) {
  std::string body = out.substr(out.find('\n') + 1);
  return body.substr(0, body.find("Files written:"));
}

TEST_F(PlantFile, StudyOfTheBuiltinPlantAndOfItsCopySayTheSame) {
  const fs::path copy = dir_ / "plant.xlsx";
  TStudyOptions options;
  options.time = 120;
  options.progress = false;
  std::ostringstream builtin, err;
  StartUp("");
  test::UseCoarseMesh(6, 5, 200);
  InitData->TimeOutput = 20;
  TInputData(InitData.get()).BuildWorkbook().Save(copy);
  ASSERT_EQ(RunOfflineStudy(options, builtin, err), 0) << err.str();
  DMglobal.reset();

  StartUp(copy.string());
  options.caster = copy.string();
  std::ostringstream from_copy;
  ASSERT_EQ(RunOfflineStudy(options, from_copy, err), 0) << err.str();
  EXPECT_EQ(SummaryBody(builtin.str()), SummaryBody(from_copy.str()));
  // Two minutes after a start from molten steel the pool still fills the machine, and the
  // points of the caster lie on its strand.
  const std::string body = SummaryBody(builtin.str());
  EXPECT_NE(body.find("metallurgical length           beyond the machine end (> 25900 mm)"),
            std::string::npos)
      << body;
  EXPECT_EQ(body.find("outside the machine"), std::string::npos) << body;
}

TEST_F(PlantFile, StudyOfAHeatThatDoesNotCastIsRefused) {
  StartUp("");
  for (int mode : {0, 11}) {
    SCOPED_TRACE("operation mode " + std::to_string(mode));
    test::MessageRecorder messages;
    InitData->VoHeat->OperationMode = mode;
    std::ostringstream out, err;
    EXPECT_EQ(RunOfflineStudy(TStudyOptions{}, out, err), 1);
    EXPECT_NE(err.str().find("no casting"), std::string::npos) << err.str();
    EXPECT_TRUE(messages.Has(461, "E"));
    EXPECT_FALSE(DMglobal->StartYes());
  }
}

}  // namespace
}  // namespace tavora
