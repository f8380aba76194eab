/*
 * Runs the checks made before a simulation: whether the output and temporary folders can be
 * written, with room for a state file of the mesh, whether the mesh fits the memory limit, whether
 * the casting temperature is below the liquidus, and whether a saved enthalpy state fits the mesh.
 * It also removes part files that interrupted saves left behind. The check functions return an
 * empty string when all is well and otherwise a message naming the folder or file. The other
 * functions report through ReportMessage.
 */
#include "app/run_checks.h"

#include <unistd.h>

#include <filesystem>
#include <vector>

#include "app/init_data.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "caster/heat.h"
#include "caster/plant_checks.h"
#include "material/steel.h"
#include "platform/number_format.h"
#include "platform/safe_files.h"
#include "results/field_files.h"
#include "solver/slab.h"

namespace tavora {

namespace fs = std::filesystem;

namespace {

// Header plus 8 bytes per node. For example, nw=10, nh=20, nz=100 gives 20000 nodes and so the
// header plus 160000 bytes. Any dimension below 1 gives the header alone.
std::uintmax_t StateFileBytes(const TSlab& s) {
  if (s.nw < 1 || s.nh < 1 || s.nz < 1) return kStateHeaderBytes;
  return kStateHeaderBytes + 8ull * static_cast<std::uintmax_t>(s.nw) *
                                 static_cast<std::uintmax_t>(s.nh) *
                                 static_cast<std::uintmax_t>(s.nz);
}

// Without a settings object, or with an empty output folder, this is the current folder.
fs::path OutputFolder() {
  return Setting && !Setting->DirOutput.empty() ? fs::path(Setting->DirOutput) : fs::path(".");
}

}  // namespace

std::string CheckRunFolders(TInitData& d) {
  const fs::path output = OutputFolder();
  if (std::string why = ProbeWritableFolder(output, kOutputProbeBytes); !why.empty())
    return "output folder \"" + output.string() + "\" cannot be written: " + why;
  // The state file's own folder is the one probed, with room for a full state file, so that a run
  // is refused before it computes rather than failing when it saves.
  const fs::path state = EnthalpyStateFileName(&d);
  const fs::path temp = state.parent_path();
  const std::uintmax_t bytes = d.VoSlab ? StateFileBytes(*d.VoSlab) : kStateHeaderBytes;
  if (std::string why = ProbeWritableFolder(temp, bytes); !why.empty())
    return "temporary folder \"" + temp.string() + "\" cannot take a state file of " +
           std::to_string(bytes) + " bytes: " + why;
  std::error_code ec;
  // An existence check that errors counts as no file, so the read test is skipped.
  if (fs::exists(state, ec) && ::access(state.c_str(), R_OK) != 0)
    return "state file \"" + state.string() + "\" cannot be read";
  return {};
}

std::string CheckMesh(const TInitData& d) {
  return d.VoSlab ? MeshProblem(*d.VoSlab, MeshMemoryLimit()) : std::string();
}

void RaiseCastingTemperature(TInitData& d) {
  if (!d.VoHeat || !d.VoSteel) return;
  const double liquidus = d.VoSteel->GetTlikvidus();
  THeat& heat = *d.VoHeat;
  // Written as a negated less-than, so a NaN casting temperature is left alone. For example, a
  // liquidus of 1510 and TCast 1500 give 1540, and the warning shows both old values before the
  // assignment.
  if (!(heat.TCast < liquidus)) return;
  const double raised = liquidus + 30.0;
  ReportMessage(kKindWarning, 145,
                Format("Casting temperature %.1f °C is below the liquidus %.1f °C: %.1f °C is used",
                       heat.TCast, liquidus, raised));
  heat.TCast = raised;
}

bool ReportStateFile(TInitData& d) {
  if (!d.VoSlab) return false;
  const fs::path file = EnthalpyStateFileName(&d);
  std::error_code ec;
  if (!fs::exists(file, ec)) {
    ReportMessage(kKindMessage, 155,
                  "No state file \"" + file.string() + "\": starting from molten steel");
    return false;
  }
  std::vector<double> values;
  // The values read are discarded; only whether the file matches the mesh decides between
  // continuing (149) and starting molten (151).
  if (ReadEnthalpyState(file, d.VoSlab->nw, d.VoSlab->nh, d.VoSlab->nz, values)) {
    ReportMessage(kKindMessage, 149, "Continuing from the state file \"" + file.string() + "\"");
    return true;
  }
  ReportMessage(kKindWarning, 151,
                "State file \"" + file.string() +
                    "\" is unreadable or of another mesh: starting from molten steel");
  return false;
}

// Folders searched: the current one, then each non-empty output, temporary and input folder of the
// settings, then the system temporary folder. One message gives the total, and only when it is
// above zero.
void RemoveStalePartFilesOfFolders() {
  std::vector<fs::path> folders{fs::path(".")};
  if (Setting) {
    for (const std::string& f : {Setting->DirOutput, Setting->DirTmp, Setting->DirInput})
      if (!f.empty()) folders.emplace_back(f);
  }
  std::error_code ec;
  folders.push_back(fs::temp_directory_path(ec));
  int removed = 0;
  for (const fs::path& folder : folders) removed += RemoveStalePartFiles(folder);
  if (removed > 0)
    ReportMessage(kKindMessage, 156, Format("%d part files of interrupted saves removed", removed));
}

}  // namespace tavora
