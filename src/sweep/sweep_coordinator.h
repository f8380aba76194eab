// The coordinator of a sweep: prepares the sweep's folder (the plan, a folder and a point.json
// per point), skips the points whose records are complete, hands the others out through the
// work queue to its own worker processes and to the workers of other processes (MPI ranks),
// takes their records in, shows the progress, and writes the table and the plots.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "sweep/point_processes.h"
#include "sweep/sweep_plan.h"
#include "sweep/sweep_queue.h"

namespace tavora {

/// The signal that interrupted the sweep (0: none). Safe to set from any thread.
extern std::atomic<int> SweepSignal;

class TSweepCoordinator;

/// Workers in other processes (the ranks of an MPI run); the coordinator polls them.
class TRemoteWorkers {
 public:
  virtual ~TRemoteWorkers() = default;
  /// Worker numbers 1 … Count() (the coordinator's own processes are worker 0).
  virtual int Count() const = 0;
  /// Point slots over all remote workers (for the estimate of the time left).
  virtual int Slots() const = 0;
  /// Takes the workers' messages in: requests for points (answered from the queue) and records.
  virtual void Poll(TSweepCoordinator& coordinator) = 0;
  /// Tells every worker to end, taking in what they still report (into `coordinator` unless
  /// null), until all have ended.
  virtual void Finish(TSweepCoordinator* coordinator) = 0;
};

struct TSweepRunOptions {
  int Jobs = 1;        ///< points computed at once by the coordinator's own processes
  bool Progress = true;  ///< a progress line that rewrites itself (a terminal), else a line per point
  std::filesystem::path Program;  ///< the program the point processes run (default: this one)
};

class TSweepCoordinator {
 public:
  /// `sweep`: the sweep's folder (made when missing). Progress and messages go to `out`; errors
  /// through the reporter (the application shows them on the terminal).
  TSweepCoordinator(TSweepPlan plan, std::filesystem::path sweep, TSweepRunOptions options,
                    std::ostream& out);
  ~TSweepCoordinator();

  /// Computes what is missing; returns the exit status (0: every point complete, 1: some
  /// failed, 128 + signal when interrupted, 2: the folder cannot be used).
  int Run(TRemoteWorkers* remote = nullptr);

  /// For the remote workers: the next point for `worker`, with its folder and point.json text.
  struct TAssignment {
    std::size_t Point;
    std::string Folder, Inputs;
  };
  std::optional<TAssignment> Next(int worker);
  /// A point's end on `worker`: `record` is the text of its result.json when it ended well.
  void Ended(const TPointExit& end, int worker, const std::string& record);
  bool AllEnded() const { return queue_ && queue_->AllEnded(); }
  bool Stopping() const { return SweepSignal.load() != 0; }

 private:
  bool Prepare();
  void StartLocal();
  void ReapLocal();
  void ShowProgress(bool final);
  void WriteState();
  void Report(int code, bool error, const std::string& text);

  TSweepPlan plan_;
  std::filesystem::path sweep_;
  TSweepRunOptions options_;
  std::ostream& out_;
  std::unique_ptr<TSweepQueue> queue_;
  std::unique_ptr<TPointProcesses> local_;
  TRemoteWorkers* remote_ = nullptr;
  int lock_ = -1;                       ///< the sweep folder's lock file
  std::size_t skipped_ = 0;             ///< complete before this run
  std::map<std::size_t, TPointExit> computed_;  ///< the points computed in this run
  std::map<std::size_t, int> where_;    ///< point → worker
  std::chrono::steady_clock::time_point began_;
};

/// The folder of the plan's sweep in `output`: "sweep-" + its name.
std::filesystem::path SweepFolder(const std::filesystem::path& output, const TSweepPlan& plan);

}  // namespace tavora
