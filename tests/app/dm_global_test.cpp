/*
 * Tests the run control created at start-up in a scratch folder: the model container and its three
 * scheduled events, the refusals and the erasing of the temporary state while idle, and the
 * dictionary kept when the run control shuts down.
 */
#include "app/dm_global.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/init_data.h"
#include "app/setting.h"
#include "test_support.h"

namespace tavora {
namespace {

using test::MessageRecorder;
using test::ScratchDir;

// The application's start-up in a scratch folder: settings, then the run control.
class RunControl : public ::testing::Test {
 protected:
  void SetUp() override { test::StartModel(dir_.path()); }
  // Resetting DMglobal ends the run control, so each test starts fresh.
  void TearDown() override { DMglobal.reset(); }
  ScratchDir dir_;
};

TEST_F(RunControl, StartUpCreatesContainerAndSchedules) {
  ASSERT_NE(InitData, nullptr);
  EXPECT_NE(InitData->VoSteel, nullptr);
  const TScheduler& events = DMglobal->EventList();
  // Three events, output third, only the first running, and no simulation started.
  ASSERT_EQ(events.Count(), 3);
  EXPECT_EQ(events.IndexOf("ScheduleOutput"), 2);
  EXPECT_TRUE(events.Running(0));
  EXPECT_FALSE(events.Running(1));
  EXPECT_FALSE(DMglobal->StartYes());
}

TEST_F(RunControl, IdleRefusalsAndErase) {
  MessageRecorder rec;
  DMglobal->SaveXLSfield();
  // Saving the field while idle reports error 514.
  EXPECT_TRUE(rec.Has(514, "E"));
  const int before = static_cast<int>(rec.Entries().size());
  DMglobal->EraseTmpData();  // no state file: nothing happens, nothing is reported
  EXPECT_EQ(static_cast<int>(rec.Entries().size()), before);
  const std::string state = Setting->DirTmp + "EEET01.BIN";
  std::ofstream(state) << "state";
  DMglobal->EraseTmpData();
  EXPECT_FALSE(std::filesystem::exists(state));
}

TEST_F(RunControl, ShutDownWritesSettingsWorkbook) {
  Setting->Translate("A text seen during the run");
  const std::string config = Setting->lXLSConfigName;
  // Shut-down clears the global InitData and Setting; a new ToSetting on the same folder must find
  // the text translated during the run.
  DMglobal.reset();
  EXPECT_EQ(InitData, nullptr);
  EXPECT_EQ(Setting, nullptr);
  ToSetting again;
  again.WorkingDirectory = dir_.path().string();
  again.GetFileAndDirectory();
  EXPECT_EQ(again.Dictionary().count("A text seen during the run"), 1u);
}

}  // namespace
}  // namespace tavora
