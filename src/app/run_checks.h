// What the run control checks before a simulation computes, so that a run that cannot save its
// work is refused at once and not found out at its end: the folders it writes (with room for
// the state file), the mesh against the memory, the casting temperature against the liquidus,
// and the state file it will start from. Also the clean-up of part files that an interrupted
// save left behind.
#pragma once

#include <string>

namespace tavora {

class TInitData;

/// Room probed in the output folder before a run (the result workbook and boundary files).
inline constexpr unsigned long long kOutputProbeBytes = 1ull << 20;

/// Checks the output folder, the temporary folder (room for one state file of the mesh) and an
/// existing state file (readable and replaceable). Empty when all can be written, else what is
/// wrong, naming the folder or file.
std::string CheckRunFolders(TInitData& d);

/// The mesh's memory need against the limit; empty when it fits.
std::string CheckMesh(const TInitData& d);

/// A casting temperature below the liquidus is raised to the liquidus + 30 K, with a warning
/// naming both.
void RaiseCastingTemperature(TInitData& d);

/// Says whether the run continues from the state file or starts from molten steel (and why);
/// true when it continues.
bool ReportStateFile(TInitData& d);

/// Removes the part files of interrupted saves from the output, temporary and working folders.
void RemoveStalePartFilesOfFolders();

}  // namespace tavora
