/*
 * Runs one replay at a time as a child process of the given program and turns that process's
 * output into a state the user interface polls. Start builds the command line, resets the shared
 * state under the mutex and starts Run on a worker thread. Run reads the child's output through a
 * pipe and hands each line to Take, which records the simulated time, the total, the folder, the
 * report path and the latest error lines. Once the child has ended, Run calls Finish, which reads
 * the report and sets Done or Failed. State copies the state under the same mutex, while stop_ is
 * read by Run without it.
 */
#include "transient/replay_job.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>

#include "link/link_process.h"
#include "platform/safe_files.h"

namespace tavora {

namespace fs = std::filesystem;

namespace {

// Take keeps at most this many of the child's error lines and drops the oldest when another
// arrives.
constexpr std::size_t kErrorsKept = 8;
// 4 << 20 bytes is 4 MiB. A larger report is not read, so the report stays empty and Finish marks
// the replay as failed.
constexpr std::uintmax_t kLargestReport = 4u << 20;  // bytes of replay.md shown

// Splits a Markdown table row on '|' and trims the spaces around each cell. For example, "| a | b
// | " gives {"a", "b"}: the piece before the first bar is skipped, and the blank after the last
// bar is removed.
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::stringstream in(line);
  std::string cell;
  std::getline(in, cell, '|');  // before the first bar
  while (std::getline(in, cell, '|')) {
    const auto first = cell.find_first_not_of(' '), last = cell.find_last_not_of(' ');
    // A cell of spaces alone becomes an empty text.
    cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
  }
  if (!cells.empty() && cells.back().empty()) cells.pop_back();  // after the last bar
  return cells;
}

// Text that std::stod cannot parse, such as "" or "-", becomes NaN instead of throwing. A leading
// number is still taken, so "12 s" gives 12.
double Number(const std::string& text) {
  try {
    return std::stod(text);
  } catch (const std::exception&) {
    return NAN;
  }
}

// "h:mm:ss" of the progress line in seconds.
double Seconds(const std::smatch& m) {
  // For example, "1:02:03" gives 3600 + 120 + 3 = 3723 s.
  return std::stod(m[1]) * 3600 + std::stod(m[2]) * 60 + std::stod(m[3]);
}

// The pipe's both ends, closed with it (the write end as soon as the child has its copy).
struct TPipe {
  // -1 marks an end that is not open. When pipe2 fails, both ends stay -1, and Run checks Read for
  // that.
  int Read = -1, Write = -1;
  TPipe() {
    int ends[2];
    // With O_CLOEXEC, neither end survives an exec in a child process.
    if (::pipe2(ends, O_CLOEXEC) == 0) Read = ends[0], Write = ends[1];
  }
  ~TPipe() {
    // CloseWrite sets Write to -1, so the destructor does not close an end a second time after Run
    // has already closed it.
    CloseWrite();
    if (Read >= 0) ::close(Read);
  }
  void CloseWrite() {
    if (Write >= 0) ::close(Write);
    Write = -1;
  }
  TPipe(const TPipe&) = delete;
  TPipe& operator=(const TPipe&) = delete;
};

}  // namespace

// Skips lines up to the summary header, skips the rule under it, then reads rows until the first
// line not starting with '|'. Rows with fewer than eight cells are skipped. A report without the
// header yields no rows.
std::vector<TReplaySummaryRow> ReadReplaySummary(const std::string& report) {
  std::vector<TReplaySummaryRow> rows;
  std::stringstream in(report);
  std::string line;
  while (std::getline(in, line) && !line.starts_with("| quantity | unit | rows |")) {
  }
  std::getline(in, line);  // the rule under the header
  while (std::getline(in, line) && line.starts_with("|")) {
    const auto cells = Cells(line);
    if (cells.size() < 8) continue;
    TReplaySummaryRow row;
    // "title (abbreviation)": the title may hold brackets of its own.
    const auto open = cells[0].rfind(" (");
    // rfind takes the last " (", so "Flow (zone 1) (Q1)" gives the quantity "Flow (zone 1)" and
    // the abbreviation "Q1".
    row.Quantity = open == std::string::npos ? cells[0] : cells[0].substr(0, open);
    if (open != std::string::npos && cells[0].ends_with(")"))
      row.Log = cells[0].substr(open + 2, cells[0].size() - open - 3);
    row.Unit = cells[1];
    row.Rows = static_cast<int>(Number(cells[2]));
    row.Largest = Number(cells[3]);
    row.At = cells[4];
    row.Mean = Number(cells[5]);
    row.Tolerance = Number(cells[6]);
    // Any text other than "yes" reads as outside the tolerance.
    row.Within = cells[7] == "yes";
    rows.push_back(std::move(row));
  }
  return rows;
}

TReplayJob::TReplayJob(fs::path program) : program_(std::move(program)) {}

