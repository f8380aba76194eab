// The limits the quality judgements and the soft-reduction window use: plant-wide values with
// per-steel overrides, from the caster workbook's "TAV_QUALITY" sheet (rows KEY, VALUE and an
// optional STEEL_ID; a row without a steel, or with 0, holds for every steel).
#pragma once

#include <string>
#include <vector>

namespace tavora {

class Sheet;

/// The caster workbook's sheet of the quality limits.
inline constexpr const char* kQualitySheet = "TAV_QUALITY";

struct TQualitySettings {
  /// Soft-reduction window: from where the centre line's solid fraction reaches the first value
  /// to where it reaches the second.
  double SoftReductionStart = 0.3;
  double SoftReductionEnd = 0.9;
  /// Total reduction of the strand thickness over the window, mm.
  double TotalReduction = 4.0;
  /// Ductility trough of the steel's surface, °C; 0 for either end: that end is taken from the
  /// surface limits of the unbending point and the end of the cage (the lower of the two lower
  /// limits, the higher of the two upper limits).
  double TroughLow = 0;
  double TroughHigh = 0;
  /// Surface reheating after a cooling-zone boundary: the greatest rise, K, and its mean rate
  /// over the rise, K/m.
  double ReheatRise = 100;
  double ReheatRate = 100;
  /// A zone's mean surface temperature may lie this far from the zone's target, K.
  double ZoneBand = 50;
  /// The end of solidification must lie this far before the last supporting segment's exit and
  /// the torch, mm.
  double LengthMargin = 0;

  /// The trough with its ends filled from the surface limits where they are not set.
  double TroughLowOr(double unbending_min, double end_cage_min) const;
  double TroughHighOr(double unbending_max, double end_cage_max) const;
};

/// What a key means: its name in the sheet and its place in the settings.
struct TQualityKey {
  const char* Key;
  double TQualitySettings::*Field;
  double Low, High;  ///< accepted range
};
const std::vector<TQualityKey>& QualityKeys();

/// Reads the sheet for steel `steel_id` over `base`: plant-wide rows first, then the rows of
/// that steel. A value that is not a number or lies outside its range, an unknown key, or a
/// window whose start is not below its end is refused with one warning (W 656) naming the row;
/// the value before it stays.
TQualitySettings ReadQualitySheet(const Sheet& sheet, int steel_id,
                                  const TQualitySettings& base = {});

/// Writes the settings as plant-wide rows (KEY, VALUE, STEEL_ID), for a sheet to start from.
void WriteQualitySheet(const TQualitySettings& settings, Sheet& sheet);

}  // namespace tavora
