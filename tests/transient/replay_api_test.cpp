// A heat's replay started from the user interface: the real program serving on loopback, the
// channel log of a short study replayed through POST /api/replay and watched through GET.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "program_support.h"
#include "test_support.h"
#include "transient/replay_job.h"

namespace tavora {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using std::chrono::seconds;

// Each test runs a short transient study to get a Heat channel log, then starts the program
// serving on a free loopback port. Every request uses a new client.
class ReplayApi : public ::testing::Test {
 protected:
  // A study of `length` simulated seconds leaves its channel log in Output/; then the program
  // serves the folder.
  void Serve(int length) {
    // Three rows at 0, length / 2 and length: the speed drops from 1.0 to 0.9 halfway, and tcast
    // is given only in the first row.
    std::ofstream(dir_ / "history.csv") << "time,speed:linear,tcast\n0,1.0,1560\n"
                                        << length / 2 << ",0.9,\n"
                                        << length << ",0.9,\n";
    ASSERT_EQ(test::RunProgram(dir_.path(), {"run", "--transient", "history.csv"}, seconds(300)),
              0)
        << test::ReadText(dir_ / "out.txt");
    for (const auto& e : fs::directory_iterator(dir_ / "Output"))
      if (e.path().filename().string().starts_with("Heat")) log_ = e.path().filename().string();
    ASSERT_FALSE(log_.empty());
    port_ = test::FreePort();
    pid_ = test::StartProgram(dir_.path(), {"serve", "--ui-port", std::to_string(port_)},
                              "serve.txt");
    // Polls the session for up to 150 × 100 ms = 15 s until the server answers with the token that
    // POST requests need.
    for (int i = 0; i < 150 && token_.empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (auto r = Client().Get("/api/session"); r && r->status == 200)
        token_ = json::parse(r->body)["token"];
    }
    ASSERT_FALSE(token_.empty()) << test::ReadText(dir_ / "serve.txt");
  }
  void TearDown() override {
    // Kills and reaps the server if a test did not already wait for it; such a test sets pid_ to
    // -1.
    if (pid_ > 0) ::kill(pid_, SIGKILL), ::waitpid(pid_, nullptr, 0);
  }
  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", port_);
    // A 30 s read timeout on every request.
    client.set_read_timeout(30, 0);
    return client;
  }
  httplib::Result Start(const std::string& file) const {
    // The token header is required: the same request without it gets 403.
    return Client().Post("/api/replay", {{"X-Tavora-Token", token_}},
                         json{{"file", file}}.dump(), "application/json");
  }
  json State() const { return json::parse(Client().Get("/api/replay")->body); }
  // Waits while the replay runs; its last state.
  json Awaited() const {
    json s = State();
    // Waits up to 1200 × 100 ms = two minutes for the state to leave "running".
    for (int i = 0; i < 1200 && s["state"] == "running"; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      s = State();
    }
    return s;
  }

  test::ScratchDir dir_;
  std::string log_, token_;
  int port_ = 0;
  pid_t pid_ = -1;
};

TEST_F(ReplayApi, RefusesWhatIsNoChannelLogOfTheOutputFolder) {
  Serve(30);
  // A file that starts with "Heat" but is no workbook.
  std::ofstream(dir_ / "Output" / "HeatBroken.XLSX") << "not a workbook";
  const struct {
    std::string file;
    int status, code;
  } cases[] = {
      {"../history.csv", 422, 808},      {"/etc/passwd", 422, 808},
      {"Temp/EEET01.BIN", 422, 808},     {"", 422, 808},
      {"VirValue.xlsx", 422, 551},       {"HeatMissing.XLSX", 404, 551},
      {"HeatBroken.XLSX", 422, 547},
  };
  for (const auto& c : cases) {
    const auto r = Start(c.file);
    ASSERT_TRUE(r) << c.file;
    EXPECT_EQ(r->status, c.status) << c.file;
    EXPECT_EQ(json::parse(r->body)["error"]["code"], c.code) << c.file << ": " << r->body;
  }
  const auto unsigned_request =
      Client().Post("/api/replay", json{{"file", log_}}.dump(), "application/json");
  // A request without the token is refused with 403.
  EXPECT_EQ(unsigned_request->status, 403);
  // The state is still idle, so none of the refused requests started a replay.
  EXPECT_EQ(State()["state"], "idle");
}

