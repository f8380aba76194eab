/*
 * Turns the outcome of reading the caster workbook into messages for the user. When no workbook
 * was used it gives one message or warning and stops; otherwise it warns once for each expected
 * sheet that was not found, once for each sheet present that no reader looks for, and once for
 * each cell whose text fell back to a number, with at most twenty cell lines and a closing count
 * for the rest. The table of sheet roles drives both the missing-sheet check and the unread-sheet
 * check, so a sheet added to it takes part in both.
 */
#include "app/input_report.h"

#include <algorithm>
#include <array>

#include "app/report_message.h"
#include "caster/input_data.h"
#include "control/control_parameters.h"
#include "platform/number_format.h"
#include "platform/workbook.h"
#include "quality/quality_settings.h"

namespace tavora {

namespace {

// Cell messages beyond this many are summed up in one line.
constexpr std::size_t kMostCellReports = 20;

// Links an expected sheet name to the TInputData member that holds its index in the workbook; a
// negative index means the sheet was not found.
struct SheetRole {
  int TInputData::*index;
  const char* name;
  const char* instead;  // what the model uses without the sheet
};

// The missing-sheet warnings come out in the order of this table.
constexpr std::array<SheetRole, 15> kRoles = {{
    {&TInputData::NuConfig, "CONFIG", "the container settings keep their values"},
    {&TInputData::NuCaster, "TAV_CASTER", "the caster geometry keeps its values"},
    {&TInputData::NuStrand, "TAV_STRAND", "the row and loop counts keep their values"},
    {&TInputData::NuPyrometer, "TAV_PYROMETERS", "the pyrometers keep their positions"},
    {&TInputData::NuSlab, "TAV_SLAB", "the strand cross-section and mesh keep their values"},
    {&TInputData::NuSegment, "TAV_SEGMENT", "the segments keep their values"},
    {&TInputData::NuRollerLoc, "TAV_ROLLER_LOC", "the roller rows stay empty"},
    {&TInputData::NuNozzleLoc, "TAV_NOZZLE_LOC", "the nozzle rows stay empty"},
    {&TInputData::NuMold, "TAV_MOLD", "the mould keeps its values"},
    {&TInputData::NuMold2, "TAV_MOLD_DISTRIBUTION",
     "the mould's heat distribution keeps its values"},
    {&TInputData::NuBPS, "TAV_BPS", "no breakout-prediction thermocouples"},
    {&TInputData::NuNozzle, "TAV_NOZZLE", "the nozzle types keep their values"},
    {&TInputData::NuSecondaryCooling, "TAV_SEC_COOLING", "the cooling loops keep their defaults"},
    {&TInputData::NuCoolingCurve, "TAV_PRACT_COOL_LOOP", "the cooling curves keep their values"},
    {&TInputData::NuHeat, "HEAT", "the heat keeps its values"},
}};

// The comparison is exact, so a sheet name that differs from a role name only in case is not a
// match and is reported as not read.
bool IsRoleName(const std::string& upper) {
  return std::any_of(kRoles.begin(), kRoles.end(),
                     [&](const SheetRole& r) { return upper == r.name; });
}

}  // namespace

void ReportCasterFindings(const TInputData& input, const CellFallbackLog& cells) {
  const std::string file = input.FileName();
  // Without a used workbook there are no sheets or cells to check, so the function ends after its
  // single message.
  if (!input.InitXLSXYes()) {
    // Without a workbook named the built-in plant is the plant meant: said, not warned.
    if (file.empty())
      ReportMessage(kKindMessage, 265, "No caster workbook named: the built-in plant is computed");
    else
      ReportMessage(
          kKindWarning, 264,
          Format("Caster workbook \"%s\" not used: the built-in plant is computed instead",
                 file.c_str()));
    return;
  }
  for (const SheetRole& role : kRoles) {
    if (input.*role.index >= 0) continue;
    ReportMessage(kKindWarning, 260,
                  Format("Caster workbook \"%s\": no sheet \"%s\"; %s", file.c_str(), role.name,
                         role.instead));
  }
  // The saved copy carries a powder sheet that the reader does not look for, and the cooling
  // control's and the quality limits' sheets that their own readers find by name: not misnamed
  // ones.
  for (const std::string& name : input.NameList) {
    if (IsRoleName(name) || name == "TAV_POWDER" || name == kControlZoneSheet ||
        name == kControlSheet || name == kQualitySheet)
      continue;
    ReportMessage(kKindWarning, 261,
                  Format("Caster workbook \"%s\": sheet \"%s\" is not read (no such sheet name)",
                         file.c_str(), name.c_str()));
  }
  const auto& entries = cells.Entries();
  // Example: 25 fallback entries give 20 cell warnings here and one line below saying 5 more.
  for (std::size_t i = 0; i < entries.size() && i < kMostCellReports; ++i) {
    const auto& e = entries[i];
    // The row is shown counted from 1, and the column goes through ColumnLetters, so the cell
    // reads the way a spreadsheet user sees it.
    ReportMessage(
        kKindWarning, 262,
        Format("Caster workbook \"%s\", sheet \"%s\", cell %s%d: \"%s\" is not a number, %g used",
               file.c_str(), e.sheet.c_str(), ColumnLetters(e.col).c_str(), e.row + 1,
               e.text.c_str(), e.fallback));
  }
  if (entries.size() > kMostCellReports) {
    ReportMessage(kKindWarning, 262,
                  Format("Caster workbook \"%s\": %zu more cells are not numbers, fallbacks used",
                         file.c_str(), entries.size() - kMostCellReports));
  }
}

}  // namespace tavora
