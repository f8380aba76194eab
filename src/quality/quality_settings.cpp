/*
 * Reads the quality settings from a key and value sheet and writes them back. QualityKeys is the
 * one table that ties each key to a settings member and its allowed range, and reading and writing
 * both go through it. Reading applies the plant-wide rows (steel 0) first and then the rows of the
 * given steel, so a steel's rows override. A row that is unknown, out of range or inconsistent is
 * refused with a warning and leaves the earlier value.
 */
#include "quality/quality_settings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include "app/report_message.h"
#include "platform/number_format.h"
#include "platform/sheet_titles.h"
#include "platform/workbook.h"

namespace tavora {

namespace {

constexpr int kCodeBadSetting = 656;

// Upper-cases and trims trailing space only: "sr_fs_start " becomes "SR_FS_START", but leading
// space is kept.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

const TQualityKey* FindKey(const std::string& key) {
  for (const TQualityKey& k : QualityKeys())
    if (key == k.Key) return &k;
  return nullptr;
}

void Refuse(const Sheet& sheet, int row, const std::string& why) {
  ReportMessage(kKindWarning, kCodeBadSetting,
                Format("Sheet \"%s\", row %d: %s; the value before it stays", sheet.Name().c_str(),
                       row + 1, why.c_str()));
}

/// Applies the rows of one steel (0: the plant-wide rows).
void ApplyRows(const Sheet& sheet, int steel_col, int steel, TQualitySettings& s) {
  for (int r = 1; r <= sheet.LastRow(); ++r) {
    const std::string key = Upper(sheet.AsText(0, r));
    if (key.empty()) continue;
    // Without a steel column every row counts as plant-wide; an empty steel cell also means 0.
    const int row_steel = steel_col >= 0 ? sheet.AsInt(steel_col, r).value_or(0) : 0;
    if (row_steel != steel) continue;
    const TQualityKey* k = FindKey(key);
    if (!k) {
      Refuse(sheet, r, "unknown key \"" + key + "\"");
      continue;
    }
    const std::optional<double> value = sheet.AsFloat(1, r);
    // Both bounds are inclusive: SR_FS_START accepts 0.01 and 0.99.
    if (!value || !std::isfinite(*value) || *value < k->Low || *value > k->High) {
      Refuse(sheet, r,
             Format("%s \"%s\" is not a number from %g to %g", k->Key,
                    sheet.AsText(1, r).c_str(), k->Low, k->High));
      continue;
    }
    // Applied to a copy and checked before being kept. Checks run row by row, so order matters:
    // with the end at 0.8, a start of 0.85 is refused even if a later row raises the end to 0.95.
    TQualitySettings next = s;
    next.*(k->Field) = *value;
    if (!(next.SoftReductionStart < next.SoftReductionEnd)) {
      Refuse(sheet, r, "the window's start fraction must lie below its end fraction");
      continue;
    }
    // Checked only when both trough ends are set, since 0 means take the limits from the field.
    if (next.TroughLow > 0 && next.TroughHigh > 0 && !(next.TroughLow < next.TroughHigh)) {
      Refuse(sheet, r, "the trough's low end must lie below its high end");
      continue;
    }
    s = next;
  }
}

}  // namespace

double TQualitySettings::TroughLowOr(double unbending_min, double end_cage_min) const {
  // TroughLow 0 with unbending minimum 850 and end-cage minimum 900 gives 850.
  return TroughLow > 0 ? TroughLow : std::min(unbending_min, end_cage_min);
}

double TQualitySettings::TroughHighOr(double unbending_max, double end_cage_max) const {
  return TroughHigh > 0 ? TroughHigh : std::max(unbending_max, end_cage_max);
}

const std::vector<TQualityKey>& QualityKeys() {
  static const std::vector<TQualityKey> keys = {
      {"SR_FS_START", &TQualitySettings::SoftReductionStart, 0.01, 0.99},
      {"SR_FS_END", &TQualitySettings::SoftReductionEnd, 0.02, 1.0},
      {"SR_TOTAL_REDUCTION", &TQualitySettings::TotalReduction, 0, 50},
      {"TROUGH_LOW", &TQualitySettings::TroughLow, 0, 1500},
      {"TROUGH_HIGH", &TQualitySettings::TroughHigh, 0, 1500},
      {"REHEAT_RISE_MAX", &TQualitySettings::ReheatRise, 1, 1000},
      {"REHEAT_RATE_MAX", &TQualitySettings::ReheatRate, 1, 10000},
      {"ZONE_BAND", &TQualitySettings::ZoneBand, 1, 500},
      {"LENGTH_MARGIN", &TQualitySettings::LengthMargin, 0, 20000},
  };
  return keys;
}

TQualitySettings ReadQualitySheet(const Sheet& sheet, int steel_id, const TQualitySettings& base) {
  TQualitySettings s = base;
  const int steel_col = sheet.ColumnOf("STEEL_ID", 2);
  // The steel column counts only when its title cell reads STEEL_ID, whatever ColumnOf returned.
  const bool has_steel_col = Upper(sheet.AsText(steel_col, 0)) == "STEEL_ID";
  ApplyRows(sheet, has_steel_col ? steel_col : -1, 0, s);
  // Steel 0 needs no second pass, since its rows were just applied.
  if (has_steel_col && steel_id != 0) ApplyRows(sheet, steel_col, steel_id, s);
  return s;
}

void WriteQualitySheet(const TQualitySettings& settings, Sheet& sheet) {
  SetTitleRow(sheet, {"KEY", "VALUE", "STEEL_ID"});
  int r = 1;
  for (const TQualityKey& k : QualityKeys()) {
    sheet.SetText(0, r, k.Key);
    sheet.SetFloat(1, r, settings.*(k.Field));
    // Every row is written as plant-wide, so reading the sheet back gives the same settings for
    // every steel.
    sheet.SetInteger(2, r, 0);
    ++r;
  }
}

}  // namespace tavora
