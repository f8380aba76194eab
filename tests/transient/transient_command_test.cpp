// `tavora run --transient` and `tavora replay` as a user runs them: the real program in a
// scratch folder on the built-in plant.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "program_support.h"
#include "test_support.h"

namespace tavora {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

std::string Output(const test::ScratchDir& dir) { return test::ReadText(dir / "out.txt"); }

std::vector<fs::path> Files(const fs::path& folder, const std::string& prefix) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.path().filename().string().starts_with(prefix)) found.push_back(e.path());
  return found;
}

// A study of a speed change, then its own log replayed from molten steel: the replay reproduces
// the logged lengths and temperatures within the report's tolerance.
TEST(TransientCommand, StudyFromAFileAndItsReplay) {
  test::ScratchDir dir;
  std::ofstream(dir / "history.csv") << "time,speed:linear,tcast\n"
                                        "0,1.0,1560\n"
                                        "60,0.8,\n"
                                        "120,0.8,1550\n"
                                        "180,1.0,\n";
  ASSERT_EQ(test::RunProgram(dir.path(), {"run", "--transient", "history.csv"}, seconds(300)), 0)
      << Output(dir);
  const std::string study = Output(dir);
  EXPECT_NE(study.find("played to row 4 of 4"), std::string::npos) << study;
  EXPECT_NE(study.find("Simulated 0:03:00"), std::string::npos) << study;
  const auto logs = Files(dir / "Output", "Heat");
  ASSERT_EQ(logs.size(), 1u);

  ASSERT_EQ(test::RunProgram(dir.path(), {"replay", logs.front().string()}, seconds(300)), 0)
      << Output(dir);
  const std::string replay = Output(dir);
  EXPECT_EQ(replay.find("OUTSIDE"), std::string::npos) << replay;
  EXPECT_NE(replay.find("metallurgical length"), std::string::npos) << replay;
  const fs::path folder = dir / "Output" / ("Replay-" + logs.front().stem().string());
  EXPECT_TRUE(fs::exists(folder / "replay.md"));
  EXPECT_TRUE(fs::exists(folder / "plots" / "lengths.png"));
  EXPECT_NE(test::ReadText(folder / "replay.csv").find("MetLenMax logged"), std::string::npos);
  // The replay kept to its own folder: the program's state is the study's.
  EXPECT_TRUE(fs::exists(folder / "Temp" / "EEET01.BIN"));
  EXPECT_EQ(Files(dir / "Output", "Heat").size(), 1u);
}

TEST(TransientCommand, BadInputRefusesTheStudy) {
  test::ScratchDir dir;
  std::ofstream(dir / "bad.csv") << "time,speed\n0,1.0\n60,fast\n";
  EXPECT_EQ(test::RunProgram(dir.path(), {"run", "--transient", "bad.csv"}), 1);
  const std::string out = Output(dir);
  EXPECT_NE(out.find("bad.csv: row 3, column speed: \"fast\" is not a number"), std::string::npos)
      << out;
  EXPECT_TRUE(Files(dir / "Output", "Field-").empty());  // nothing computed

  EXPECT_EQ(test::RunProgram(dir.path(), {"run", "--transient", "missing.csv"}), 1);
  EXPECT_NE(Output(dir).find("missing.csv: the file does not exist"), std::string::npos);

  std::ofstream(dir / "notalog.csv") << "x\n";
  EXPECT_EQ(test::RunProgram(dir.path(), {"replay", "notalog.csv"}), 1);
  EXPECT_NE(Output(dir).find("not a readable workbook"), std::string::npos) << Output(dir);
}

}  // namespace
}  // namespace tavora
