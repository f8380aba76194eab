// `tavora forecast` as a user runs it: after a study, from the strand's state file or a named
// one, with its table on the terminal and its workbook in the output folder; and refused with a
// clear word when there is nothing usable to start from.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/workbook.h"
#include "program_support.h"
#include "test_support.h"

namespace tavora {
namespace {

namespace fs = std::filesystem;

// Reads out.txt in the scratch folder, where these cases look for the program's terminal text.
std::string Output(const test::ScratchDir& dir) { return test::ReadText(dir / "out.txt"); }

class ForecastCommand : public ::testing::Test {
 protected:
  // Runs a single 120-second study for the whole suite, in a shared scratch folder with the caster
  // workbook copied in. Each forecast then has that study to start from, and a failed study stops
  // the suite with its output shown.
  static void SetUpTestSuite() {
    dir_ = new test::ScratchDir;
    fs::copy_file(test::DataFile("small-caster.xlsx"), *dir_ / "small-caster.xlsx");
    ASSERT_EQ(
        test::RunProgram(dir_->path(), {"run", "--time", "120", "--caster", "small-caster.xlsx"}),
        0)
        << Output(*dir_);
  }
  // Removes the shared folder after the last case.
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  // Puts the forecast command and the caster file in front of the given options and returns the
  // program's exit status.
  static int Forecast(std::vector<std::string> args) {
    args.insert(args.begin(), {"forecast", "--caster", "small-caster.xlsx"});
    return test::RunProgram(dir_->path(), args);
  }
  // Lists the Forecast- workbooks in Output. Cases compare counts or membership rather than
  // positions, because directory order is not fixed.
  static std::vector<fs::path> Workbooks() {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(*dir_ / "Output"))
      if (e.path().filename().string().starts_with("Forecast-")) found.push_back(e.path());
    return found;
  }
  // Shared by the static helpers; it is null outside the suite.
  static test::ScratchDir* dir_;
};
test::ScratchDir* ForecastCommand::dir_ = nullptr;

TEST_F(ForecastCommand, PrintsTheTableAndWritesAWorkbookEachTime) {
  ASSERT_EQ(Forecast({"--speed", "0.8", "--tcast", "1570", "--horizon", "300", "--advice"}), 0)
      << Output(*dir_);
  const std::string out = Output(*dir_);
  EXPECT_NE(out.find("Forecast of 5:00 from now"), std::string::npos) << out;
  EXPECT_NE(out.find("-> 0.80 m/min (step)"), std::string::npos) << out;
  EXPECT_NE(out.find("casting temperature 1570.0"), std::string::npos) << out;
  EXPECT_NE(out.find("   5:00   0.80"), std::string::npos) << out;
  EXPECT_NE(out.find("Speed advice:"), std::string::npos) << out;
  ASSERT_EQ(Workbooks().size(), 1u);

  const Workbook book = Workbook::Open(Workbooks()[0]);
  const int sheet = book.FindSheet("Forecast");
  ASSERT_GE(sheet, 0);
  const Sheet& s = book.At(sheet);
  EXPECT_EQ(s.AsText(0, 0), "TIME_S");
  EXPECT_EQ(s.AsText(4, 0), "ML_MAX_MM");
  // The first row is at time 0 and the last at the 300 s horizon, already at the stepped speed
  // 0.8.
  EXPECT_DOUBLE_EQ(s.FloatOr(0, 1, -1), 0);
  EXPECT_DOUBLE_EQ(s.FloatOr(0, s.LastRow(), -1), 300);
  EXPECT_DOUBLE_EQ(s.FloatOr(1, s.LastRow(), -1), 0.8);
  EXPECT_GE(book.FindSheet("Crossings"), 0);
  EXPECT_GE(book.FindSheet("Plan"), 0);

  // A second forecast never replaces the first.
  ASSERT_EQ(Forecast({"--speed", "1.2", "--ramp", "60", "--horizon", "120"}), 0) << Output(*dir_);
  EXPECT_EQ(Workbooks().size(), 2u);
}

// The cooling during the forecast: the flows held by default (the settings' mode is plant), the
// curves, or a mode whose loops set the flows, said on the terminal and in the workbook's plan.
TEST_F(ForecastCommand, SaysAndRecordsWhoSetsTheWater) {
  struct Case {
    std::vector<std::string> args;
    const char* said;
    const char* mode;  // COOLING_MODE in the plan sheet; empty: none
  } cases[] = {
      {{}, "secondary cooling: the zones' flows held as they are now", ""},
      {{"--curve"}, "secondary cooling: the zones follow their cooling curves", ""},
      {{"--cooling", "target"}, "secondary cooling: cooling mode target, its loops closed", "target"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--speed", "1.1", "--horizon", "120"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // The new workbook is then the one name absent from this earlier list.
    const auto before = Workbooks();
    ASSERT_EQ(Forecast(args), 0) << Output(*dir_);
    EXPECT_NE(Output(*dir_).find(c.said), std::string::npos) << Output(*dir_);
    fs::path written;
    for (const auto& w : Workbooks())
      if (std::find(before.begin(), before.end(), w) == before.end()) written = w;
    ASSERT_FALSE(written.empty());
    const Workbook book = Workbook::Open(written);
    const Sheet& plan = book.At(book.FindSheet("Plan"));
    std::string mode;
    // Scans every row for the COOLING_MODE key; without it the mode stays empty.
    for (int r = 0; r <= plan.LastRow(); ++r)
      if (plan.AsText(0, r) == "COOLING_MODE") mode = plan.AsText(1, r);
    EXPECT_EQ(mode, c.mode);
  }
  // --curve and --cooling together are refused with a non-zero status.
  EXPECT_NE(Forecast({"--speed", "1", "--curve", "--cooling", "dynamic"}), 0);
}

TEST_F(ForecastCommand, RefusesWhatCannotStartAForecast) {
  // A file that is not a state, for the --state case.
  std::ofstream(*dir_ / "garbled.bin") << "not a state";
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* said;
  } cases[] = {
      {{"--speed", "0.8", "--state", "garbled.bin"}, 1, "is not a state of the plant's mesh"},
      {{"--speed", "11"}, 2, "the speed must lie in"},
      {{"--speed", "1", "--tcast", "1700"}, 2, "casting temperature must lie in"},
      {{"--speed", "1", "--ramp", "900", "--horizon", "300"}, 2, "the ramp must lie in"},
  };
  // No refused forecast may leave a workbook behind.
  const auto before = Workbooks().size();
  for (const Case& c : cases) {
    // Status 1 for an unreadable state, and 2 for an option out of range.
    EXPECT_EQ(Forecast(c.args), c.status) << c.said;
    EXPECT_NE(Output(*dir_).find(c.said), std::string::npos) << Output(*dir_);
  }
  EXPECT_EQ(Workbooks().size(), before);
}

TEST(ForecastCommandAlone, WithoutAStudyFirstSaysWhereTheStateShouldComeFrom) {
  test::ScratchDir dir;
  // A fresh folder holds no study, so forecast exits with 1 and names both ways to supply a state.
  EXPECT_EQ(test::RunProgram(dir.path(), {"forecast", "--speed", "1"}), 1);
  EXPECT_NE(Output(dir).find("run a study first, or name one with --state"), std::string::npos)
      << Output(dir);
}

}  // namespace
}  // namespace tavora
