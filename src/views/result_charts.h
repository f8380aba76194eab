// The data of the chart views along the strand and over the cross-section, each computed from
// one published state of the field store and a copy of the plant values, as JSON with numbers in
// arrays: temperature history, temperature and surface maps, three-band graph, nine temperature
// curves, liquidus and solidus isolines, solidification interval, heat removed per zone.
#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <string>

namespace tavora {

struct TFieldSnapshot;
struct TViewPlant;

/// Temperature history: six lines, the shell line and the frame (picture tag "-K-").
nlohmann::json TemperatureHistory(const TFieldSnapshot& field, const TViewPlant& plant);

/// The 14 contour levels of the maps: low; low + n × step (as high − (10 − n) × step) for
/// n = 1 … 9; high; TS; TL; TCast. m = min(TCast, lowest), low = 100 × Trunc(m / 100),
/// high = 100 × Trunc(TS / 100), step = (high − low) / 10.
std::array<double, 14> ContourLevels(double tcast, double lowest, double ts, double tl);
/// Colours of the levels from yellow (first) through red to blue (last), "#rrggbb".
std::array<std::string, 14> ContourColours();
/// Temperature field (view 13, `surface` false: i 0 and j (nh − 1) div 2) or surface temperature
/// (view 14, `surface` true: i nw − 1 and j 0); picture tag "-F-".
nlohmann::json TemperatureMaps(const TFieldSnapshot& field, const TViewPlant& plant, bool surface);

/// Three-band graph: surface lines of both broad faces, metallurgical and liquid lengths, the
/// zones' water flow per face, pyrometers, heat data (picture tag "-3-").
nlohmann::json ThreeBand(const TFieldSnapshot& field, const TViewPlant& plant);

/// Nine lines "11" … "33" at the 3 × 3 grid of the cross-section (picture tag "-K2-").
nlohmann::json NineCurves(const TFieldSnapshot& field, const TViewPlant& plant);

/// Solidus and liquidus isolines over the width (mid-thickness, mirrored) and over the thickness
/// (width centre) (picture tags "-M1-", "-M2-").
nlohmann::json LiquidusSolidus(const TFieldSnapshot& field, const TViewPlant& plant);

/// Local solidification time over width (mirrored) × thickness, s (picture tag "-In-").
nlohmann::json SolidificationInterval(const TFieldSnapshot& field, const TViewPlant& plant);

/// Per zone: mean, SR, LR and side surface temperatures, demanded temperature, heat lost, flows
/// (picture tag "-SS-").
nlohmann::json ZoneHeat(const TFieldSnapshot& field, const TViewPlant& plant);

}  // namespace tavora
