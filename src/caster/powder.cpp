#include "caster/powder.h"

#include "app/report_message.h"
#include "platform/workbook.h"

namespace tavora {

TPowder::TPowder() { LastErrorCode = 0; }

void TPowder::GetToXLS(Workbook& XLS, int NuList) const {
  try {
    if (NuList < 0 || NuList >= XLS.SheetCount()) return;
    GetToXLS(XLS.At(NuList));
  } catch (...) {
  }
}

void TPowder::GetToXLS(Sheet& sheet) const {
  static const char* const kKeys[] = {"POWDER_ID", "NAME",         "LIQ_TEMP", "LATENTHEAT", "RATE",
                                      "SOL_TEMP",  "CONDUCTIVITY", "DENSITY",  "VISCOSITY"};
  try {
    sheet.SetCurrentFormat(CellFormat::F1);
    for (int c = 0; c < 9; ++c) sheet.SetText(c, 0, kKeys[c]);
    sheet.SetCurrentFormat(CellFormat::Default);
    sheet.SetInteger(0, 1, IDpowder);
    sheet.SetText(1, 1, NamePowder);
    const double values[] = {TliqvidusPr,    LatentHeatPr,  RatePowder, TsolidusPr,
                             ConductivityPr, DensityPowder, ViscosityPr};
    for (int c = 2; c < 9; ++c) sheet.SetFloat(c, 1, values[c - 2]);
  } catch (...) {
  }
  sheet.SetCurrentFormat(CellFormat::Default);
}

}  // namespace tavora
