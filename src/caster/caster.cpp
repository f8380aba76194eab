/*
 * Holds a caster's arc geometry, strand counts and pyrometer slots, and derives positions along
 * the strand from the geometry. The values are read from and written to three workbook sheets:
 * caster, strand and pyrometers. Each sheet keeps its keys in row 0 and its values in the rows
 * below. SetFromXLS reads the sheets in that order, each in its own try block, so one failing
 * sheet does not stop the others. The pyrometer sheet depends on the count the strand sheet may
 * set. The length methods sum the parts in long double, truncate to whole millimetres and store
 * the result in their fields.
 */
#include "caster/caster.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>

#include "app/init_data.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "platform/number_format.h"
#include "platform/workbook.h"

namespace tavora {

namespace {

// Message codes of the warnings for a pyrometer count outside the slots and for refused pyrometer
// rows.
constexpr int kCodeNumberPyrometers = 585;
constexpr int kCodePyrometerRows = 588;

/// True when the key cell of the column (row 0) names this key, in any letter case.
bool KeyIs(const Sheet& sheet, int col, std::string_view key) {
  return UpperCase(sheet.AsText(col, 0)) == UpperCase(key);
}

bool ValidIndex(const Workbook& xls, int index) { return index >= 0 && index < xls.SheetCount(); }

}  // namespace

// If make_unique throws, nothing is assigned to VSegments and the error is reported with code 584;
// ReadStrandSheet and WriteStrandSheet check VSegments before using it.
TCaster::TCaster() {
  try {
    VSegments = std::make_unique<TSegments>();
    VSegments->FOwner = FOwner;
  } catch (...) {
    ReportMessage(kKindError, 584, Translate("Create segments Exception"));
  }
}

TCaster::~TCaster() = default;

// The parts are summed in extended precision and the sums truncated toward zero, so that the
// positions are whole millimetres and do not depend on how double sums would round.
namespace {
long double ArcEnd(const TCaster& c) {
  const long double arc = static_cast<long double>(c.Radius) * std::numbers::pi_v<long double> / 2 *
                          static_cast<long double>(c.Angle) / 90;
  return arc + (static_cast<long double>(c.MoldHeight) + c.Length_Top_Straight + c.Top_CURVE_PART) +
         static_cast<long double>(c.Bottom_Curve_Part);
}

/// Keeps a computed length in its stored field. Written only when it changed: views and the
/// auxiliary pass ask for the lengths from their own threads while the geometry stays the same,
/// and an unchanged field must not be rewritten under them.
double Keep(double& field, long double value) {
  // Truncation toward zero: 17645.98 becomes 17645, which is what EndRadius returns for the values
  // above.
  const double v = static_cast<double>(std::trunc(value));
  if (field != v) field = v;
  return v;
}

}  // namespace

double TCaster::EndRadius() { return Keep(FEndRadius, ArcEnd(*this)); }

// The straight part is added before truncating, so the sum is truncated only once: with
// StraightPart 7000, 17645.98 + 7000 gives 24645.
double TCaster::EndCage() {
  return Keep(FEndCage, ArcEnd(*this) + static_cast<long double>(StraightPart));
}

// Also stores into FLength, which the strand sheet's LENGTH column fills, so calling this replaces
// a length read from the sheet. With Burning 1355, 24645.98 + 1355 gives 26000.
double TCaster::Length() {
  return Keep(FLength, ArcEnd(*this) + static_cast<long double>(StraightPart) +
                           static_cast<long double>(Burning));
}

// Turns a pyrometer number into an array index. The number is first held within
// 0..NumberPyrometers, then within the slots. With 3 pyrometers, -1 gives 0 and 5 gives 3, or
// kPyrometerSlots - 1 if that is smaller; with no pyrometers every number gives 0.
int TCaster::PyrometerSlot(int i) const {
  if (i < 0) i = 0;
  if (i > NumberPyrometers) i = NumberPyrometers;
  return std::clamp(i, 0, kPyrometerSlots - 1);
}

void TCaster::SetNumberPyrometers(int value) {
  // Values within 0..kPyrometerSlots pass silently; any other is bounded to the nearer end and
  // reported, so -2 is stored as 0.
  if (value < 0 || value > kPyrometerSlots) {
    const int bounded = std::clamp(value, 0, kPyrometerSlots);
    ReportMessage(
        kKindWarning, kCodeNumberPyrometers,
        Format("Number of pyrometers %d outside 0..%d, %d used", value, kPyrometerSlots, bounded));
    value = bounded;
  }
  NumberPyrometers = value;
}

// Exceptions are dropped without a message, so a sheet that fails part way keeps the fields it had
// already set.
void TCaster::SetFromXLS(const Workbook& XLS, int NuList, int NuList2, int NuList3) {
  // Each sheet stands on its own: a missing one leaves its fields and the others are still read.
  try {
    if (ValidIndex(XLS, NuList)) ReadCasterSheet(XLS.At(NuList));
  } catch (...) {
  }
  try {
    if (ValidIndex(XLS, NuList2)) ReadStrandSheet(XLS.At(NuList2));
  } catch (...) {
  }
  try {
    // Read after the strand sheet because that sheet may set NumberPyrometers. With a count of 0
    // this sheet is skipped and the slots keep their previous values.
    if (NumberPyrometers > 0 && ValidIndex(XLS, NuList3)) ReadPyrometerSheet(XLS.At(NuList3));
  } catch (...) {
  }
}

void TCaster::ReadCasterSheet(const Sheet& sheet) {
  // Values come from the last row, so with several data rows the last one wins.
  const int r = sheet.LastRow();
  if (r < 1) return;  // key row only: no values to take
  if (KeyIs(sheet, 0, "CASTER_ID")) ID = sheet.IntOr(0, r, 1);
  if (KeyIs(sheet, 1, "CASTER_NAME")) Name = sheet.AsText(1, r);
  if (KeyIs(sheet, 2, "NUMBER_STRANDS")) NuStrand = sheet.IntOr(2, r, 1);
  if (KeyIs(sheet, 3, "CASTER_TYPE")) {
    const int type = sheet.IntOr(3, r, 0);
    // Any type number outside 0..ctBloom becomes ctSlab.
    CasterType = (type >= 0 && type <= static_cast<int>(TCasterType::ctBloom))
                     ? static_cast<TCasterType>(type)
                     : TCasterType::ctSlab;
  }
}

void TCaster::ReadStrandSheet(const Sheet& sheet) {
  const int r = sheet.LastRow();
  if (r < 1) return;  // key row only: no values to take
  // Each entry ties a fixed column to its key, field and fallback. The columns must stay in step
  // with kKeys in WriteStrandSheet, which writes the same keys at the same positions. Columns 0 to
  // 2 are never read back.
  struct FloatKey {
    int col;
    const char* key;
    double* field;
    double fallback;
  };
  const FloatKey floats[] = {
      {3, "LENGTH_MOLD", &MoldHeight, 900},
      {4, "LENGTH_TOP_STRAIGHT", &Length_Top_Straight, 2436},
      {5, "TOP_CURVE_PART", &Top_CURVE_PART, 1998},
      {6, "TOP_ANGLE", &Top_Angle, 9.5411},
      {7, "RADIUS", &Radius, 8000},
      {8, "ANGLE", &Angle, 65.3091},
      {9, "BOTTOM_CURVE_PART", &Bottom_Curve_Part, 3193.11},
      {10, "BOTTOM_ANGLE", &BOTTOM_Angle, 15.1498},
      {11, "STRAIGHT_PART", &StraightPart, 7000},
      {12, "BURNING_PART", &Burning, 1355},
      {13, "LENGTH", &FLength, 26000},
      {14, "THIKNESSBLANK", &Thicknessblank, 200},
      {15, "WIDTHBLANKMIN", &Widthblankmin, 800},
      {16, "WIDTHBLANKMAX", &Widthblankmax, 1500},
  };
  for (const FloatKey& f : floats) {
    if (KeyIs(sheet, f.col, f.key)) *f.field = sheet.FloatOr(f.col, r, f.fallback);
  }
  struct IntKey {
    int col;
    const char* key;
    int* field;
    int fallback;
  };
  const IntKey ints[] = {
      {18, "NumberOfLoops", &NumberOfCircuts, 17},
      {19, "NumberOfNozzles_SR", &NumberOfNozzles_SR, 78},
      {20, "NumberOfNozzles_LR", &NumberOfNozzles_LR, 78},
      {21, "NumberOfNozzles_SIDE", &NumberOfNozzles_SIDE, 3},
      {22, "NumberOfRollers_SR", &NumberOfRollers_SR, 78},
      {23, "NumberOfRollers_LR", &NumberOfRollers_LR, 78},
      {24, "NumberOfRollers_SIDE", &NumberOfRollers_SIDE, 3},
      {25, "NUMBERTHERMOCOUPLEBPS", &NUMBERTHERMOCOUPLEBPS, 30},
  };
  if (KeyIs(sheet, 17, "NumberOfSegments") && VSegments) {
    VSegments->SetNSegments(sheet.IntOr(17, r, 14));
  }
  for (const IntKey& f : ints) {
    if (KeyIs(sheet, f.col, f.key)) *f.field = sheet.IntOr(f.col, r, f.fallback);
  }
  // Goes through SetNumberPyrometers, so an out-of-range count is bounded and reported.
  if (KeyIs(sheet, 26, "NUMBERPYROMETERS")) SetNumberPyrometers(sheet.IntOr(26, r, 0));
}

void TCaster::ReadPyrometerSheet(const Sheet& sheet) {
  const int strand = OwnerStrand(FOwner);
  const int last = sheet.LastRow();
  int refused = 0;
  int first_refused = 0;
  for (int r = 1; r <= last; ++r) {
    const int row_strand = sheet.IntOr(1, r, r);
    const int n = sheet.IntOr(2, r, 1);
    // Rows of another strand, or with a number of 0 or less, are skipped without counting as
    // refused.
    if (row_strand != strand || n <= 0) continue;
    const std::optional<long long> side = sheet.AsInteger(3, r);
    const std::optional<double> position = sheet.AsFloat(4, r);
    // A number past the store, a face that is no face or a position that is no number: the row
    // is refused and the slots keep their values.
    if (n > kPyrometerSlots || !side || *side < 0 ||
        *side > static_cast<long long>(TOrderType::otRight) || !position) {
      // Post-increment, so only the first refused row is remembered.
      if (refused++ == 0) first_refused = r;
      continue;
    }
    // Pyrometer n fills slot n - 1, and a later row with the same number overwrites it. Numbers
    // above NumberPyrometers are still taken, up to kPyrometerSlots.
    SidePyrometers[n - 1] = static_cast<TOrderType>(*side);
    PozitionPyrometers[n - 1] = *position;
  }
  if (refused > 0) {
    // first_refused + 1 turns the zero-based row index, where the key row is 0, into a one-based
    // row number.
    ReportMessage(kKindWarning, kCodePyrometerRows,
                  Format("Sheet \"%s\": %d pyrometer row(s) refused (number above %d or bad "
                         "SIDE / POZITION cell; first: row %d)",
                         sheet.Name().c_str(), refused, kPyrometerSlots, first_refused + 1));
  }
}

// One try block covers all three sheets, so unlike reading, an exception in one sheet stops the
// sheets after it.
void TCaster::GetToXLS(Workbook& XLS, int NuList, int NuList2, int NuList3) {
  try {
    if (ValidIndex(XLS, NuList)) WriteCasterSheet(XLS.At(NuList));
    if (ValidIndex(XLS, NuList2)) WriteStrandSheet(XLS.At(NuList2));
    if (ValidIndex(XLS, NuList3)) WritePyrometerSheet(XLS.At(NuList3));
  } catch (...) {
  }
}

void TCaster::WriteCasterSheet(Sheet& sheet) const {
  sheet.SetCurrentFormat(CellFormat::F1);
  sheet.SetText(0, 0, "CASTER_ID");
  sheet.SetText(1, 0, "CASTER_NAME");
  sheet.SetText(2, 0, "NUMBER_STRANDS");
  sheet.SetText(3, 0, "CASTER_TYPE");
  sheet.SetCurrentFormat(CellFormat::Default);
  sheet.SetInteger(0, 1, ID);
  sheet.SetText(1, 1, Name);
  sheet.SetInteger(2, 1, NuStrand);
  sheet.SetInteger(3, 1, static_cast<int>(CasterType));
}

void TCaster::WriteStrandSheet(Sheet& sheet) const {
  static const char* const kKeys[] = {"STRAND_ID",
                                      "CASTER_ID",
                                      "NAME",
                                      "LENGTH_MOLD",
                                      "LENGTH_TOP_STRAIGHT",
                                      "TOP_CURVE_PART",
                                      "TOP_ANGLE",
                                      "RADIUS",
                                      "ANGLE",
                                      "BOTTOM_CURVE_PART",
                                      "BOTTOM_ANGLE",
                                      "STRAIGHT_PART",
                                      "BURNING_PART",
                                      "LENGTH",
                                      "THIKNESSBLANK",
                                      "WIDTHBLANKMIN",
                                      "WIDTHBLANKMAX",
                                      "NumberOfSegments",
                                      "NumberOfLoops",
                                      "NumberOfNozzles_SR",
                                      "NumberOfNozzles_LR",
                                      "NumberOfNozzles_SIDE",
                                      "NumberOfRollers_SR",
                                      "NumberOfRollers_LR",
                                      "NumberOfRollers_SIDE",
                                      "NUMBERTHERMOCOUPLEBPS",
                                      "NUMBERPYROMETERS"};
  sheet.SetCurrentFormat(CellFormat::F1);
  // Writes 27 keys, one per column 0..26; the count must match kKeys.
  for (int c = 0; c < 27; ++c) sheet.SetText(c, 0, kKeys[c]);
  sheet.SetCurrentFormat(CellFormat::Default);
  sheet.SetInteger(0, 1, OwnerStrand(FOwner));
  sheet.SetInteger(1, 1, ID);
  sheet.SetText(2, 1, Name);
  const double floats[] = {MoldHeight, Length_Top_Straight, Top_CURVE_PART, Top_Angle,    Radius,
                           Angle,      Bottom_Curve_Part,   BOTTOM_Angle,   StraightPart, Burning,
                           FLength,    Thicknessblank,      Widthblankmin,  Widthblankmax};
  // Column c takes floats[c - 3]. FLength is written as stored, not recomputed through Length().
  for (int c = 3; c <= 16; ++c) sheet.SetFloat(c, 1, floats[c - 3]);
  // Column 17 gets 0 when no segments object exists.
  const int ints[] = {VSegments ? VSegments->NSegments : 0,
                      NumberOfCircuts,
                      NumberOfNozzles_SR,
                      NumberOfNozzles_LR,
                      NumberOfNozzles_SIDE,
                      NumberOfRollers_SR,
                      NumberOfRollers_LR,
                      NumberOfRollers_SIDE,
                      NUMBERTHERMOCOUPLEBPS,
                      NumberPyrometers};
  for (int c = 17; c <= 26; ++c) sheet.SetInteger(c, 1, ints[c - 17]);
}

void TCaster::WritePyrometerSheet(Sheet& sheet) const {
  sheet.SetCurrentFormat(CellFormat::F1);
  sheet.SetText(0, 0, "ID");
  sheet.SetText(1, 0, "NUMBER_STRANDS");
  sheet.SetText(2, 0, "NUMBER");
  sheet.SetText(3, 0, "SIDE");
  sheet.SetText(4, 0, "POZITION");
  sheet.SetCurrentFormat(CellFormat::Default);
  const int count = std::clamp(NumberPyrometers, 0, kPyrometerSlots);
  // Under the container's strand, which the reader keeps (the caster's own Strand may differ).
  for (int i = 1; i <= count; ++i) {
    // ID and NUMBER both get i, so reading the sheet back puts pyrometer i into slot i - 1 again.
    sheet.SetInteger(0, i, i);
    sheet.SetInteger(1, i, OwnerStrand(FOwner));
    sheet.SetInteger(2, i, i);
    sheet.SetInteger(3, i, static_cast<int>(SidePyrometers[i - 1]));
    sheet.SetFloat(4, i, PozitionPyrometers[i - 1]);
  }
}

}  // namespace tavora
