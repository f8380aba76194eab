/*
 * Chooses how a sweep runs. Under an MPI launcher with MPI built in, rank 0 coordinates and the
 * other ranks serve as workers. Under a launcher without MPI, only the first rank goes on.
 * Otherwise, one process coordinates its own worker processes. Every coordinating path reads the
 * plan, builds the application and runs a coordinator in the plan's sweep folder under the output
 * folder.
 */
#include "sweep/sweep_command.h"

#include <fmt/format.h>

#include <thread>

#include "app/application.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "sweep/sweep_coordinator.h"
#include "sweep/sweep_mpi.h"

namespace tavora {

namespace {

constexpr int kCodeBadPlan = 720, kCodeNoMpi = 728;

int DefaultJobs() {
  const unsigned cores = std::thread::hardware_concurrency();
  // hardware_concurrency may report 0 when the count is unknown, and one job is then used.
  return cores > 0 ? static_cast<int>(cores) : 1;
}

/// Rank 0, or the only process: the plan, the settings' output folder, the coordinator.
int Coordinate(const std::vector<std::string>& args, const TSweepOptions& options, TRemoteWorkers* remote,
               int jobs, std::ostream& out, std::ostream& err) {
  TSweepPlan plan;
  try {
    plan = ReadSweepPlan(options.Plan);
  } catch (const TPlanError& e) {
    ReportMessage(kKindError, kCodeBadPlan, std::string("Sweep plan: ") + e.what());
    err << "tavora: the plan " << options.Plan << " cannot be used: " << e.what() << "\n";
    // The remote workers are still told to end, with no coordinator to take their reports, so the
    // other ranks do not wait for points.
    if (remote) remote->Finish(nullptr);
    return 2;
  }
  TApplication application(args);
  const std::filesystem::path output = Setting && !Setting->DirOutput.empty() ? Setting->DirOutput : "Output";
  TSweepRunOptions run;
  run.Jobs = jobs;
  run.Progress = options.Progress;
  const std::filesystem::path folder = SweepFolder(output, plan);
  TSweepCoordinator coordinator(std::move(plan), folder, run, out);
  return coordinator.Run(remote);
}

}  // namespace

int RunSweepCommand(const std::vector<std::string>& args, const TSweepOptions& options, std::ostream& out,
                    std::ostream& err) {
  if (LaunchedByMpiLauncher() && SweepMpiBuilt()) {
    TMpiSession session;
    // Under MPI, a job count of 0 means one point at a time per rank, not the processor count.
    const int jobs = options.Jobs > 0 ? options.Jobs : 1;
    // Ranks above 0 never coordinate; they serve points until told to end.
    if (session.Rank() > 0) return RunMpiWorker(session, jobs, OwnProgram());
    const auto remote = MpiWorkers(session, jobs);
    // When remote is null, only this process's own worker processes compute.
    if (remote)
      out << fmt::format("MPI: {} ranks, {} points at a time on each", session.Size(), jobs) << std::endl;
    return Coordinate(args, options, remote.get(), jobs, out, err);
  }
  if (LaunchedByMpiLauncher()) {
    // Several copies of a program without MPI would each compute the whole sweep.
    const std::string text = "this program was built without MPI: the first rank computes the sweep alone";
    ReportMessage(kKindWarning, kCodeNoMpi, text);
    err << "tavora: " << text << "\n";
    // Every rank but the first ends at once with status 0.
    if (LauncherRank() > 0) return 0;
  }
  return Coordinate(args, options, nullptr, options.Jobs > 0 ? options.Jobs : DefaultJobs(), out, err);
}

}  // namespace tavora
