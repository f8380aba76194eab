// `tavora serve` as a user starts it: the real program in a scratch folder, its data server on
// loopback, and the orderly shut-down on SIGTERM.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/workbook.h"
#include "program_support.h"
#include "test_support.h"

namespace tavora {
namespace {

using test::FreePort;

std::string Get(int port, const std::string& path) { return test::HttpGet(port, path); }
std::string Body(const std::string& answer) { return test::HttpBody(answer); }

TEST(ServeCommand, ServesBothWorkbooksWhileRunningAndShutsDownOnSigterm) {
  test::ScratchDir dir;
  const int port = FreePort();
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::chdir(dir.path().c_str()) != 0) _exit(126);
    const std::string p = std::to_string(port);
    // Any free port for the user interface: the usual one may be another program's.
    ::execl(TAVORA_BINARY, "tavora", "serve", "--start", "--ui-port", "0", "--data-port", p.c_str(),
            nullptr);
    _exit(127);
  }
  // A failed check below must not leave the program running (it would hold the test's output
  // open until the test's time limit).
  struct KillOnExit {
    pid_t pid;
    bool reaped = false;
    ~KillOnExit() {
      if (!reaped) ::kill(pid, SIGKILL), ::waitpid(pid, nullptr, 0);
    }
  } guard{pid};
  std::string status;
  for (int i = 0; i < 150 && status.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    status = Get(port, "/");
  }
  ASSERT_TRUE(status.starts_with("HTTP/1.0 200")) << status;

  const Workbook caster = Workbook::FromBytes(Body(Get(port, "/dc01")), "/dc01");
  // The fourteen plant sheets, "HEAT" and "TAV_BPS", then the cooling control's two.
  EXPECT_EQ(caster.SheetCount(), 19);
  EXPECT_EQ(caster.At(2).Name(), "TAV_CASTER");
  EXPECT_GE(caster.FindSheet("TAV_CONTROL", true), 0);
  const Workbook result = Workbook::FromBytes(Body(Get(port, "/DATA.XLSX")), "/DATA.XLSX");
  EXPECT_GE(result.FindSheet("HEAT", true), 0);

  const auto asked = std::chrono::steady_clock::now();
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  int wstatus = 0;
  pid_t done = 0;
  while ((done = ::waitpid(pid, &wstatus, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() - asked < std::chrono::seconds(20))
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (done == 0) ::kill(pid, SIGKILL), ::waitpid(pid, &wstatus, 0);
  guard.reaped = true;
  ASSERT_EQ(done, pid) << "no shut-down within 20 s";
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
  ASSERT_TRUE(WIFEXITED(wstatus));
  EXPECT_EQ(WEXITSTATUS(wstatus), 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "tavora.XLSX"));
  EXPECT_EQ(Get(port, "/"), "");  // the server has gone with the program
}

}  // namespace
}  // namespace tavora

namespace tavora {
namespace {

// Clients fetching both workbooks while SIGTERM arrives: the shut-down must end the servers and
// their writers before any model object goes. Each round is a fresh program; the rounds are
// many because the fault this guards against struck only now and then.
TEST(ServeCommand, SigtermWithWorkbookRequestsInFlightShutsDownCleanlyEveryTime) {
  constexpr int kRounds = 20;
  constexpr int kClients = 4;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    test::ScratchDir dir;
    const int port = FreePort();
    const pid_t pid = test::StartProgram(
        dir.path(), {"serve", "--start", "--ui-port", "0", "--data-port", std::to_string(port)});
    ASSERT_GT(pid, 0);
    bool up = false;
    for (int i = 0; i < 300 && !up; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      up = !Get(port, "/").empty();
    }
    ASSERT_TRUE(up) << test::ReadText(dir / "out.txt");

    std::atomic<bool> stop{false};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
      clients.emplace_back([&, c] {
        const char* path = c % 2 ? "/CASTER.XLSX" : "/DATA.XLSX";
        while (!stop.load() && !Get(port, path).empty()) {
        }
      });
    }
    // A varying moment, so that the signal meets the writers at different points.
    std::this_thread::sleep_for(std::chrono::milliseconds(50 + 37 * (round % 7)));
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    const int status = test::WaitProgram(pid, std::chrono::seconds(30));
    stop = true;
    for (auto& t : clients) t.join();
    EXPECT_EQ(status, 0) << test::ReadText(dir / "out.txt");
    EXPECT_TRUE(std::filesystem::exists(dir / "tavora.XLSX"));
    EXPECT_NE(test::ReadText(dir / "Temp" / "TavoraT01.log").find("<<<< Stop"), std::string::npos);
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace tavora
