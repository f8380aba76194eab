#include "sweep/point_processes.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <csignal>
#include <cstring>
#include <thread>

#include "sweep/sweep_point.h"

namespace tavora {

namespace fs = std::filesystem;

namespace {

std::string ExitReason(int status) {
  if (WIFEXITED(status)) return fmt::format("the point's process ended with status {}", WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return fmt::format("the point's process was killed by signal {}", WTERMSIG(status));
  return "the point's process ended";
}

// After fork, in the child: only calls that are safe between fork and exec in a process with
// threads.
[[noreturn]] void BecomePoint(const char* program, const char* folder, const char* log, pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(125);  // the parent died before the line above
  // A group of its own: Ctrl-C on the terminal reaches the sweep, which ends its points itself
  // and so can tell an interruption from a point that failed.
  setpgid(0, 0);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);  // the parent keeps its stop signals blocked
  if (chdir(folder) != 0) _exit(126);
  const int out = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (out < 0 || in < 0) _exit(126);
  dup2(in, 0);
  dup2(out, 1);
  dup2(out, 2);
  close_range(3, ~0U, 0);  // the parent's sockets and files stay its own
  char* const argv[] = {const_cast<char*>("tavora"), const_cast<char*>("sweep-point"), nullptr};
  execv(program, argv);
  _exit(127);
}

}  // namespace

fs::path OwnProgram() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path("tavora") : self;
}

TPointProcesses::TPointProcesses(fs::path program, int slots)
    : program_(std::move(program)), slots_(slots < 1 ? 1 : slots) {}

TPointProcesses::~TPointProcesses() { EndAll(); }

bool TPointProcesses::Start(std::size_t point, const fs::path& folder, std::string& error) {
  const std::string program = program_.string(), dir = folder.string();
  const std::string log = (folder / kPointLogFile).string();
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    error = std::string("cannot start a process: ") + std::strerror(errno);
    return false;
  }
  if (pid == 0) BecomePoint(program.c_str(), dir.c_str(), log.c_str(), parent);
  running_[pid] = {point, std::chrono::steady_clock::now()};
  return true;
}

std::vector<TPointExit> TPointProcesses::Reap(std::chrono::milliseconds wait) {
  std::vector<TPointExit> ended;
  const auto until = std::chrono::steady_clock::now() + wait;
  for (;;) {
    for (auto it = running_.begin(); it != running_.end();) {
      int status = 0;
      rusage usage{};
      const pid_t done = wait4(it->first, &status, WNOHANG, &usage);
      if (done != it->first) {
        ++it;
        continue;
      }
      TPointExit e;
      e.Point = it->second.point;
      e.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      if (!e.Ok) e.Reason = ExitReason(status);
      e.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - it->second.began).count();
      e.Cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
      ended.push_back(e);
      it = running_.erase(it);
    }
    if (!ended.empty() || running_.empty() || std::chrono::steady_clock::now() >= until) return ended;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void TPointProcesses::EndAll() {
  for (const auto& [pid, child] : running_) kill(pid, SIGTERM);
  for (const auto& [pid, child] : running_) {
    int status = 0;
    waitpid(pid, &status, 0);
  }
  running_.clear();
}

}  // namespace tavora
