// `tavora serve` as a user starts it: the real program in a scratch folder, its data server on
// loopback, and the orderly shut-down on SIGTERM.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/workbook.h"
#include "test_support.h"

namespace tavora {
namespace {

int FreePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(s);
  return ntohs(a.sin_port);
}

// One HTTP/1.0 request; the whole answer, or "" when nobody listens.
std::string Get(int port, const std::string& path) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(s);
    return {};
  }
  const std::string request = "GET " + path + " HTTP/1.0\r\n\r\n";
  (void)!::write(s, request.data(), request.size());
  std::string answer;
  char buf[65536];
  for (ssize_t n; (n = ::read(s, buf, sizeof buf)) > 0;) answer.append(buf, static_cast<size_t>(n));
  ::close(s);
  return answer;
}

std::string Body(const std::string& answer) {
  const auto at = answer.find("\r\n\r\n");
  return at == std::string::npos ? std::string() : answer.substr(at + 4);
}

TEST(ServeCommand, ServesBothWorkbooksWhileRunningAndShutsDownOnSigterm) {
  test::ScratchDir dir;
  const int port = FreePort();
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::chdir(dir.path().c_str()) != 0) _exit(126);
    const std::string p = std::to_string(port);
    ::execl(TAVORA_BINARY, "tavora", "serve", "--start", "--data-port", p.c_str(), nullptr);
    _exit(127);
  }
  std::string status;
  for (int i = 0; i < 150 && status.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    status = Get(port, "/");
  }
  ASSERT_TRUE(status.starts_with("HTTP/1.0 200")) << status;

  const Workbook caster = Workbook::FromBytes(Body(Get(port, "/dc01")), "/dc01");
  ASSERT_EQ(caster.SheetCount(), 16);  // the fourteen plant sheets, then "HEAT" and "TAV_BPS"
  EXPECT_EQ(caster.At(2).Name(), "TAV_CASTER");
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
  ASSERT_EQ(done, pid) << "no shut-down within 20 s";
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
  ASSERT_TRUE(WIFEXITED(wstatus));
  EXPECT_EQ(WEXITSTATUS(wstatus), 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "tavora.XLSX"));
  EXPECT_EQ(Get(port, "/"), "");  // the server has gone with the program
}

}  // namespace
}  // namespace tavora
