// `tavora sweep` as a user runs it, on tiny plans of the built-in plant: every point computed
// once, a rerun computing none, an interrupted sweep resumed without a point computed twice or
// lost, a failing point tried twice and reported, and the same table over two MPI ranks as on
// this machine alone.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "program_support.h"
#include "sweep/sweep_api.h"
#include "sweep/sweep_mpi.h"

namespace tavora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Four points on a coarse mesh: a few seconds each at most.
constexpr const char* kTinyPlan = R"({"name": "tiny",
  "factors": [{"name": "speed", "values": [0.8, 1.2]}, {"name": "superheat", "values": [20, 40]}],
  "mesh": {"nw": 6, "nh": 9, "nz": 200},
  "steady": {"max_time": 4000, "tolerance": {"length": 300, "shell": 1, "temperature": 5}}})";

// Each test runs the real program in a folder named after the test and the process id, so tests
// and concurrent runs never share a sweep's output or resume state.
class SweepProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("tavora-sweep-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
            std::to_string(::getpid()));
    // Clears anything an earlier run under the same name left, so the resume logic never finds
    // stale point folders.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // Only a passing test removes its folder; a failing one keeps out.txt, point logs and tables
    // for the messages that cite them.
    if (!HasFailure()) fs::remove_all(dir_);
  }
  void Plan(const std::string& text, const fs::path& folder) const { std::ofstream(folder / "plan.json") << text; }
  fs::path Sweep(const fs::path& folder, const std::string& name = "tiny") const {
    // A plan named N writes its sweep into Output/sweep-N under the folder the program runs in.
    // Every plan here is named "tiny".
    return folder / "Output" / ("sweep-" + name);
  }
  // How many times a point's process began computing it (its first line names the factors).
  static int Starts(const fs::path& point) {
    std::istringstream log(test::ReadText(point / "point.log"));
    int n = 0;
    for (std::string line; std::getline(log, line);)
      if (line.rfind("point ", 0) == 0 && line.find(": [") != std::string::npos) ++n;
    return n;
  }
  static std::vector<std::vector<std::string>> Table(const fs::path& sweep) {
    return ParseCsv(test::ReadText(sweep / "results.csv"));
  }
  fs::path dir_;
};

TEST_F(SweepProgram, EveryPointOnceAndARerunComputesNone) {
  Plan(kTinyPlan, dir_);
  // Exit code 0 means every point ended; the program's own output goes to out.txt, which is shown
  // on failure.
  ASSERT_EQ(test::RunProgram(dir_, {"sweep", "plan.json", "--jobs", "2"}, 300s), 0) << test::ReadText(dir_ / "out.txt");
  const fs::path sweep = Sweep(dir_);
  const auto rows = Table(sweep);
  // One header row plus one row per point.
  ASSERT_EQ(rows.size(), 5u) << test::ReadText(sweep / "results.csv");
  const auto& header = rows[0];
  // Columns are looked up by header name, so the test does not depend on the column order.
  const auto status = std::find(header.begin(), header.end(), "status") - header.begin();
  const auto length = std::find(header.begin(), header.end(), "metallurgical_length") - header.begin();
  const auto shell = std::find(header.begin(), header.end(), "shell_mould_exit_sr") - header.begin();
  for (std::size_t r = 1; r < rows.size(); ++r) {
    EXPECT_EQ(rows[r][status], "steady");
    EXPECT_GT(std::stod(rows[r][length]), 1000);
  }
  // A faster strand leaves the mould with a thinner shell and solidifies further down: speed 1.2
  // against 0.8 at the same superheat.
  EXPECT_LT(std::stod(rows[3][shell]), std::stod(rows[1][shell]));
  EXPECT_GT(std::stod(rows[3][length]), std::stod(rows[1][length]));
  EXPECT_TRUE(fs::exists(sweep / "results.xlsx"));
  EXPECT_TRUE(fs::exists(sweep / "plots" / "metallurgical_length.png"));
  EXPECT_TRUE(fs::exists(sweep / "plots" / "metallurgical_length.svg"));
  // Point folders are numbered from one with four digits, and each keeps its steady field.
  EXPECT_TRUE(fs::exists(sweep / "point-0001" / "Field-steady.xlsx"));

  const std::string before = test::ReadText(sweep / "results.csv");
  // The rerun computes nothing, hence the shorter time limit.
  ASSERT_EQ(test::RunProgram(dir_, {"sweep", "plan.json", "--jobs", "2"}, 120s), 0);
  EXPECT_NE(test::ReadText(dir_ / "out.txt").find("4 complete already, 0 to compute"), std::string::npos);
  // Each log still shows a single start, and the table is byte-identical, so the rerun recomputed
  // no point and rewrote the same table.
  for (int p = 1; p <= 4; ++p) EXPECT_EQ(Starts(sweep / fmt::format("point-{:04d}", p)), 1) << p;
  EXPECT_EQ(test::ReadText(sweep / "results.csv"), before);
}

