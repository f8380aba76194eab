// The plant link's Node.js programs as child processes of Tavora: where they are, how they are
// started (with the stop signals that the program blocks for itself unblocked again), and a
// keeper that restarts the gateway when it ends by accident while `tavora serve` runs.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tavora {

/// The folder of the link's programs: `TAVORA_LINK_ROOT` when set, else "link" next to the
/// program, else the source tree's "link" beside the build folder; empty when none holds the
/// built gateway (dist/gateway.js).
std::filesystem::path FindLinkRoot();

/// A file shipped with the program ("examples/…"): next to the program or in the source tree
/// above the build folder; empty when neither has it.
std::filesystem::path FindShipped(const std::filesystem::path& name);

/// The folder the link keeps its certificates in: that of the settings workbook when the
/// settings exist, else the working folder.
std::filesystem::path LinkSettingsFolder();

/// The Node.js program: `TAVORA_NODE` when set, else "node" on the PATH; empty when not found.
std::string FindNode();

/// The command line of one of the link's programs ("gateway" or "simulator").
std::vector<std::string> LinkCommand(const std::filesystem::path& root, const std::string& node,
                                     const std::string& program,
                                     const std::vector<std::string>& args);

/// One child process. Its stop sends SIGTERM, waits up to `grace` seconds and then kills it.
class TChildProcess {
 public:
  TChildProcess() = default;
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  /// Starts `argv` (argv[0] the program's path) in a process group of its own; the child ends
  /// with the thread that started it. `output`, when given, takes the child's standard output
  /// and error, and the child keeps no other file of this process open. False when it cannot
  /// be started.
  bool Start(const std::vector<std::string>& argv, int output = -1);
  /// Waits until the child ends (at most `seconds`, negative: no limit); its exit status, or
  /// nullopt while it still runs. 128 + n for a child ended by signal n.
  std::optional<int> Wait(double seconds);
  void Stop(double grace = 10);
  bool Running();
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

/// The gateway beside a running model: started at once, restarted after a pause when it ends by
/// accident (not after a configuration error, status 2), stopped with the keeper.
class TLinkKeeper {
 public:
  explicit TLinkKeeper(std::vector<std::string> argv, double restart_pause = 5);
  ~TLinkKeeper();
  TLinkKeeper(const TLinkKeeper&) = delete;
  TLinkKeeper& operator=(const TLinkKeeper&) = delete;

  bool Start();

 private:
  void Keep();

  std::vector<std::string> argv_;
  double restart_pause_;
  TChildProcess child_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

/// The exit status of a gateway that found its configuration unusable (no restart helps).
inline constexpr int kLinkConfigurationStatus = 2;

}  // namespace tavora
