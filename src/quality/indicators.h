// The quality indicators a caster engineer judges every shift, read off one published field:
// the surface in the ductility trough where the strand is unbent, surface reheating after the
// cooling-zone boundaries, the shell at the mould exit, the end of solidification against the
// last supporting segment and the torch, and each zone's surface against its target.
#pragma once

#include <limits>
#include <string>
#include <vector>

#include "quality/quality_settings.h"

namespace tavora {

struct TFieldSnapshot;

/// The families of indicators, one summary light each.
enum class TIndicatorGroup { Trough, Reheating, Shell, Length, Zone };
inline constexpr TIndicatorGroup kIndicatorGroups[] = {
    TIndicatorGroup::Trough, TIndicatorGroup::Reheating, TIndicatorGroup::Shell,
    TIndicatorGroup::Length, TIndicatorGroup::Zone};
const char* GroupKey(TIndicatorGroup group);
const char* GroupCaption(TIndicatorGroup group);

struct TIndicator {
  std::string Key;    ///< stable name ("trough/unbending", "reheat/SR/3", "zone/5", …)
  TIndicatorGroup Group = TIndicatorGroup::Zone;
  std::string Label;  ///< what and where, as the views show it
  std::string Unit;
  double Position = std::numeric_limits<double>::quiet_NaN();  ///< mm from the mould top
  double Value = std::numeric_limits<double>::quiet_NaN();
  /// Accepted side of the limit: the value crosses below Low or above High (NaN: no limit on
  /// that side). A trough is the other way round: the value crosses inside [Low, High].
  double Low = std::numeric_limits<double>::quiet_NaN();
  double High = std::numeric_limits<double>::quiet_NaN();
  bool Inside = false;  ///< the limits bound a band to keep out of
  bool Judged = false;  ///< false: not judged at this output (no field yet, off the strand)
  bool Crossed = false;
  /// Clearly back inside: by a small dead band (5 K, 5 % of a reheating limit, one slice of a
  /// length), so that a value hovering at its limit is not warned of and cleared at every output.
  /// A warning given stands until the indicator is clearly back.
  bool Clear = true;
  /// Secondary value (the reheating rate, K/m) and its limit, judged with the first.
  double Rate = std::numeric_limits<double>::quiet_NaN();
  double RateLimit = std::numeric_limits<double>::quiet_NaN();
  /// Codes of the warning when crossed and the message when back (0: another part says so).
  int CodeCrossed = 0;
  int CodeCleared = 0;
  std::string TextCrossed;
  std::string TextCleared;
};

/// What the indicators read from the plant besides the field (taken under the model lock).
struct TQualityPlant {
  double Level = 0;         ///< meniscus below the mould top (the store's slices), mm
  double HeatLevel = 0;     ///< the heat's level (the zones' slices), mm
  double TS = 0, TL = 0;    ///< °C
  double CasterLength = 0;  ///< mm
  double MouldHeight = 0;   ///< mm
  double UnbendingStart = 0;  ///< where the strand leaves the main arc, mm from the mould top
  double EndRadius = 0;       ///< where it is straight again, mm
  double EndCage = 0;         ///< the torch-cutting zone begins, mm
  double LastSupport = 0;     ///< exit of the last segment in use, mm
  double ShellCritical = 0;   ///< mm (0: not judged)
  double CastSpeed = 0;       ///< m/min
  int Zones = 0;              ///< cooling zones in use
};

/// Every indicator of the field, judged against the settings. An indicator at a point the steel
/// cast in this run has not reached yet (`run_time`, s, against the casting speed) is not
/// judged: a run from molten steel shows a start-up, not the process.
std::vector<TIndicator> JudgeIndicators(const TFieldSnapshot& field, const TQualityPlant& plant,
                                        const TQualitySettings& settings, double run_time);

/// Surface reheating along one surface line from slice `from` to slice `to`: the greatest rise
/// of a later slice over an earlier one, K, and its mean rate over the distance between them,
/// K/m (0 and 0 without a rise).
struct TReheat {
  double Rise = 0;
  double Rate = 0;
  int From = 0, To = 0;  ///< the slices of the rise
};
TReheat Reheating(const std::vector<double>& line, int from, int to, double dz);

/// The line averaged over one metre centred on each slice (fewer slices at the ends), so that
/// the dips under the rows of nozzles and the rolls do not count as reheating: reheating is
/// judged on the trend over a zone.
std::vector<double> MetreMean(const std::vector<double>& line, double dz);

}  // namespace tavora
