/*
 * Holds the strand's dimensions and mesh and keeps node counts and element lengths consistent.
 * SetMesh derives lengths from counts when nodeYes is set, and counts from lengths otherwise. A
 * count that cannot span the strand is replaced by its default, with a warning. Reading takes the
 * sheet's last row and checks all of its cells before assigning any. Writing puts the key row and
 * a data row in the same column order.
 */
#include "solver/slab.h"

#include <climits>
#include <cmath>
#include <optional>
#include <string>

#include "app/report_message.h"
#include "app/setting.h"
#include "platform/number_format.h"
#include "platform/workbook.h"

namespace tavora {

namespace {

constexpr int kCodeCountReplaced = 249;

/// A node count the mesh can use: at least 2 nodes so that the spacing between them is finite.
int UsableCount(long double count, int fallback, const char* what) {
  // NaN and infinities fail isfinite, and a count below 2 would give a zero or negative divisor
  // for the spacing; the message prints such a value as 0.
  if (std::isfinite(count) && count >= 2 && count <= INT_MAX) return static_cast<int>(count);
  ReportMessage(kKindWarning, kCodeCountReplaced,
                Format("Node count %s = %.0Lf cannot span the strand, %d used", what,
                       std::isfinite(count) ? count : 0.0L, fallback));
  return fallback;
}

/// Nearest integer, halves to the even integer (the default rounding mode).
long double NearestEven(double value) { return std::nearbyint(static_cast<long double>(value)); }

[[noreturn]] void BadCell(const Sheet& sheet, int col, int row, const char* key) {
  throw WorkbookError(Format("Sheet \"%s\", row %d, column %d (%s): \"%s\" is not a number",
                             sheet.Name().c_str(), row + 1, col, key,
                             sheet.AsText(col, row).c_str()));
}

double NeedFloat(const Sheet& sheet, int col, int row, const char* key) {
  std::optional<double> v = sheet.AsFloat(col, row);
  if (!v) BadCell(sheet, col, row, key);
  return *v;
}

int NeedInt(const Sheet& sheet, int col, int row, const char* key) {
  std::optional<long long> v = sheet.AsInteger(col, row);
  if (!v || *v < INT_MIN || *v > INT_MAX) BadCell(sheet, col, row, key);
  return static_cast<int>(*v);
}

}  // namespace

TSlab::TSlab() { SetElementLengths(); }

void TSlab::SetElementLengths() {
  // A count below 2 always fails UsableCount's test, so it becomes the default, with a warning.
  // Example: Width 1500 and nw 32 give dw = 750 / 31 ≈ 24.19 mm.
  if (nw < 2) nw = UsableCount(nw, kDefaultNw, "nw");
  if (nh < 2) nh = UsableCount(nh, kDefaultNh, "nh");
  if (nz < 2) nz = UsableCount(nz, kDefaultNz, "nz");
  dw = Width / 2 / (nw - 1);
  dh = Height / (nh - 1);
  dz = Length / (nz - 1);
}

void TSlab::SetNumbersOfNodes() {
  // The negated test also catches NaN. Example: dw 25 gives 750 / 25 = 30 elements, so nw = 31; a
  // quotient of 30.5 rounds to 30.
  if (!(dw >= 1)) dw = 1;
  if (!(dh >= 1)) dh = 1;
  if (!(dz >= 1)) dz = 1;
  nw = UsableCount(NearestEven(Width / 2 / dw) + 1, kDefaultNw, "nw");
  nh = UsableCount(NearestEven(Height / dh) + 1, kDefaultNh, "nh");
  nz = UsableCount(NearestEven(Length / dz) + 1, kDefaultNz, "nz");
}

void TSlab::SetMesh() {
  if (nodeYes) {
    SetElementLengths();
  } else {
    SetNumbersOfNodes();
  }
}

void TSlab::SetWidth(double iWidth) {
  Width = iWidth;
  SetElementLengths();
  ReportMessage(kKindMessage, 70, Format("Set width %8.1f", Width));
}

void TSlab::SetFromXLS(const Workbook& XLS, int NuList) {
  if (NuList < 0) {
    // A negative index means the workbook has no slab sheet; the fields stay as they were.
    ReportMessage(kKindError, 444, Translate("Excel list do no t exists"));
    return;
  }
  if (NuList >= XLS.SheetCount()) {
    ReportMessage(kKindMessage, 247, Translate("Read slab data"));
    throw WorkbookError(
        Format("Slab sheet index %d outside the workbook's %d sheets", NuList, XLS.SheetCount()));
  }
  SetFromXLS(XLS.At(NuList));
}

void TSlab::SetFromXLS(const Sheet& sheet) {
  try {
    const int r = sheet.LastRow();
    if (r >= 0) {
      const std::optional<long long> id = sheet.AsInteger(0, r);
      // If column 0 holds no integer, the row index stands in. A sheet with only the key row (r =
      // 0) is therefore skipped.
      const long long identifier = id ? *id : r;
      if (identifier > 0) {
        // All cells first, so that a bad one leaves the cross-section as it was.
        const double width = NeedFloat(sheet, 1, r, "WIDTH");
        const double height = NeedFloat(sheet, 2, r, "HEIGHT");
        const double length = NeedFloat(sheet, 7, r, "LENGTH");
        const double ew = NeedFloat(sheet, 3, r, "DW");
        const double eh = NeedFloat(sheet, 5, r, "DH");
        const double ez = NeedFloat(sheet, 8, r, "DZ");
        const int cw = NeedInt(sheet, 4, r, "NW");
        const int ch = NeedInt(sheet, 6, r, "NH");
        const int cz = NeedInt(sheet, 9, r, "NZ");
        Width = width;
        Height = height;
        Length = length;
        dw = ew;
        dh = eh;
        dz = ez;
        nw = cw;
        nh = ch;
        nz = cz;
      }
    }
  } catch (...) {
    // The read message is reported on both the failing and the succeeding path, and the exception
    // is passed on unchanged.
    ReportMessage(kKindMessage, 247, Translate("Read slab data"));
    throw;
  }
  ReportMessage(kKindMessage, 247, Translate("Read slab data"));
}

void TSlab::GetToXLS(Workbook& XLS, int NuList) const {
  if (NuList >= 0 && NuList < XLS.SheetCount()) {
    GetToXLS(XLS.At(NuList));
  } else {
    ReportMessage(kKindMessage, 248, Translate("Write slab data"));
  }
}

void TSlab::GetToXLS(Sheet& sheet) const {
  static const char* const kKeys[] = {"ID", "WIDTH",  "HEIGHT", "DW", "NW",      "DH",
                                      "NH", "LENGTH", "DZ",     "NZ", "ACTWIDTH"};
  try {
    sheet.SetCurrentFormat(CellFormat::F1);
    // Any exception from writing the keys is swallowed, so the default format is still restored
    // below.
    for (int c = 0; c < 11; ++c) sheet.SetText(c, 0, kKeys[c]);
  } catch (...) {
  }
  sheet.SetCurrentFormat(CellFormat::Default);
  ReportMessage(kKindMessage, 248, Translate("Write slab data"));
}

void TSlab::GetRowToXLS(Sheet& sheet) const {
  // Row 1, identifier 1; the columns match SetFromXLS's cells, with ACTWIDTH repeating Width.
  sheet.SetInteger(0, 1, 1);
  sheet.SetFloat(1, 1, Width);
  sheet.SetFloat(2, 1, Height);
  sheet.SetFloat(3, 1, dw);
  sheet.SetInteger(4, 1, nw);
  sheet.SetFloat(5, 1, dh);
  sheet.SetInteger(6, 1, nh);
  sheet.SetFloat(7, 1, Length);
  sheet.SetFloat(8, 1, dz);
  sheet.SetInteger(9, 1, nz);
  sheet.SetFloat(10, 1, Width);
}

}  // namespace tavora
