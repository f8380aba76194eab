// The worker processes of a sweep on one machine: each point is computed by the program itself
// ("tavora sweep-point") started in the point's folder, its output going to the folder's log.
// A process that dies with its parent never lives on to write into a folder that a later run
// has handed to another process.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tavora {

struct TPointExit {
  std::size_t Point = 0;  ///< 0-based index in the plan
  bool Ok = false;        ///< exit status 0
  std::string Reason;     ///< why not (exit status or signal)
  double Wall = 0;        ///< s
  double Cpu = 0;         ///< processor time of the point's process, s (its cost on a shared machine)
};

class TPointProcesses {
 public:
  /// `program`: the executable to start (normally this program's own file).
  TPointProcesses(std::filesystem::path program, int slots);
  ~TPointProcesses();  // ends the processes still running
  TPointProcesses(const TPointProcesses&) = delete;
  TPointProcesses& operator=(const TPointProcesses&) = delete;

  int Free() const { return slots_ - static_cast<int>(running_.size()); }
  int Running() const { return static_cast<int>(running_.size()); }
  /// Starts point `point` in `folder` (which holds its point.json). false, with `error`, when the
  /// process cannot be started.
  bool Start(std::size_t point, const std::filesystem::path& folder, std::string& error);
  /// The processes that have ended since the last call; waits up to `wait` for the first one.
  std::vector<TPointExit> Reap(std::chrono::milliseconds wait);
  /// Sends SIGTERM to every running process and waits for them all.
  void EndAll();

 private:
  struct Child {
    std::size_t point;
    std::chrono::steady_clock::time_point began;
  };
  std::filesystem::path program_;
  int slots_;
  std::map<pid_t, Child> running_;
};

/// This program's own file (for starting the point processes).
std::filesystem::path OwnProgram();

}  // namespace tavora