TEST_F(SweepProgram, InterruptedAndResumedNoPointComputedTwiceNoneLost) {
  // Six points, one at a time, each run long (a tolerance only a strand that stands still meets).
  Plan(R"({"name": "tiny",
    "factors": [{"name": "speed", "values": [1.0, 1.2, 1.4]}, {"name": "cooling", "values": [0.9, 1.1]}],
    "mesh": {"nw": 6, "nh": 9, "nz": 200},
    "steady": {"max_time": 6000, "tolerance": {"length": 1e-6, "shell": 1e-6, "temperature": 1e-6}}})",
       dir_);
  const fs::path sweep = Sweep(dir_);
  // The tolerances of 1e-6 are never met, so each point runs to its 6000 s limit. That leaves time
  // to interrupt between points.
  const pid_t pid = test::StartProgram(dir_, {"sweep", "plan.json", "--jobs", "1"});
  const auto until = std::chrono::steady_clock::now() + 300s;
  // Polls every 20 ms, for at most 300 s, until the first point's record appears. The interrupt
  // then comes after at least one point is complete.
  while (!fs::exists(sweep / "point-0001" / "result.json") && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(fs::exists(sweep / "point-0001" / "result.json"));
  ::kill(pid, SIGINT);
  // The expected exit status is 128 + SIGINT (130 on Linux), and the output must say the sweep was
  // interrupted.
  ASSERT_EQ(test::WaitProgram(pid, 120s), 128 + SIGINT) << test::ReadText(dir_ / "out.txt");
  EXPECT_NE(test::ReadText(dir_ / "out.txt").find("interrupted"), std::string::npos);

  std::vector<fs::path> complete;
  std::vector<std::string> records;
  // Keeps the folder and exact record of each point that finished before the interrupt, to compare
  // after the resume.
  for (int p = 1; p <= 6; ++p) {
    const fs::path point = sweep / fmt::format("point-{:04d}", p);
    if (fs::exists(point / "result.json")) {
      complete.push_back(point);
      records.push_back(test::ReadText(point / "result.json"));
    }
  }
  ASSERT_GE(complete.size(), 1u);
  // At least one point but not all six must be complete, or there is nothing to resume.
  ASSERT_LT(complete.size(), 6u) << "the sweep ended before the interruption";
  // The table written at the interruption holds the complete points.
  auto rows = Table(sweep);
  ASSERT_EQ(rows.size(), 7u);
  // Column 3 is the status; each point without a result.json must show "not computed".
  EXPECT_EQ(std::count_if(rows.begin() + 1, rows.end(), [](const auto& r) { return r[3] == "not computed"; }),
            static_cast<long>(6 - complete.size()));

  // The resume deliberately uses two jobs where the first run used one.
  ASSERT_EQ(test::RunProgram(dir_, {"sweep", "plan.json", "--jobs", "2"}, 300s), 0) << test::ReadText(dir_ / "out.txt");
  for (std::size_t i = 0; i < complete.size(); ++i) {
    EXPECT_EQ(Starts(complete[i]), 1) << complete[i];
    // A completed point's log still shows one start and its record is unchanged byte for byte, so
    // the resume did not compute it again.
    EXPECT_EQ(test::ReadText(complete[i] / "result.json"), records[i]) << complete[i];
  }
  rows = Table(sweep);
  ASSERT_EQ(rows.size(), 7u);
  // With unreachable tolerances a point may end at its time limit instead of becoming steady. Both
  // count as computed.
  for (std::size_t r = 1; r < rows.size(); ++r)
    EXPECT_TRUE(rows[r][3] == "steady" || rows[r][3] == "time limit") << r << ": " << rows[r][3];
}

TEST_F(SweepProgram, AFailingPointIsTriedTwiceThenReported) {
  // The built-in plant has 17 cooling zones: a scale on zone 20 cannot be applied.
  Plan(R"({"name": "tiny", "factors": [{"name": "speed", "values": [1.2]},
    {"name": "cooling", "values": [1.1], "zones": [20]}], "mesh": {"nw": 6, "nh": 9, "nz": 200}})",
       dir_);
  // Exit code 1 reports a sweep with a failed point, distinct from the 2 of a refused plan further
  // down.
  ASSERT_EQ(test::RunProgram(dir_, {"sweep", "plan.json", "--jobs", "2"}, 120s), 1);
  const fs::path point = Sweep(dir_) / "point-0001";
  // Both tries write to the same point folder, so its log shows two starts.
  EXPECT_EQ(Starts(point), 2);
  EXPECT_NE(test::ReadText(point / "point.log").find("no cooling zone 20"), std::string::npos);
  const auto rows = Table(Sweep(dir_));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][3], "failed");
  // The message numbers the point from one, like its folder.
  EXPECT_NE(test::ReadText(dir_ / "out.txt").find("point 1 failed twice"), std::string::npos);
}

