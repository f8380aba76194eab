// What the result views read besides the field store: a copy of the plant values (heat, steel,
// caster, zones, display range), taken under the model lock and then used without it, and the
// pieces every chart shares: positions along the strand, the heat line, the extended foot, the
// markers and the solidus–liquidus band.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace tavora {

class TInitData;
struct TFieldSnapshot;

/// A caption as the views show it. The user interface sets the source (its language choice);
/// without one the dictionary's text is used.
using TViewTextSource = std::string (*)(std::string_view);
void SetViewTextSource(TViewTextSource source);
std::string ViewText(std::string_view text);

/// One cooling zone as the views show it.
struct TViewZone {
  int Number = 0;   ///< zone number, from 1
  double Flow = 0;  ///< water flow, l/min
};

/// A pyrometer of the caster (its values are in the field store's slots).
struct TViewPyrometer {
  int Face = 0;         ///< TOrderType ordinal
  double Position = 0;  ///< mm from the mould top
};

struct TViewPlant {
  // Heat.
  int Sequence = 0;
  int HeatNumber = 0;
  double CastSpeed = 0;   ///< m/min
  double TCast = 0;       ///< °C
  double Level = 0;       ///< meniscus below the mould top, mm
  double CastLength = 0;  ///< mm
  // Steel.
  int SteelId = 0;
  int SteelGroup = 0;
  double TL = 0;  ///< liquidus, °C
  double TS = 0;  ///< solidus, °C
  // Caster.
  double Length = 0;      ///< machine length, mm
  double MoldHeight = 0;  ///< mm
  double EndRadius = 0;   ///< mm from the mould top
  double EndCage = 0;     ///< mm from the mould top
  int Strand = 1;
  std::vector<TViewPyrometer> Pyrometers;
  std::vector<TViewZone> Zones;
  // Display range of temperatures.
  double Tminimal = 600;   ///< °C
  double Tmaximal = 1600;  ///< °C

  /// TCast above the liquidus; 0 when it is not above (said by the heat's own check elsewhere).
  double SuperHeat() const { return TCast > TL ? TCast - TL : 0; }
};

/// Copies the plant values (the caller holds the model lock); missing objects keep defaults.
TViewPlant GatherViewPlant(TInitData& model);

/// The heat line: "Sq:%d Heat:%d Steel:%d Group:%dSpeed: %4.2f m/min Tsuper: %4.1f °C" with each
/// word translated.
std::string HeatLine(const TViewPlant& plant);

/// Mean surface temperature of each zone from the store: over the slices the zone covers, of the
/// line of each face with nozzles (SR T(0, 0, k), LR T(0, nh − 1, k), side T(nw − 1, mid, k)).
/// Index = zone number − 1. A face without nozzles in the zone has NaN (no point drawn); the
/// mean is over the faces with nozzles, 0 for a zone without any or without a field.
struct TZoneSurface {
  std::vector<double> SR, LR, Side, Mean;
};
TZoneSurface ZoneSurfaceTemperatures(const TFieldSnapshot& field, const TViewPlant& plant);

/// The extended foot: cast length "%.2f"; "Temperature [°C]: " with " n:T" per zone (no
/// decimals); "Flow [l/min]: " with " n:flow" per zone.
std::vector<std::string> ExtendedFoot(const TFieldSnapshot& field, const TViewPlant& plant);

/// Positions k × dz + level of every slice, mm.
std::vector<double> StrandPositions(const TFieldSnapshot& field, double level);
/// T(i, j, k) for every slice (empty without a field or outside the mesh).
std::vector<double> StrandLine(const TFieldSnapshot& field, int i, int j);

/// Numbers rounded to `decimals` for a compact answer; a number that is not finite is null.
nlohmann::json Rounded(const std::vector<double>& values, int decimals = 2);
/// {"name", "x", "y"} of one line.
nlohmann::json Series(const std::string& name, const std::vector<double>& x,
                      const std::vector<double>& y);

/// What every strand chart carries: markers (level, mould, radius end, cage end) with their
/// labels, the solidus–liquidus band, the axis ranges, the heat line.
nlohmann::json ChartFrame(const TViewPlant& plant);

/// The middle layer through the thickness, (nh − 1) div 2.
inline int MiddleLayer(int nh) { return (nh - 1) / 2; }

}  // namespace tavora
