// The steel export of the command line: the model steel's workbook and XML into a folder and
// its MAT file into the current folder.
#pragma once

#include <ostream>
#include <string>

namespace tavora {

class TInitData;

/// Writes the workbook, the XML and the MAT file of container.VoSteel, printing each path on a
/// line of its own. Returns 0, or 1 when the steel is missing or a file could not be written
/// (the failure is reported and printed).
int SteelExport(TInitData& container, const std::string& output_folder, std::ostream& out);

}  // namespace tavora
