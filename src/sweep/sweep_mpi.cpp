/*
 * Runs a sweep across MPI ranks by text messages on MPI_COMM_WORLD. A worker rank sends kReady
 * when one of its process slots is free, and rank 0's TMpiWorkers answers each request with a
 * kAssign point taken from the coordinator. The worker starts that point's process and returns its
 * record in kResult. Finish sends kStop to every worker and polls until each has answered kBye.
 * Without MPI, the same functions report no MPI build, give no remote workers and make
 * RunMpiWorker return 2. Launcher detection reads only environment variables, so it works in
 * either build.
 */
#include "sweep/sweep_mpi.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#ifdef TAVORA_HAVE_MPI
// The C interface only: the C++ bindings are deprecated and not warning-free.
#define OMPI_SKIP_MPICXX 1
#define MPICH_SKIP_MPICXX 1
#include <mpi.h>
#endif

#include "platform/safe_files.h"
#include "sweep/point_processes.h"
#include "sweep/sweep_point.h"

namespace tavora {

namespace fs = std::filesystem;
using nlohmann::json;

// Any one of these variables counts as a launch under an MPI launcher.
bool LaunchedByMpiLauncher() {
  for (const char* name : {"OMPI_COMM_WORLD_SIZE", "PMIX_RANK", "PMI_RANK", "PMI_SIZE"})
    if (std::getenv(name)) return true;
  return false;
}

// Takes the first rank variable present; atoi gives 0 for text that is not a number, the same as
// no launcher.
int LauncherRank() {
  for (const char* name : {"OMPI_COMM_WORLD_RANK", "PMIX_RANK", "PMI_RANK"})
    if (const char* v = std::getenv(name)) return std::atoi(v);
  return 0;
}

#ifndef TAVORA_HAVE_MPI

bool SweepMpiBuilt() { return false; }
TMpiSession::TMpiSession() {}
TMpiSession::~TMpiSession() {}
std::unique_ptr<TRemoteWorkers> MpiWorkers(const TMpiSession&, int) { return nullptr; }
int RunMpiWorker(const TMpiSession&, int, const fs::path&) { return 2; }

#else

namespace {

// Messages between the ranks, each one text.
enum Tag : int {
  kReady = 1,   ///< worker → 0: a slot is free
  kAssign = 2,  ///< 0 → worker: {"point", "folder", "inputs"}
  kResult = 3,  ///< worker → 0: {"point", "ok", "reason", "record", "wall", "cpu"}
  kStop = 4,    ///< 0 → worker: end (running points are ended)
  kBye = 5,     ///< worker → 0: ended
};

// Blocking send of the text's bytes; an empty text sends a zero-length message whose tag alone
// carries the meaning.
void Send(int to, Tag tag, const std::string& text) {
  MPI_Send(text.data(), static_cast<int>(text.size()), MPI_CHAR, to, tag, MPI_COMM_WORLD);
}

/// The next message from `from` (MPI_ANY_SOURCE: anyone), if one is waiting.
bool Receive(int from, int& source, int& tag, std::string& text) {
  int flag = 0;
  MPI_Status status;
  // A non-blocking probe lets callers interleave polling with reaping processes; the probed status
  // gives the size, so the buffer is sized exactly before the matching receive.
  MPI_Iprobe(from, MPI_ANY_TAG, MPI_COMM_WORLD, &flag, &status);
  if (!flag) return false;
  int count = 0;
  MPI_Get_count(&status, MPI_CHAR, &count);
  text.assign(static_cast<std::size_t>(count), '\0');
  // Receives from the probed source and tag rather than from `from`, so with MPI_ANY_SOURCE the
  // message read is the one just measured.
  MPI_Recv(text.data(), count, MPI_CHAR, status.MPI_SOURCE, status.MPI_TAG, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
  source = status.MPI_SOURCE;
  tag = status.MPI_TAG;
  return true;
}

class TMpiWorkers : public TRemoteWorkers {
 public:
  // One request counter per rank, indexed by rank; rank 0's entry is never touched, since only
  // ranks 1 and up are polled.
  TMpiWorkers(int size, int jobs) : size_(size), jobs_(jobs), asking_(static_cast<std::size_t>(size), 0) {}

  int Count() const override { return size_ - 1; }
  // Rank 0 is not counted: with 4 ranks and 2 jobs each there are 3 workers and 6 slots.
  int Slots() const override { return (size_ - 1) * jobs_; }

  void Poll(TSweepCoordinator& c) override {
    int source = 0, tag = 0;
    std::string text;
    while (Receive(MPI_ANY_SOURCE, source, tag, text)) Take(&c, source, tag, text);
    for (int w = 1; w < size_; ++w) {
      while (asking_[w] > 0) {
        const auto a = c.Next(w);
        if (!a) break;
        Send(w, kAssign, json{{"point", a->Point}, {"folder", a->Folder}, {"inputs", a->Inputs}}.dump());
        --asking_[w];
      }
    }
  }

  // Stop goes to every worker, busy or not; results that still arrive before each kBye are passed
  // to `c` when it is not null.
  void Finish(TSweepCoordinator* c) override {
    for (int w = 1; w < size_; ++w) Send(w, kStop, {});
    int source = 0, tag = 0;
    std::string text;
    // Counts distinct ranks that have said kBye and loops until all size_ - 1 have done so,
    // sleeping 10 ms after each empty probe.
    while (static_cast<int>(ended_.size()) < size_ - 1) {
      if (Receive(MPI_ANY_SOURCE, source, tag, text)) Take(c, source, tag, text);
      else std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

 private:
  void Take(TSweepCoordinator* c, int source, int tag, const std::string& text) {
    // Each kReady is one free slot; a worker sends another only after it receives an assignment,
    // so each rank has at most one request outstanding.
    if (tag == kReady) ++asking_[source];
    if (tag == kBye) ended_.insert(source);
    // Only results are parsed, and only when there is a coordinator; with a null one, results are
    // dropped.
    if (tag != kResult || !c) return;
    try {
      const json r = json::parse(text);
      const TPointExit end{r["point"].get<std::size_t>(), r["ok"].get<bool>(), r["reason"].get<std::string>(),
                           r["wall"].get<double>(), r["cpu"].get<double>()};
      c->Ended(end, source, r["record"].get<std::string>());
    } catch (const std::exception&) {
      // A garbled message: the point stays running on that rank and is abandoned at its end.
    }
  }

  int size_, jobs_;
  std::vector<int> asking_;  ///< free slots each rank has asked to fill
  std::set<int> ended_;
};

// A point handed to this rank: its folder (made here when the sweep's folder is not shared)
// with its point.json, then its process.
bool StartAssigned(TPointProcesses& pool, const json& a, std::string& error) {
  try {
    const fs::path folder = a["folder"].get<std::string>();
    fs::create_directories(folder);
    const std::string inputs = a["inputs"].get<std::string>();
    // The inputs are rewritten only when the folder's copy differs, so an identical copy on a
    // shared folder is left alone. Any earlier result file is removed so that a stale record
    // cannot be read as this run's.
    if (ReadFileWhole(folder / kPointInputsFile) != inputs) WriteFileWhole(folder / kPointInputsFile, inputs);
    std::error_code ec;
    fs::remove(folder / kPointResultFile, ec);
    return pool.Start(a["point"].get<std::size_t>(), folder, error);
  } catch (const std::exception& e) {
    // Any exception from the JSON fields or the filesystem becomes the point's failure text
    // instead of ending the worker.
    error = e.what();
    return false;
  }
}

}  // namespace

bool SweepMpiBuilt() { return true; }

TMpiSession::TMpiSession() {
  int started = 0;
  MPI_Initialized(&started);
  // Initialises MPI only when nothing has initialised it yet.
  if (!started) MPI_Init(nullptr, nullptr);
  MPI_Comm_rank(MPI_COMM_WORLD, &rank_);
  MPI_Comm_size(MPI_COMM_WORLD, &size_);
}

TMpiSession::~TMpiSession() {
  int ended = 0;
  MPI_Finalized(&ended);
  // Finalises only while MPI is still running, so a finalise made elsewhere first does not lead to
  // a second one.
  if (!ended) MPI_Finalize();
}

std::unique_ptr<TRemoteWorkers> MpiWorkers(const TMpiSession& session, int jobs) {
  // A single rank has no other ranks to hand points to, so the caller gets no remote workers.
  if (session.Size() < 2) return nullptr;
  return std::make_unique<TMpiWorkers>(session.Size(), jobs);
}

int RunMpiWorker(const TMpiSession&, int jobs, const fs::path& program) {
  TPointProcesses pool(program, jobs);
  // Folder of each running point, keyed by point, so its result file can be read when the process
  // ends; the entry is erased once the result is sent.
  std::map<std::size_t, std::string> folders;
  bool asked = false;
  auto result = [&](const TPointExit& e) {
    // A record is read only for a successful exit; a failed point sends an empty record together
    // with its reason.
    const std::string record = e.Ok ? ReadFileWhole(fs::path(folders[e.Point]) / kPointResultFile) : std::string();
    Send(0, kResult,
         json{{"point", e.Point}, {"ok", e.Ok}, {"reason", e.Reason}, {"record", record}, {"wall", e.Wall}, {"cpu", e.Cpu}}
             .dump());
    folders.erase(e.Point);
  };
  for (;;) {
    // A local signal ends the running processes but not the loop: the worker stops asking for
    // points and keeps answering rank 0 until kStop.
    if (SweepSignal.load() != 0) pool.EndAll();  // rank 0 tells when to end
    // At most one kReady is outstanding; it is sent again only after an assignment arrives, which
    // keeps rank 0's count of requests in step with the free slots.
    if (!asked && pool.Free() > 0 && SweepSignal.load() == 0) {
      Send(0, kReady, {});
      asked = true;
    }
    int source = 0, tag = 0;
    std::string text;
    bool stop = false;
    // Reading stops at kStop and leaves any later messages unread; tags other than kStop and
    // kAssign are skipped.
    while (!stop && Receive(0, source, tag, text)) {
      if (tag == kStop) stop = true;
      if (tag != kAssign) continue;
      asked = false;
      // Parsed without exceptions: an unparsable assignment is dropped, and this rank reports
      // nothing for it.
      const json a = json::parse(text, nullptr, false);
      if (a.is_discarded()) continue;
      const std::size_t point = a["point"].get<std::size_t>();
      folders[point] = a["folder"].get<std::string>();
      std::string error;
      // A point that cannot be started is reported at once as failed, with zero times.
      if (!StartAssigned(pool, a, error)) result({point, false, error, 0, 0});
    }
    if (stop) break;
    // Waits up to 50 ms for exits; the extra 20 ms sleep when nothing runs keeps an idle worker
    // from spinning.
    for (const TPointExit& e : pool.Reap(std::chrono::milliseconds(50))) result(e);
    if (pool.Running() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  pool.EndAll();
  // Sent after EndAll, so rank 0's Finish returns only once each worker has ended its processes.
  Send(0, kBye, {});
  return 0;
}

#endif

}  // namespace tavora
