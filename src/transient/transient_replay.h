// `tavora replay LOG`: a heat's channel log turned back into its casting conditions, the heat
// recomputed from molten steel with them (a study in a folder of its own, so that the program's
// state file is not touched), and a report of the recomputed against the logged lengths, surface
// temperatures and shell growth over time, with their differences and plots.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace tavora {

struct TReplayOptions {
  std::string log;     ///< the heat's channel log
  std::string caster;  ///< caster workbook; empty: the settings' one or the built-in plant
  bool progress = true;
};

/// One quantity compared over time.
struct TReplayQuantity {
  std::string Log;    ///< the log's abbreviation
  std::string Title;  ///< what it is
  std::string Unit;
  double Tolerance = 0;  ///< the difference accepted, in Unit
  std::vector<double> Time, Logged, Recomputed;  ///< rows found in both logs
  double MaxDifference() const;  ///< largest |recomputed − logged|
  double MeanDifference() const;
  double TimeOfMax() const;
  bool Within() const { return MaxDifference() <= Tolerance; }
};

/// The comparison of two channel logs over the quantities both hold (rows matched by simulated
/// time); `slice` is the mesh's slice length (mm), which sets the tolerance of the lengths.
std::vector<TReplayQuantity> CompareLogs(const std::filesystem::path& logged,
                                         const std::filesystem::path& recomputed, double slice);

/// Writes replay.md, replay.csv and the plots into `folder`; the report's file.
std::filesystem::path WriteReplayReport(const std::filesystem::path& folder,
                                        const std::string& log_name,
                                        const std::vector<TReplayQuantity>& quantities);

int RunReplayCommand(const TReplayOptions& options, std::ostream& out, std::ostream& err);

}  // namespace tavora