// Start, a second start refused while the first runs, and the report's table once done: the
// replay reproduces its own log within the tolerance, in its own folder.
TEST_F(ReplayApi, ReplaysALogAndGivesTheReportsTable) {
  Serve(60);
  // The settings workbook's time is kept so it can be checked at the end that the replay left it
  // untouched.
  const auto settings = fs::last_write_time(dir_ / "tavora.XLSX");
  const auto started = Start(log_);
  ASSERT_EQ(started->status, 200) << started->body;
  EXPECT_EQ(json::parse(started->body)["state"], "running");
  // The total is the log's span in simulated seconds, 60 for a 60 s study.
  EXPECT_EQ(json::parse(started->body)["total"], 60.0);
  const auto second = Start(log_);
  // While a replay runs, a second start is refused with 409 and code 550.
  EXPECT_EQ(second->status, 409);
  EXPECT_EQ(json::parse(second->body)["error"]["code"], 550);

  const json done = Awaited();
  ASSERT_EQ(done["state"], "done") << done.dump(1);
  // The replay writes into Output/Replay-<log name without extension>.
  const fs::path folder = dir_ / "Output" / ("Replay-" + fs::path(log_).stem().string());
  // The reported folder is relative to the served folder; equivalent() compares the paths
  // regardless of spelling.
  EXPECT_TRUE(fs::equivalent(dir_ / done["folder"].get<std::string>(), folder));
  EXPECT_EQ(done["time"], 60.0);
  EXPECT_NE(done["report"].get<std::string>().find("# Replay of"), std::string::npos);
  ASSERT_GE(done["quantities"].size(), 6u);
  // The third quantity of the table is the metallurgical length, in mm, with a positive tolerance.
  const json& ml = done["quantities"][2];
  EXPECT_EQ(ml["log"], "MetLenMax");
  EXPECT_EQ(ml["quantity"], "metallurgical length");
  EXPECT_EQ(ml["unit"], "mm");
  EXPECT_GT(ml["tolerance"].get<double>(), 0);
  for (const json& q : done["quantities"]) EXPECT_TRUE(q["within"].get<bool>()) << q.dump();
  EXPECT_TRUE(fs::exists(folder / "replay.csv"));
  EXPECT_EQ(fs::last_write_time(dir_ / "tavora.XLSX"), settings) << "the replay wrote the settings";
  // The program's own log is the study's alone; a new replay may start once this one is done.
  int heat_logs = 0;
  for (const auto& e : fs::directory_iterator(dir_ / "Output"))
    heat_logs += e.path().filename().string().starts_with("Heat");
  // Only the study's own Heat log is in Output, so the replay wrote none beside it.
  EXPECT_EQ(heat_logs, 1);
  EXPECT_EQ(Start(log_)->status, 200);
  // Replays are numbered in order, so the second one has id 2.
  EXPECT_EQ(Awaited()["id"], 2);
}

// The program's end stops a replay that still runs: its process does not outlive the program.
TEST_F(ReplayApi, TheProgramsEndStopsARunningReplay) {
  // A 1200 s study, so the replay still runs when the program is ended.
  Serve(1200);
  ASSERT_EQ(Start(log_)->status, 200);
  json s = State();
  // Waits, for at most 30 s, until the replay reports simulated time above zero.
  for (int i = 0; i < 300 && s["time"].get<double>() <= 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    s = State();
  }
  ASSERT_EQ(s["state"], "running") << s.dump(1);
  // The program's children, whichever of its threads started them.
  std::string children;
  // /proc/<pid>/task/<tid>/children lists the children each thread started; the lists are joined,
  // and stoi reads the first pid.
  for (const auto& t : fs::directory_iterator(fs::path("/proc") / std::to_string(pid_) / "task"))
    children += test::ReadText(t.path() / "children");
  const pid_t replay = std::stoi(children);
  ASSERT_GT(replay, 0);
  ::kill(pid_, SIGTERM);
  // SIGTERM must end the server with exit code 0 within 30 s.
  EXPECT_EQ(test::WaitProgram(pid_, seconds(30)), 0) << test::ReadText(dir_ / "serve.txt");
  pid_ = -1;
  // Signal 0 only checks that the process exists; a non-zero result means the replay is gone.
  EXPECT_NE(::kill(replay, 0), 0) << "the replay outlived the program";
}

TEST(ReplaySummary, ReadsTheReportsTable) {
  // Only the first table's two rows are read. "Name (Log)" is split at its last parenthesis, so
  // "casting speed (replayed) (Speed)" gives the quantity "casting speed (replayed)" and the log
  // "Speed". A bold "no" reads as not within.
  const auto rows = ReadReplaySummary(
      "# Replay of x\n\ntext\n\n"
      "| quantity | unit | rows | largest difference | at | mean difference | tolerance | within |\n"
      "|---|---|---:|---:|---:|---:|---:|---|\n"
      "| casting speed (replayed) (Speed) | m/min | 12 | 0 | 0:00:05 | 0 | 0.001 | yes |\n"
      "| metallurgical length (MetLenMax) | mm | 12 | 61.2 | 0:01:05 | 3.5 | 52.1 | **no** |\n"
      "\n## Over time\n| time | x |\n");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Quantity, "casting speed (replayed)");
  EXPECT_EQ(rows[0].Log, "Speed");
  EXPECT_TRUE(rows[0].Within);
  EXPECT_EQ(rows[1].Log, "MetLenMax");
  EXPECT_EQ(rows[1].Rows, 12);
  EXPECT_DOUBLE_EQ(rows[1].Largest, 61.2);
  EXPECT_EQ(rows[1].At, "0:01:05");
  EXPECT_DOUBLE_EQ(rows[1].Mean, 3.5);
  EXPECT_DOUBLE_EQ(rows[1].Tolerance, 52.1);
  EXPECT_FALSE(rows[1].Within);
  // Text without the table gives no rows.
  EXPECT_TRUE(ReadReplaySummary("no table\n").empty());
}

}  // namespace
}  // namespace tavora
