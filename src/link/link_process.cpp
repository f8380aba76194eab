/*
 * Locates Node.js, the built link folder and shipped files, builds the link's command lines and
 * runs them as child processes. TChildProcess forks and execs a command, then reaps it through
 * Wait, which keeps the exit status once the child is gone; Stop escalates from SIGTERM to
 * SIGKILL. TLinkKeeper owns one TChildProcess and a watcher thread. Start launches both, the
 * thread restarts the child after a pause when it ends, and the destructor stops the thread before
 * the child.
 */
#include "link/link_process.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "app/report_message.h"
#include "app/setting.h"
#include "platform/number_format.h"
#include "platform/paths.h"

namespace tavora {

namespace fs = std::filesystem;

namespace {

constexpr int kCodeCannotStart = 573;
constexpr int kCodeEnded = 574;

// The program's folder without its trailing separator.
fs::path ProgramDir() { return fs::path(ProgramFolder()).parent_path(); }

bool HasGateway(const fs::path& root) {
  std::error_code ec;
  return !root.empty() && fs::is_regular_file(root / "dist" / "gateway.js", ec);
}

}  // namespace

fs::path FindLinkRoot() {
  // A non-empty TAVORA_LINK_ROOT decides alone: if it lacks dist/gateway.js the result is empty,
  // and the folders next to the program are not tried.
  if (const char* given = std::getenv("TAVORA_LINK_ROOT"); given && *given)
    return HasGateway(given) ? fs::path(given) : fs::path();
  const fs::path dir = ProgramDir();
  for (const fs::path& candidate : {dir / "link", dir.parent_path() / "link"})
    if (HasGateway(candidate)) return candidate;
  return {};
}

fs::path FindShipped(const fs::path& name) {
  std::error_code ec;
  const fs::path dir = ProgramDir();
  for (const fs::path& candidate : {dir / name, dir.parent_path() / name})
    if (fs::exists(candidate, ec)) return candidate;
  return {};
}

fs::path LinkSettingsFolder() {
  std::error_code ec;
  if (Setting && !Setting->lXLSConfigName.empty())
    return fs::absolute(fs::path(Setting->lXLSConfigName), ec).parent_path();
  return fs::current_path(ec);
}

std::string FindNode() {
  if (const char* given = std::getenv("TAVORA_NODE"); given && *given) return given;
  const char* path = std::getenv("PATH");
  // Entries are tried left to right, for example /usr/bin then /bin when PATH is unset. An empty
  // entry gives a bare "node", which access checks relative to the working folder.
  std::string rest = path ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const fs::path candidate = fs::path(rest.substr(0, colon)) / "node";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    if (colon == std::string::npos) break;
    rest.erase(0, colon + 1);
  }
  return {};
}

std::vector<std::string> LinkCommand(const fs::path& root, const std::string& node,
                                     const std::string& program,
                                     const std::vector<std::string>& args) {
  std::vector<std::string> argv = {node, (root / "dist" / (program + ".js")).string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

TChildProcess::~TChildProcess() { Stop(); }

bool TChildProcess::Start(const std::vector<std::string>& argv, int output) {
  if (argv.empty()) return false;
  std::vector<char*> raw;
  for (const auto& a : argv) raw.push_back(const_cast<char*>(a.c_str()));
  raw.push_back(nullptr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // Only calls that are safe between fork and exec. The child gets a process group of its
    // own, so that a Ctrl-C on the terminal reaches Tavora alone, which stops its children in
    // order (the gateway's last words to the plant before the plant itself); it ends with its
    // parent, however that ends. The program blocks the stop signals in every thread to take
    // them itself: the child gets them back.
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent ended before prctl took effect, the death signal would never come, so the
    // child quits at once.
    if (::getppid() != parent) ::_exit(127);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    if (output >= 0) {
      if (::dup2(output, 1) < 0 || ::dup2(output, 2) < 0) ::_exit(126);
      ::close_range(3, ~0U, 0);  // no pipe or socket of this process is held open by the child
    }
    ::execv(raw[0], raw.data());
    ::_exit(127);
  }
  pid_ = pid;
  status_.reset();
  return true;
}

std::optional<int> TChildProcess::Wait(double seconds) {
  if (pid_ <= 0) return status_;
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    int raw = 0;
    // A negative limit blocks in waitpid. Otherwise WNOHANG polls every 50 ms until the limit, so
    // Wait(0) checks once and Wait(0.5) about ten times.
    const pid_t ended = ::waitpid(pid_, &raw, seconds < 0 ? 0 : WNOHANG);
    if (ended == pid_ || (ended < 0 && errno != EINTR)) {
      // A waitpid error other than EINTR, such as no such child, is taken as status 1. A child
      // killed by SIGTERM (signal 15) gives 143.
      status_ = ended < 0              ? 1
                : WIFSIGNALED(raw)     ? 128 + WTERMSIG(raw)
                                       : WEXITSTATUS(raw);
      pid_ = -1;
      return status_;
    }
    if (seconds >= 0 && std::chrono::steady_clock::now() >= until) return std::nullopt;
    if (seconds >= 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool TChildProcess::Running() { return pid_ > 0 && !Wait(0); }

void TChildProcess::Stop(double grace) {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  // SIGKILL and an unbounded wait follow only when the child outlives the grace period (10 s by
  // default).
  if (Wait(grace)) return;
  ::kill(pid_, SIGKILL);
  Wait(-1);
}

TLinkKeeper::TLinkKeeper(std::vector<std::string> argv, double restart_pause)
    : argv_(std::move(argv)), restart_pause_(restart_pause) {}

TLinkKeeper::~TLinkKeeper() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // The watcher is joined before the child is stopped, so it cannot start a new child after Stop.
  if (thread_.joinable()) thread_.join();
  child_.Stop();
}

bool TLinkKeeper::Start() {
  if (!child_.Start(argv_)) {
    ReportMessage(kKindError, kCodeCannotStart, "Plant link cannot be started: " + argv_[0]);
    return false;
  }
  thread_ = std::thread([this] { Keep(); });
  return true;
}

void TLinkKeeper::Keep() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // The lock is released during the wait so that the destructor can set stopping_. While the
    // child runs, one round takes about a second: up to 0.5 s in Wait and up to 500 ms on the
    // condition variable.
    lock.unlock();
    const auto status = child_.Wait(0.5);
    lock.lock();
    if (!status) {
      wake_.wait_for(lock, std::chrono::milliseconds(500), [this] { return stopping_; });
      continue;
    }
    if (stopping_) break;
    if (*status == kLinkConfigurationStatus) {
      ReportMessage(kKindError, kCodeEnded,
                    "Plant link ended: its configuration is not usable (see its messages)");
      return;
    }
    ReportMessage(kKindWarning, kCodeEnded,
                  Format("Plant link ended (status %d): started again in %.0f s", *status,
                         restart_pause_));
    if (wake_.wait_for(lock, std::chrono::duration<double>(restart_pause_),
                       [this] { return stopping_; }))
      break;
    // A failed start leaves pid_ at -1 and the previous status in place. The next Wait therefore
    // returns that status at once, and the loop warns, pauses and tries again.
    if (!child_.Start(argv_))
      ReportMessage(kKindError, kCodeCannotStart, "Plant link cannot be started: " + argv_[0]);
  }
}

}  // namespace tavora
