/*
 * Writes and reads the mould powder's sheet: keys in row 0 (POWDER_ID, NAME, then the eight real
 * keys of kPowderReals) with values below them. The member-pointer table drives both directions,
 * so a real property is written in table order and read back by key.
 */
#include "caster/powder.h"

#include <string>

#include "app/report_message.h"
#include "platform/number_format.h"
#include "platform/workbook.h"

namespace tavora {

namespace {

// Columns 2 to 9 of the powder sheet; the heat capacity (column 9) follows the columns of the
// earlier layout, whose readers ignore it.
constexpr struct {
  const char* key;
  // A pointer to a double member lets one loop reach each real field through this->*field.
  double TPowder::*field;
} kPowderReals[] = {{"LIQ_TEMP", &TPowder::TliqvidusPr},
                    {"LATENTHEAT", &TPowder::LatentHeatPr},
                    {"RATE", &TPowder::RatePowder},
                    {"SOL_TEMP", &TPowder::TsolidusPr},
                    {"CONDUCTIVITY", &TPowder::ConductivityPr},
                    {"DENSITY", &TPowder::DensityPowder},
                    {"VISCOSITY", &TPowder::ViscosityPr},
                    {"CAPACITY", &TPowder::CapacityPr}};

}  // namespace

TPowder::TPowder() { LastErrorCode = 0; }

void TPowder::GetToXLS(Workbook& XLS, int NuList) const {
  try {
    // An index outside the workbook returns quietly, and any exception from the sheet is
    // swallowed.
    if (NuList < 0 || NuList >= XLS.SheetCount()) return;
    GetToXLS(XLS.At(NuList));
  } catch (...) {
  }
}

void TPowder::GetToXLS(Sheet& sheet) const {
  try {
    sheet.SetCurrentFormat(CellFormat::F1);
    sheet.SetText(0, 0, "POWDER_ID");
    sheet.SetText(1, 0, "NAME");
    int c = 2;
    for (const auto& real : kPowderReals) sheet.SetText(c++, 0, real.key);
    sheet.SetCurrentFormat(CellFormat::Default);
    sheet.SetInteger(0, 1, IDpowder);
    sheet.SetText(1, 1, NamePowder);
    c = 2;
    // Columns 2 to 9 follow the table order, matching the keys written above.
    for (const auto& real : kPowderReals) sheet.SetFloat(c++, 1, this->*real.field);
  } catch (...) {
  }
  // Reset after the try block, so that the F1 format stays current only until the end of the
  // write, even when the write fails midway.
  sheet.SetCurrentFormat(CellFormat::Default);
}

void TPowder::SetFromXLS(const Sheet& sheet) {
  // Values come from the last used row rather than row 1, so when there are extra rows the last
  // one wins.
  const int r = sheet.LastRow();
  if (r < 1) return;  // key row only
  for (int c = 0; c <= sheet.LastCol(); ++c) {
    // Keys are compared in upper case, so the column order and the case of the keys do not matter.
    const std::string key = UpperCase(sheet.AsText(c, 0));
    if (key == "POWDER_ID") {
      IDpowder = sheet.IntOr(c, r, IDpowder);
    } else if (key == "NAME") {
      // The name is replaced only when Find reports a cell there; otherwise the old name stays.
      if (sheet.Find(c, r)) NamePowder = sheet.AsText(c, r);
    } else {
      for (const auto& real : kPowderReals) {
        if (key == real.key) this->*real.field = sheet.FloatOr(c, r, this->*real.field);
      }
    }
  }
}

}  // namespace tavora
