/*
 * Starts the program binary as a child process in a chosen folder with its output sent to a file,
 * and waits for it with a time limit. It also sends HTTP/1.0 requests to the child over loopback.
 * RunProgram is StartProgram followed by WaitProgram, and HttpBody strips the headers from what
 * HttpGet returns.
 */
#include "program_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace tavora::test {

// Binding to port 0 lets the kernel choose a free port, which getsockname reads back. The socket
// is closed at once, so another process may take the port before the caller uses it.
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

std::string HttpGet(int port, const std::string& path) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A refused connection gives an empty answer, for instance while the program is still starting.
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(s);
    return {};
  }
  // Under HTTP/1.0 the server closes the connection after its answer, so reading until read
  // returns 0 collects the whole reply.
  const std::string request = "GET " + path + " HTTP/1.0\r\n\r\n";
  (void)!::write(s, request.data(), request.size());
  std::string answer;
  char buf[65536];
  for (ssize_t n; (n = ::read(s, buf, sizeof buf)) > 0;) answer.append(buf, static_cast<size_t>(n));
  ::close(s);
  return answer;
}

std::string HttpBody(const std::string& answer) {
  const auto at = answer.find("\r\n\r\n");
  // The body starts after the first empty line, the one that ends the headers.
  return at == std::string::npos ? std::string() : answer.substr(at + 4);
}

pid_t StartProgram(const std::filesystem::path& folder, const std::vector<std::string>& args,
                   const std::filesystem::path& output) {
  const pid_t pid = ::fork();
  // The parent returns the child's pid here, and everything below runs in the child only.
  if (pid != 0) return pid;
  // Exit codes 126 and 127 mark a failed chdir and a failed exec, as a shell does.
  if (::chdir(folder.c_str()) != 0) _exit(126);
  // chdir comes first, so a relative output path resolves inside folder. O_APPEND lets several
  // runs add to one file.
  const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (out >= 0) {
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
  }
  std::vector<char*> argv{const_cast<char*>("tavora")};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(TAVORA_BINARY, argv.data());
  _exit(127);
}

int WaitProgram(pid_t pid, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  int status = 0;
  pid_t done = 0;
  // The loop polls every 20 ms with WNOHANG until the child ends or the limit passes.
  while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (done != pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
  }
  // A child killed by signal 9, for example, gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

int RunProgram(const std::filesystem::path& folder, const std::vector<std::string>& args,
               std::chrono::seconds limit) {
  return WaitProgram(StartProgram(folder, args), limit);
}

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace tavora::test
