// A sweep over many machines: the same command started by mpirun or srun. Rank 0 coordinates
// (it hands out points, gathers the records, writes the results) and computes points itself
// like every other rank; the other ranks ask it for points, compute each in a process of
// their own and send the records back. Built only with MPI; without it a launch under mpirun
// is refused on every rank but the first, which computes the sweep alone.
#pragma once

#include <filesystem>
#include <memory>

#include "sweep/sweep_coordinator.h"

namespace tavora {

/// true when the environment shows a start by an MPI launcher (mpirun, srun).
bool LaunchedByMpiLauncher();

/// The rank of this process in a launch by an MPI launcher, from its environment (0 without one).
int LauncherRank();

/// true when this program was built with MPI.
bool SweepMpiBuilt();

/// MPI for the life of the object: started in the constructor, ended in the destructor.
class TMpiSession {
 public:
  TMpiSession();
  ~TMpiSession();
  TMpiSession(const TMpiSession&) = delete;
  TMpiSession& operator=(const TMpiSession&) = delete;
  int Rank() const { return rank_; }
  int Size() const { return size_; }

 private:
  int rank_ = 0, size_ = 1;
};

/// Rank 0's view of the other ranks, each computing `jobs` points at a time.
std::unique_ptr<TRemoteWorkers> MpiWorkers(const TMpiSession& session, int jobs);

/// A rank other than 0: asks rank 0 for points, computes them with `jobs` processes of
/// `program`, sends the records, until rank 0 tells it to end. Returns the exit status.
int RunMpiWorker(const TMpiSession& session, int jobs, const std::filesystem::path& program);

}  // namespace tavora
