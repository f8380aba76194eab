// `tavora sweep PLAN`: a parameter study of the plan's points, on this machine with worker
// processes, or over the ranks of an MPI launch.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tavora {

struct TSweepOptions {
  std::string Plan;       ///< the plan file
  int Jobs = 0;           ///< points at a time per process (0: the processors here; 1 per MPI rank)
  bool Progress = true;   ///< a progress line that rewrites itself (a terminal)
};

/// Runs the sweep in the current folder (results under the settings' output folder); returns
/// the exit status: 0 every point complete, 1 a point failed, 2 a plan or folder that cannot be
/// used, 128 + signal when interrupted.
int RunSweepCommand(const std::vector<std::string>& args, const TSweepOptions& options,
                    std::ostream& out, std::ostream& err);

}  // namespace tavora