TReplayJob::~TReplayJob() {
  // Run checks stop_ while it reads and waits, stops the child and returns; the join then waits
  // for that.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

bool TReplayJob::Start(const fs::path& log, double total, const std::string& caster) {
  std::lock_guard lock(mutex_);
  if (state_.Phase == TReplayPhase::Running) return false;
  // Joining here cannot block long, because the phase is no longer Running, so Run has reached its
  // end.
  if (thread_.joinable()) thread_.join();  // the last one has ended: its thread is done
  std::vector<std::string> argv = {program_.string(), "replay", log.string(), "--progress"};
  if (!caster.empty()) argv.insert(argv.end(), {"--caster", caster});
  // The Id grows by one per replay, so a poller can tell replays apart. Total keeps the caller's
  // value until the child reports its own length.
  state_ = {state_.Id + 1, TReplayPhase::Running, log.filename().string(), 0, total, {}, {}, {}, {}};
  errors_.clear();
  report_file_.clear();
  stop_ = false;
  thread_ = std::thread(&TReplayJob::Run, this, std::move(argv));
  return true;
}

TReplayJobState TReplayJob::State() const {
  std::lock_guard lock(mutex_);
  return state_;
}

// The child is started, read and awaited on this thread alone: it ends with the thread that
// started it, and no other thread handles its process id.
void TReplayJob::Run(std::vector<std::string> argv) {
  // Stays 1 when the child never starts or an exception is thrown, so Finish marks the replay as
  // failed.
  int status = 1;
  try {
    TPipe pipe;
    TChildProcess child;
    if (pipe.Read < 0 || !child.Start(argv, pipe.Write)) {
      std::lock_guard lock(mutex_);
      errors_.push_back("the replay's process could not be started");
    } else {
      // The parent's copy of the write end must be closed here. Otherwise read would never return
      // 0, because the pipe would stay open after the child exits.
      pipe.CloseWrite();
      std::string pending;
      char buffer[4096];
      for (;;) {
        if (stop_) {
          child.Stop();
          break;
        }
        pollfd ready{pipe.Read, POLLIN, 0};
        // With a 200 ms timeout, stop_ is checked at least that often even while the child is
        // silent. Poll errors simply loop.
        if (::poll(&ready, 1, 200) <= 0) continue;
        const ssize_t got = ::read(pipe.Read, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // the child has closed its output: it ends
        pending.append(buffer, static_cast<std::size_t>(got));
        // Progress comes as lines ended by a carriage return, the rest by a line feed.
        for (std::size_t end; (end = pending.find_first_of("\r\n")) != std::string::npos;) {
          // An empty piece between "\r" and "\n" also reaches Take, where it matches no pattern.
          Take(pending.substr(0, end));
          pending.erase(0, end + 1);
        }
      }
      // This handles a last line that has no terminator.
      if (!pending.empty()) Take(pending);
      std::optional<int> ended;
      // Wait(0.2) returns nothing until the child has ended. While stop_ is set, each turn asks
      // the child to stop again.
      while (!(ended = child.Wait(0.2)))
        if (stop_) child.Stop();
      status = *ended;
    }
  } catch (const std::exception& e) {
    std::lock_guard lock(mutex_);
    errors_.push_back(e.what());
  }
  try {
    // Finish runs even when the child never started, so the kept error becomes the failure
    // message.
    Finish(status);
  } catch (const std::exception& e) {
    std::lock_guard lock(mutex_);
    state_.Phase = TReplayPhase::Failed;
    state_.Message = e.what();
  }
}

void TReplayJob::Take(const std::string& line) {
  // For example, "simulated 1:02:03" sets Time to 3723 s.
  static const std::regex progress(R"(simulated\s+(\d+):(\d{2}):(\d{2}))");
  static const std::regex length(R"(^Transient file .*: \d+ rows over (\d+) s)");
  std::smatch m;
  std::lock_guard lock(mutex_);
  if (std::regex_search(line, m, progress)) {
    state_.Time = Seconds(m);
  } else if (std::regex_search(line, m, length)) {
    // The maximum with 1 keeps Total positive, so "... over 0 s" gives 1.
    state_.Total = std::max(std::stod(m[1]), 1.0);  // the study's own length
  } else if (line.starts_with("Report: ")) {
    report_file_ = line.substr(8);
  } else if (const auto in = line.find(" from molten steel in "); line.starts_with("Replay of ") &&
                                                                   in != std::string::npos) {
    // 22 is the length of " from molten steel in ", so the folder is the rest of the line.
    state_.Folder = line.substr(in + 22);
  } else if (line.starts_with("tavora: ")) {
    if (errors_.size() == kErrorsKept) errors_.erase(errors_.begin());
    errors_.push_back(line.substr(8));
  }
}

void TReplayJob::Finish(int status) {
  std::string report_file, message;
  {
    std::lock_guard lock(mutex_);
    // The report path and the errors are copied under the lock, and the file is read without it,
    // so State() is not held up by the read.
    report_file = report_file_;
    for (const auto& e : errors_) message += (message.empty() ? "" : "\n") + e;
  }
  std::string report;
  std::error_code ec;
  // If the size cannot be read, ec is set and the report is not read.
  if (!report_file.empty() && fs::file_size(report_file, ec) <= kLargestReport && !ec)
    report = ReadFileWhole(report_file);
  std::lock_guard lock(mutex_);
  // A stop takes precedence over the exit status.
  if (stop_) {
    state_.Phase = TReplayPhase::Failed;
    state_.Message = "The replay was stopped";
  } else if (status != 0 || report.empty()) {
    state_.Phase = TReplayPhase::Failed;
    // The kept error lines are joined one per line; without any, the exit status is named.
    state_.Message = message.empty() ? fmt::format("The replay ended with status {}", status)
                                     : message;
  } else {
    state_.Phase = TReplayPhase::Done;
    // Time is set to Total so the progress reads as complete. The folder comes from the report's
    // own location.
    state_.Time = state_.Total;
    state_.Folder = fs::path(report_file).parent_path().string();
    state_.Report = std::move(report);
    state_.Summary = ReadReplaySummary(state_.Report);
  }
}

}  // namespace tavora
