// The off-line study of the command line: a simulation of S seconds of casting computed as fast
// as the machine allows, its result workbook and boundary files, and a summary.
#pragma once

#include <atomic>
#include <optional>
#include <ostream>
#include <string>

namespace tavora {

struct TStudyOptions {
  double time = 3600;           ///< simulated seconds of casting
  std::string caster;           ///< caster workbook; empty: the settings' one or the built-in plant
  std::optional<double> speed;  ///< casting speed, m/min
  std::optional<double> tcast;  ///< casting temperature, °C
  bool realtime = false;        ///< cast length follows the clock instead of the simulated time
  bool progress = true;         ///< progress line (on a terminal)
  std::string cooling;          ///< cooling mode for this study; empty: the settings' mode
};

/// The signal that interrupted the study (0: none).
extern std::atomic<int> StudySignal;
/// Ends the running study in order, as a stop does; its results are saved and the study's
/// status says it was interrupted. Safe from any thread.
void InterruptStudy(int signal);

/// Runs the study on the started-up model (TApplication) and prints the summary; returns the
/// exit status (0 on success).
int RunOfflineStudy(const TStudyOptions& options, std::ostream& out, std::ostream& err);

}  // namespace tavora
