/*
 * Runs a sweep from one process. Run prepares and locks the folder, then loops through starting
 * local point processes, polling remote workers and reaping ended processes, until the queue
 * reports that all have ended or a signal is set. Every assignment, local or remote, goes through
 * Next, and every end goes through Ended. Ended checks the record against the point's inputs,
 * stores it in the point's folder and tells the queue whether the point succeeded. The state and
 * table files are rewritten after each end, and the results and the exit status follow the loop.
 */
#include "sweep/sweep_coordinator.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fmt/format.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "app/report_message.h"
#include "platform/safe_files.h"
#include "sweep/sweep_point.h"
#include "sweep/sweep_results.h"

namespace tavora {

using nlohmann::json;
namespace fs = std::filesystem;

// A nonzero value stops new assignments and becomes the exit status 128 + signal.
std::atomic<int> SweepSignal{0};

namespace {

constexpr int kCodeStarted = 724, kCodeFolder = 725, kCodeRetried = 721, kCodeFailed = 722,
              kCodeInterrupted = 723, kCodeEnded = 726, kCodeStale = 727;

std::string Duration(double s) {
  // A negative, NaN or very large value prints as ?. Other values are rounded to whole seconds, so
  // 3725.4 gives 1:02:05 and 65 gives 1:05.
  if (!(s >= 0) || s > 1e8) return "?";
  const long t = static_cast<long>(s + 0.5);
  if (t >= 3600) return fmt::format("{}:{:02d}:{:02d}", t / 3600, t / 60 % 60, t % 60);
  return fmt::format("{}:{:02d}", t / 60, t % 60);
}

// A record handed in must be a complete record of the point it is said to be.
bool RecordFits(const std::string& text, const json& inputs) {
  try {
    const json record = json::parse(text);
    // The inputs must equal the point's own inputs exactly, so a record from another point or plan
    // is refused. Text that does not parse counts as not fitting.
    return record.is_object() && record.contains("figures") && record.value("inputs", json()) == inputs;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

fs::path SweepFolder(const fs::path& output, const TSweepPlan& plan) {
  return output / ("sweep-" + plan.Name);
}

TSweepCoordinator::TSweepCoordinator(TSweepPlan plan, fs::path sweep, TSweepRunOptions options,
                                     std::ostream& out)
    : plan_(std::move(plan)), sweep_(std::move(sweep)), options_(std::move(options)), out_(out) {
  if (options_.Program.empty()) options_.Program = OwnProgram();
  // The points' processes start in their folders: the names must not depend on where they are.
  std::error_code ec;
  // Made absolute once, so the point processes, which start in their own folders, still resolve
  // the paths.
  sweep_ = fs::absolute(sweep_, ec).lexically_normal();
}

TSweepCoordinator::~TSweepCoordinator() {
  local_.reset();  // its processes end before the folder's lock is let go
  if (lock_ >= 0) close(lock_);
}

// Errors reach the terminal through the reporter's console; messages are printed here.
void TSweepCoordinator::Report(int code, bool error, const std::string& text) {
  ReportMessage(error ? kKindError : kKindMessage, code, text);
  if (!error) out_ << text << std::endl;
}

// The folder, locked against a second sweep in it; the plan beside the points; a folder and a
// point.json for each point; the points whose records are complete are left alone.
bool TSweepCoordinator::Prepare() {
  std::error_code ec;
  fs::create_directories(sweep_, ec);
  // The lock belongs to this descriptor until the destructor closes it. O_CLOEXEC keeps the
  // descriptor out of the programs that are executed.
  lock_ = open((sweep_ / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock_ < 0) {
    Report(kCodeFolder, true, fmt::format("the sweep's folder \"{}\" cannot be written", sweep_.string()));
    return false;
  }
  // Non-blocking, so a second sweep in the same folder fails at once instead of waiting.
  if (flock(lock_, LOCK_EX | LOCK_NB) != 0) {
    Report(kCodeFolder, true,
           fmt::format("another sweep is computing in \"{}\"; wait for it or stop it", sweep_.string()));
    return false;
  }
  std::vector<std::size_t> todo;
  std::size_t stale = 0;
  try {
    for (std::size_t i = 0; i < plan_.PointCount(); ++i) {
      const fs::path folder = PointFolder(sweep_, i);
      const json inputs = plan_.PointInputs(i);
      if (PointComplete(folder, inputs)) {
        ++skipped_;
        continue;
      }
      fs::create_directories(folder);
      // A readable record that is not complete for these inputs counts as stale. Its result and
      // failure files are then removed.
      if (!ReadPointRecord(folder).is_null()) ++stale;
      fs::remove(folder / kPointResultFile, ec);
      fs::remove(folder / kPointFailureFile, ec);
      RemoveStalePartFiles(folder);
      // point.json is written only when its text differs, as on a first run or after the plan
      // changed.
      if (ReadFileWhole(folder / kPointInputsFile) != inputs.dump(1)) WriteFileWhole(folder / kPointInputsFile, inputs.dump(1));
      todo.push_back(i);
    }
  } catch (const std::exception& e) {
    Report(kCodeFolder, true, fmt::format("the sweep's folder cannot be prepared: {}", e.what()));
    return false;
  }
  if (stale > 0)
    Report(kCodeStale, false,
           fmt::format("{} points hold results of another plan and are computed again", stale));
  // Worker 0 is this process's own pool; the remote workers are numbered 1 to Count().
  const int workers = 1 + (remote_ ? remote_->Count() : 0);
  queue_ = std::make_unique<TSweepQueue>(std::move(todo), workers);
  return true;
}

std::optional<TSweepCoordinator::TAssignment> TSweepCoordinator::Next(int worker) {
  if (Stopping() || !queue_) return std::nullopt;
  const auto point = queue_->Next(worker);
  if (!point) return std::nullopt;
  // Keeps the last worker each point was given, for the worker field of the state file.
  where_[*point] = worker;
  const fs::path folder = PointFolder(sweep_, *point);
  return TAssignment{*point, folder.string(), plan_.PointInputs(*point).dump(1)};
}

void TSweepCoordinator::Ended(const TPointExit& end, int worker, const std::string& record) {
  if (!queue_) return;
  const std::size_t point = end.Point;
  bool ok = end.Ok;
  const fs::path folder = PointFolder(sweep_, point);
  std::string why = end.Reason;
  // An exit status of 0 is not enough: the record must also parse and match this point's inputs.
  if (ok && !RecordFits(record, plan_.PointInputs(point))) {
    ok = false;
    why = "the point's record is missing or incomplete";
  }
  // The file is written only when its text differs. For local points the record was read from this
  // same file, so nothing is normally written.
  if (ok) {
    try {
      // The record gathered from the worker is kept here, whether or not its folder is ours.
      if (ReadFileWhole(folder / kPointResultFile) != record) WriteFileWhole(folder / kPointResultFile, record);
    } catch (const std::exception& e) {
      ok = false;
      why = std::string("the record cannot be written: ") + e.what();
    }
  }
  if (Stopping() && !ok) {
    // Ended by the interruption: neither an attempt nor a failure.
    queue_->Abandon(worker);
    return;
  }
  const std::string where = worker == 0 ? "here" : fmt::format("on rank {}", worker);
  // true when the queue will hand the failed point out again; otherwise the failure is final.
  const bool retried = queue_->Ended(point, worker, ok, why);
  if (ok) {
    computed_[point] = end;
  } else if (retried) {
    ReportMessage(kKindWarning, kCodeRetried,
                  fmt::format("Point {} failed {} ({}); it is computed once more", point + 1, where, why));
  } else {
    Report(kCodeFailed, true, fmt::format("point {} failed twice: {}", point + 1, why));
    // The failure file stays in the point's folder until Prepare removes it before the point is
    // computed again.
    try {
      WriteFileWhole(folder / kPointFailureFile, why + "\n");
    } catch (const std::exception&) {
      // The table then shows the point as not computed.
    }
  }
  // Without the rewriting progress line, each success gets a line of its own.
  if (!options_.Progress && ok)
    out_ << fmt::format("point {} done {} in {:.1f} s ({:.1f} s of processor time)", point + 1, where, end.Wall,
                        end.Cpu)
         << std::endl;
  // State and table are rewritten after every end, failures included.
  WriteState();
}

void TSweepCoordinator::StartLocal() {
  while (local_->Free() > 0) {
    const auto a = Next(0);
    if (!a) return;
    std::string error;
    // A start failure goes through Ended like any other failed end, so the queue decides whether
    // to retry it.
    if (!local_->Start(a->Point, a->Folder, error)) Ended({a->Point, false, error, 0, 0}, 0, {});
  }
}

void TSweepCoordinator::ReapLocal() {
  // With remote workers the wait is short, so they are polled often; alone, the loop waits up to
  // 200 ms for a local end.
  for (const TPointExit& e : local_->Reap(std::chrono::milliseconds(remote_ ? 20 : 200))) {
    // Only a successful exit has its record read from the point's folder; a failed one passes an
    // empty record.
    const std::string record = e.Ok ? ReadFileWhole(PointFolder(sweep_, e.Point) / kPointResultFile) : std::string();
    Ended(e, 0, record);
  }
}

void TSweepCoordinator::ShowProgress(bool final) {
  if (!options_.Progress || !queue_) return;
  const std::size_t total = plan_.PointCount();
  const std::size_t done = skipped_ + queue_->Done();
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - began_).count();
  double per_point = 0;
  for (const auto& [p, e] : computed_) per_point += e.Wall;
  const int slots = options_.Jobs + (remote_ ? remote_->Slots() : 0);
  std::string left = "?";
  if (!computed_.empty()) {
    per_point /= static_cast<double>(computed_.size());
    // The mean wall time of the points computed in this run, times the points waiting or running,
    // divided by the slots. For example, a 40 s mean, 10 points left and 4 slots give 100 s, shown
    // as 1:40.
    left = Duration(per_point * static_cast<double>(queue_->Waiting() + queue_->Running()) / std::max(slots, 1));
  }
  // The carriage return rewrites the same line, and the trailing spaces cover a longer earlier
  // line.
  out_ << fmt::format("\r  points {}/{} done, {} running, {} failed, {} elapsed, about {} left   ", done, total,
                      queue_->Running(), queue_->Failed().size(), Duration(elapsed), left)
       << (final ? "\n" : "") << std::flush;
}

void TSweepCoordinator::WriteState() {
  json points = json::object();
  for (const auto& [p, e] : computed_)
    points[std::to_string(p + 1)] = {{"wall", e.Wall}, {"cpu", e.Cpu}, {"worker", where_.count(p) ? where_[p] : 0}};
  const json state = {
      {"name", plan_.Name},
      {"points", plan_.PointCount()},
      {"complete", skipped_ + (queue_ ? queue_->Done() : 0)},
      {"failed", queue_ ? queue_->Failed().size() : 0},
      {"running", queue_ ? queue_->Running() : 0},
      {"finished", queue_ && queue_->AllEnded()},
      {"workers", 1 + (remote_ ? remote_->Count() : 0)},
      {"slots", options_.Jobs + (remote_ ? remote_->Slots() : 0)},
      {"elapsed", std::chrono::duration<double>(std::chrono::steady_clock::now() - began_).count()},
      {"computed", points}};
  try {
    WriteFileWhole(sweep_ / kSweepStateFile, state.dump(1), TDurability::Scratch);
    const TSweepTable table = BuildSweepTable(plan_, sweep_);
    WriteFileWhole(sweep_ / kSweepTableCsv, SweepCsv(table), TDurability::Scratch);
  } catch (const std::exception&) {
    // Written again at the next point and at the end.
  }
}

int TSweepCoordinator::Run(TRemoteWorkers* remote) {
  remote_ = remote;
  began_ = std::chrono::steady_clock::now();
  // When preparation fails, the remote workers are still released before exiting with status 2.
  if (!Prepare()) {
    if (remote_) remote_->Finish(this);
    return 2;
  }
  const std::size_t total = plan_.PointCount();
  Report(kCodeStarted, false,
         fmt::format("Sweep \"{}\": {} points, {} complete already, {} to compute with {} processes at a time; "
                     "folder {}",
                     plan_.Name, total, skipped_, total - skipped_,
                     options_.Jobs + (remote_ ? remote_->Slots() : 0), sweep_.string()));
  WriteState();
  // The pool is made only after Prepare, so the folder is locked before any point process starts.
  local_ = std::make_unique<TPointProcesses>(options_.Program, options_.Jobs);
  // Each pass fills free local slots, serves remote workers and collects local ends. It then
  // sleeps briefly when nothing runs here, so the loop does not spin.
  while (!queue_->AllEnded() && !Stopping()) {
    StartLocal();
    if (remote_) remote_->Poll(*this);
    ReapLocal();
    if (local_->Running() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ShowProgress(false);
  }
  // The processes ended here are only waited for; their ends never reach Ended.
  if (Stopping()) local_->EndAll();
  // Finish gets the coordinator, so records that remote workers still report are taken in.
  if (remote_) remote_->Finish(this);
  ShowProgress(true);
  try {
    WriteSweepResults(plan_, sweep_);
  } catch (const std::exception& e) {
    Report(kCodeFolder, true, fmt::format("the sweep's results cannot be written: {}", e.what()));
  }
  WriteState();
  const std::size_t complete = skipped_ + queue_->Done();
  // A signal takes precedence over failures; for example, signal 2 gives exit status 130.
  if (const int signal = SweepSignal.load()) {
    Report(kCodeInterrupted, true,
           fmt::format("interrupted (signal {}): {} of {} points complete; the same command computes the others",
                       signal, complete, total));
    return 128 + signal;
  }
  double wall = 0, cpu = 0;
  for (const auto& [p, e] : computed_) wall += e.Wall, cpu += e.Cpu;
  // At least 1, so a run that computed nothing shows 0 s per point.
  const double n = std::max<double>(1.0, static_cast<double>(computed_.size()));
  Report(kCodeEnded, false,
         fmt::format("Sweep \"{}\" ended: {} of {} points complete, {} failed, in {} ({} computed now, "
                     "{:.1f} s per point, {:.1f} s of processor time per point); results in {}",
                     plan_.Name, complete, total, queue_->Failed().size(),
                     Duration(std::chrono::duration<double>(std::chrono::steady_clock::now() - began_).count()),
                     computed_.size(), wall / n, cpu / n, sweep_.string()));
  // Status 1 whenever the queue lists a failed point, even if every other point completed.
  return queue_->Failed().empty() ? 0 : 1;
}

}  // namespace tavora
