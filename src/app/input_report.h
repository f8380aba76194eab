// Tells the user what the start-up made of the caster workbook: sheets it did not find, sheets
// it does not read, cells whose text was not a number (with the value used instead), and the
// built-in plant standing in for a workbook that could not be used.
#pragma once

#include <string>

namespace tavora {

class TInputData;
class CellFallbackLog;

/// Reports (kind "W") the findings of the last ReadData of `input`; `cells` collected the
/// cells that fell back during that reading.
void ReportCasterFindings(const TInputData& input, const CellFallbackLog& cells);

}  // namespace tavora
