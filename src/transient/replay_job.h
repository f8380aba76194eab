// One replay of a logged heat at a time for the user interface. The replay recomputes the heat
// with the program-wide model (its settings' folders bent into the replay's own folder), so it
// cannot share a process with a live run: it runs as a child process, `tavora replay LOG`, of
// this program's own file. Its output is read as it comes (the simulated time reached) and its
// report is read once it has ended.
#pragma once

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tavora {

/// One line of the report's summary table.
struct TReplaySummaryRow {
  std::string Quantity;  ///< what it is
  std::string Log;       ///< the log's abbreviation
  std::string Unit;
  int Rows = 0;
  double Largest = 0;  ///< largest |recomputed − logged|
  std::string At;      ///< simulated time of the largest (h:mm:ss)
  double Mean = 0;
  double Tolerance = 0;
  bool Within = true;
};

/// The summary table of a replay report (replay.md); empty when the text holds none.
std::vector<TReplaySummaryRow> ReadReplaySummary(const std::string& report);

enum class TReplayPhase { Idle, Running, Done, Failed };

struct TReplayJobState {
  int Id = 0;  ///< counts the replays started
  TReplayPhase Phase = TReplayPhase::Idle;
  std::string Log;            ///< the log's file name
  double Time = 0;            ///< simulated s reached
  double Total = 0;           ///< simulated s of the log
  std::string Folder;         ///< where the replay writes
  std::string Report;         ///< replay.md (when done)
  std::vector<TReplaySummaryRow> Summary;
  std::string Message;        ///< why it failed
};

class TReplayJob {
 public:
  /// `program`: the executable that replays (normally this program's own file).
  explicit TReplayJob(std::filesystem::path program);
  ~TReplayJob();  // a replay still running is stopped
  TReplayJob(const TReplayJob&) = delete;
  TReplayJob& operator=(const TReplayJob&) = delete;

  /// Starts the replay of `log` (`total` simulated s long) with `caster` (empty: the
  /// settings'); false while another one runs.
  bool Start(const std::filesystem::path& log, double total, const std::string& caster);
  TReplayJobState State() const;

 private:
  void Run(std::vector<std::string> argv);
  void Take(const std::string& line);
  void Finish(int status);

  std::filesystem::path program_;
  mutable std::mutex mutex_;
  TReplayJobState state_;
  std::vector<std::string> errors_;  ///< the child's "tavora: …" lines
  std::string report_file_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace tavora
