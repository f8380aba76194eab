/*
 * Pairs each sheet key with a pointer to the member it fills, and every read, write, lookup and
 * range check goes through these two tables. ReadControlSheets fills the global fields from the
 * last row of one sheet, and the zone fields from the matching rows of the other, by column title.
 * WriteControlSheets writes the same keys back as titles. SetControlValue and SetZoneControlValue
 * check the same ranges as the reader, so a value outside its range never replaces the value
 * already held.
 */
#include "control/control_parameters.h"

#include <cctype>
#include <cmath>
#include <cstddef>

#include "app/report_message.h"
#include "platform/number_format.h"
#include "platform/sheet_titles.h"
#include "platform/workbook.h"

namespace tavora {

namespace {

constexpr int kCodeBadCell = 627;

// One entry serves reading, writing, lookup and the editor's key list, because the member pointer
// selects the field on any parameter object.
struct GlobalField {
  TControlKey Key;
  double TControlParameters::*Field;
};
struct ZoneField {
  TControlKey Key;
  double TZoneControlParameters::*Field;
};

// Ranges wide enough for any plant, narrow enough that a typing slip cannot make a loop
// unstable or silence a limit.
const std::vector<GlobalField>& GlobalFields() {
  // Built once on first use. Its order is the column order WriteControlSheets writes and the order
  // ControlKeys lists.
  static const std::vector<GlobalField> fields = {
      {{"MAX_STEP", "Largest set-point step per output", "share of range", 0.001, 1},
       &TControlParameters::MaxStep},
      {{"MAX_RATE", "Largest set-point rate", "share of range per min", 0.001, 10},
       &TControlParameters::MaxRate},
      {{"FILTER", "Filter of the measured temperature", "-", 0, 0.9}, &TControlParameters::Filter},
      {{"EXTRAPOLATE", "Curve extrapolation beyond its ends", "share of speed span", 0, 1},
       &TControlParameters::Extrapolate},
      {{"FALLBACK_OUTPUTS", "Outputs missed before the fall-back", "outputs", 1, 100},
       &TControlParameters::FallbackOutputs},
      {{"LENGTH_TARGET", "Metallurgical length to hold (0: machine end - margin)", "mm", 0, 1e6},
       &TControlParameters::LengthTarget},
      {{"LENGTH_MARGIN", "Margin before the machine end", "mm", 0, 1e5},
       &TControlParameters::LengthMargin},
      {{"LENGTH_KP", "Length loop gain", "K/mm", 0, 1}, &TControlParameters::LengthKp},
      {{"LENGTH_TI", "Length loop integral time", "s", 0, 1e5}, &TControlParameters::LengthTi},
      {{"LENGTH_SHIFT", "Largest target shift", "K", 0, 300}, &TControlParameters::LengthShift},
  };
  return fields;
}

const std::vector<ZoneField>& ZoneFields() {
  static const std::vector<ZoneField> fields = {
      {{"T_TARGET", "Target surface temperature", "°C", 0, 1500}, &TZoneControlParameters::Ttarget},
      {{"KP", "Gain", "l/min per K", 0, 1000}, &TZoneControlParameters::Kp},
      {{"TI", "Integral time", "s", 0, 1e5}, &TZoneControlParameters::Ti},
      {{"TD", "Derivative time", "s", 0, 1e4}, &TZoneControlParameters::Td},
  };
  return fields;
}

// Bounds are inclusive, and NaN or infinity is rejected. For example, FILTER accepts 0.9 but
// rejects 0.95.
bool InRange(const TControlKey& k, double v) { return std::isfinite(v) && v >= k.Min && v <= k.Max; }

// Column of a title in row 0 (upper-cased), -1 when absent.
int TitleColumn(const Sheet& sheet, std::string_view title) {
  // Titles match without regard to case, since the cell text is upper-cased and the keys are upper
  // case. The first matching column wins.
  for (int c = 0; c <= sheet.LastCol(); ++c) {
    std::string t = sheet.AsText(c, 0);
    for (char& ch : t) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (t == title) return c;
  }
  return -1;
}

// The number of a cell into `value` when it fits the key's range; a cell that does not is
// reported and leaves `value`. An empty cell is no value.
void ReadCell(const Sheet& sheet, int col, int row, const TControlKey& key, double& value) {
  // A missing column, an absent cell or an empty cell leaves the value silently, with no warning.
  if (col < 0 || !sheet.Find(col, row) || sheet.AsText(col, row).empty()) return;
  const auto number = sheet.AsFloat(col, row);
  if (number && InRange(key, *number)) {
    value = *number;
    return;
  }
  // The message names the row 1-based and shows the value that stays in force.
  ReportMessage(kKindWarning, kCodeBadCell,
                Format("Caster workbook, sheet %s, row %d, column %s: \"%s\" is not a number "
                       "from %g to %g; %g is kept",
                       sheet.Name().c_str(), row + 1, key.Key, sheet.AsText(col, row).c_str(),
                       key.Min, key.Max, value));
}

}  // namespace

// An index outside the list gives a default-constructed zone (Ttarget 0, Kp 0, Ti 60, Td 0).
TZoneControlParameters TControlParameters::Zone(int index) const {
  if (index >= 0 && index < static_cast<int>(Zones.size()))
    return Zones[static_cast<std::size_t>(index)];
  return {};
}

const std::vector<TControlKey>& ControlKeys() {
  // Built once, in the table's order.
  static const std::vector<TControlKey> keys = [] {
    std::vector<TControlKey> k;
    for (const auto& f : GlobalFields()) k.push_back(f.Key);
    return k;
  }();
  return keys;
}

const std::vector<TControlKey>& ZoneControlKeys() {
  static const std::vector<TControlKey> keys = [] {
    std::vector<TControlKey> k;
    for (const auto& f : ZoneFields()) k.push_back(f.Key);
    return k;
  }();
  return keys;
}

double ControlValue(const TControlParameters& p, const std::string& key) {
  for (const auto& f : GlobalFields())
    if (key == f.Key.Key) return p.*f.Field;
  // An unknown key gives 0, which a caller cannot tell apart from a stored zero.
  return 0;
}

double ZoneControlValue(const TZoneControlParameters& z, const std::string& key) {
  for (const auto& f : ZoneFields())
    if (key == f.Key.Key) return z.*f.Field;
  return 0;
}

bool SetControlValue(TControlParameters& p, const std::string& key, double value) {
  for (const auto& f : GlobalFields()) {
    if (key != f.Key.Key) continue;
    // The range is checked before the member is written, so a rejected value leaves p unchanged.
    if (!InRange(f.Key, value)) return false;
    p.*f.Field = value;
    return true;
  }
  return false;
}

bool SetZoneControlValue(TControlParameters& p, int zone, const std::string& key, double value,
                         int zones) {
  // Here zone is a 0-based index, bounded by the caller's zone count.
  if (zone < 0 || zone >= zones) return false;
  for (const auto& f : ZoneFields()) {
    if (key != f.Key.Key) continue;
    if (!InRange(f.Key, value)) return false;
    // The list grows as needed, and the zones it adds get defaults. For example, zone 3 with an
    // empty list resizes it to 4.
    if (static_cast<int>(p.Zones.size()) <= zone) p.Zones.resize(static_cast<std::size_t>(zone) + 1);
    p.Zones[static_cast<std::size_t>(zone)].*f.Field = value;
    return true;
  }
  return false;
}

void ReadControlSheets(const Workbook& book, int strand, int thickness, int zones,
                       TControlParameters& p) {
  const int global = book.FindSheet(kControlSheet, true);
  if (global >= 0) {
    const Sheet& sheet = book.At(global);
    // Row 0 holds the titles, so a sheet with no data row is skipped.
    const int row = sheet.LastRow();  // a single-record sheet: the last used row
    if (row >= 1)
      for (const auto& f : GlobalFields())
        ReadCell(sheet, TitleColumn(sheet, f.Key.Key), row, f.Key, p.*f.Field);
  }
  const int zoned = book.FindSheet(kControlZoneSheet, true);
  if (zoned < 0) return;
  const Sheet& sheet = book.At(zoned);
  // STRAND_NO and WIDTH are optional; without them, every row applies.
  const int c_strand = TitleColumn(sheet, "STRAND_NO");
  const int c_loop = TitleColumn(sheet, "LOOP_NO");
  const int c_width = TitleColumn(sheet, "WIDTH");
  if (c_loop < 0) {
    ReportMessage(kKindWarning, kCodeBadCell,
                  std::string("Caster workbook, sheet ") + kControlZoneSheet +
                      ": no column LOOP_NO; the zone targets and gains are not read");
    return;
  }
  for (int row = 1; row <= sheet.LastRow(); ++row) {
    // IntOr's default is the wanted value, so an empty cell in these columns matches. The WIDTH
    // column is compared with the thickness.
    if (c_width >= 0 && sheet.IntOr(c_width, row, thickness) != thickness) continue;
    if (c_strand >= 0 && sheet.IntOr(c_strand, row, strand) != strand) continue;
    // LOOP_NO counts zones from 1. A missing or unreadable cell gives 0, which the range check
    // below rejects.
    const int loop = sheet.IntOr(c_loop, row, 0);
    if (loop < 1 || loop > zones) {
      // Only a row with a LOOP_NO cell is reported; blank rows are skipped silently.
      if (sheet.Find(c_loop, row))
        ReportMessage(kKindWarning, kCodeBadCell,
                      Format("Caster workbook, sheet %s, row %d, column LOOP_NO: no zone %s of "
                             "%d; the row is skipped",
                             kControlZoneSheet, row + 1, sheet.AsText(c_loop, row).c_str(), zones));
      continue;
    }
    // For example, loop 3 makes the list at least 3 long and fills index 2.
    if (static_cast<int>(p.Zones.size()) < loop) p.Zones.resize(static_cast<std::size_t>(loop));
    TZoneControlParameters& z = p.Zones[static_cast<std::size_t>(loop - 1)];
    // Several rows for the same loop apply in order, each cell it carries overriding the earlier
    // row's value.
    for (const auto& f : ZoneFields())
      ReadCell(sheet, TitleColumn(sheet, f.Key.Key), row, f.Key, z.*f.Field);
  }
}

void WriteControlSheets(Workbook& book, int strand, int thickness, int zones,
                        const TControlParameters& p) {
  Sheet& zoned = book.AddSheet(kControlZoneSheet);
  std::vector<std::string> titles = {"ID", "STRAND_NO", "LOOP_NO", "WIDTH"};
  for (const auto& f : ZoneFields()) titles.push_back(f.Key.Key);
  SetTitleRow(zoned, titles);
  // Every zone up to the count is written, using defaults where the list is shorter. ID and
  // LOOP_NO are both the 1-based zone number.
  for (int n = 0; n < zones; ++n) {
    const TZoneControlParameters z = p.Zone(n);
    zoned.SetInteger(0, n + 1, n + 1);
    zoned.SetInteger(1, n + 1, strand);
    zoned.SetInteger(2, n + 1, n + 1);
    zoned.SetInteger(3, n + 1, thickness);
    int c = 4;
    // Columns from 4 follow ZoneFields' order, matching the titles appended above.
    for (const auto& f : ZoneFields()) zoned.SetFloat(c++, n + 1, z.*f.Field);
  }
  Sheet& global = book.AddSheet(kControlSheet);
  titles.clear();
  for (const auto& f : GlobalFields()) titles.push_back(f.Key.Key);
  SetTitleRow(global, titles);
  int c = 0;
  // The single record goes on row 1, the last row, which is the row ReadControlSheets reads.
  for (const auto& f : GlobalFields()) global.SetFloat(c++, 1, p.*f.Field);
}

}  // namespace tavora