TEST_F(SweepProgram, ALengthPastTheMachineEndIsLeftEmptyAndSaid) {
  // At 3 m/min the built-in plant's strand is still liquid where the mesh ends (about 26 m).
  Plan(R"({"name": "tiny", "factors": [{"name": "speed", "values": [3.0]}],
    "mesh": {"nw": 6, "nh": 9, "nz": 200},
    "steady": {"max_time": 1500, "tolerance": {"length": 300, "shell": 1, "temperature": 5}}})",
       dir_);
  ASSERT_EQ(test::RunProgram(dir_, {"sweep", "plan.json"}, 300s), 0) << test::ReadText(dir_ / "out.txt");
  const auto rows = Table(Sweep(dir_));
  ASSERT_EQ(rows.size(), 2u);
  const auto& header = rows[0];
  const auto column = [&](const char* key) { return std::find(header.begin(), header.end(), key) - header.begin(); };
  // A length the strand does not reach inside the mesh is left as an empty cell, not a number. The
  // warnings column says why.
  EXPECT_EQ(rows[1][column("metallurgical_length")], "");
  EXPECT_EQ(rows[1][column("pool_length")], "");
  // The shell at mould exit is still a number, since the mould lies inside the mesh.
  EXPECT_GT(std::stod(rows[1][column("shell_mould_exit_sr")]), 1);
  const std::string warnings = rows[1][column("warnings")];
  EXPECT_NE(warnings.find("metallurgical_length: beyond the machine end (> "), std::string::npos) << warnings;
}

TEST_F(SweepProgram, BadPlanLeavesNothingBehind) {
  Plan(R"({"name": "tiny", "factors": [{"name": "speed", "values": [20]}]})", dir_);
  // Exit code 2 means a refused plan. No sweep folder exists afterwards, so the plan is checked
  // before anything is written.
  EXPECT_EQ(test::RunProgram(dir_, {"sweep", "plan.json"}, 60s), 2);
  EXPECT_NE(test::ReadText(dir_ / "out.txt").find("factors[0].values[0] = 20 lies outside"), std::string::npos);
  EXPECT_FALSE(fs::exists(Sweep(dir_)));
}

// mpirun from Debian's Open MPI, or nothing.
std::string MpiRun() {
  // Only these two folders are searched, not PATH; an empty result makes the MPI test skip.
  for (const char* dir : {"/usr/bin", "/usr/local/bin"})
    if (::access((std::string(dir) + "/mpirun").c_str(), X_OK) == 0) return std::string(dir) + "/mpirun";
  return {};
}

TEST_F(SweepProgram, TwoMpiRanksGiveTheSameTableAsThisMachineAlone) {
  const std::string mpirun = MpiRun();
  // Skips unless mpirun is found and the program was built with MPI support.
  if (mpirun.empty() || !SweepMpiBuilt()) GTEST_SKIP() << "no MPI here";
  const fs::path local = dir_ / "local", ranks = dir_ / "ranks";
  fs::create_directories(local), fs::create_directories(ranks);
  Plan(kTinyPlan, local), Plan(kTinyPlan, ranks);
  // The reference table comes from a run on this machine alone, in its own folder with the same
  // plan.
  ASSERT_EQ(test::RunProgram(local, {"sweep", "plan.json", "--jobs", "2"}, 300s), 0);

  const pid_t pid = ::fork();
  if (pid == 0) {
    // In the forked child, 126 marks a failed chdir and 127 a failed execl. Both differ from the
    // program's own exit codes.
    if (::chdir(ranks.c_str()) != 0) _exit(126);
    // The child's stdout and stderr both go to out.txt in the ranks folder, which is where the
    // "MPI: 2 ranks" line is looked for.
    const int out = ::open("out.txt", O_WRONLY | O_CREAT | O_APPEND, 0644);
    ::dup2(out, 1), ::dup2(out, 2);
    // On loopback, as root on CI, two ranks on however many processors there are.
    ::setenv("OMPI_ALLOW_RUN_AS_ROOT", "1", 1);
    ::setenv("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1", 1);
    ::execl(mpirun.c_str(), "mpirun", "-n", "2", "--oversubscribe", "--mca", "btl", "self,tcp", "--mca",
            "btl_tcp_if_include", "lo", TAVORA_BINARY, "sweep", "plan.json", nullptr);
    // Reached only if execl failed. _exit skips the exit handlers and buffered output the child
    // inherited from the test process.
    _exit(127);
  }
  ASSERT_EQ(test::WaitProgram(pid, 300s), 0) << test::ReadText(ranks / "out.txt");
  EXPECT_NE(test::ReadText(ranks / "out.txt").find("MPI: 2 ranks"), std::string::npos) << test::ReadText(ranks / "out.txt");
  // The table from two ranks must match the one computed on this machine alone, byte for byte.
  EXPECT_EQ(test::ReadText(Sweep(ranks) / "results.csv"), test::ReadText(Sweep(local) / "results.csv"));
  // Both ranks computed points.
  const auto state = nlohmann::json::parse(test::ReadText(Sweep(ranks) / "sweep.json"));
  std::set<int> workers;
  // sweep.json maps each computed point to the worker that computed it. Both rank 0 and rank 1
  // must appear.
  for (const auto& [point, p] : state["computed"].items()) workers.insert(p["worker"].get<int>());
  EXPECT_EQ(workers, (std::set<int>{0, 1}));
}

}  // namespace
}  // namespace tavora
