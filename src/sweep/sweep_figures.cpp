/*
 * Names the figures a sweep point reports: a fixed table of keys, captions and units, plus one
 * surface-temperature figure per cooling zone, whose key ZoneEndKey makes and SweepFigure
 * recognises. SweepFigure is the lookup the other functions rest on. IsSweepFigure tests its Key
 * for emptiness, and SweepFigureKeys lists the same keys for messages.
 */
#include "sweep/sweep_figures.h"

#include <fmt/format.h>

#include <cstdlib>

namespace tavora {

const std::vector<TSweepFigure>& FixedSweepFigures() {
  // Built on the first call and returned by reference after that; the last entry, steady_time, is
  // the one the point's figure vector leaves out.
  static const std::vector<TSweepFigure> figures = {
      {"metallurgical_length", "Metallurgical length (greatest over the section)", "mm"},
      {"metallurgical_length_centre", "Metallurgical length at the centre", "mm"},
      {"pool_length", "Liquid-pool length (greatest over the section)", "mm"},
      {"pool_length_centre", "Liquid-pool length at the centre", "mm"},
      {"shell_mould_exit_sr", "Shell at the mould exit, small-radius face", "mm"},
      {"shell_mould_exit_lr", "Shell at the mould exit, large-radius face", "mm"},
      {"shell_mould_exit_side", "Shell at the mould exit, narrow face", "mm"},
      {"surface_unbending", "Surface temperature at the unbending point", "°C"},
      {"surface_end_of_cage", "Surface temperature at the end of the cage", "°C"},
      {"steady_time", "Simulated time to the steady state", "s"},
  };
  return figures;
}

std::string ZoneEndKey(int zone) { return fmt::format("zone_{}_end", zone); }

TSweepFigure SweepFigure(const std::string& key) {
  for (const auto& f : FixedSweepFigures())
    if (f.Key == key) return f;
  int zone = 0;
  // Accepts only keys shaped "zone_<digits>_end". A size above 9 leaves at least one character
  // between the 5-character prefix and the 4-character suffix, e.g. "zone_12_end" (11 characters)
  // gives the digits "12".
  if (key.rfind("zone_", 0) == 0 && key.size() > 9 && key.compare(key.size() - 4, 4, "_end") == 0) {
    const std::string digits = key.substr(5, key.size() - 9);
    char* end = nullptr;
    zone = static_cast<int>(std::strtol(digits.c_str(), &end, 10));
    // Rebuilding the key and comparing it refuses forms that strtol accepts but ZoneEndKey never
    // writes, such as "zone_07_end" or "zone_+7_end"; zones outside 1 to 20 give the empty figure.
    if (end && *end == '\0' && zone >= 1 && zone <= 20 && ZoneEndKey(zone) == key)
      return {key, fmt::format("Surface temperature at the end of zone {}", zone), "°C"};
  }
  return {};
}

bool IsSweepFigure(const std::string& key) { return !SweepFigure(key).Key.empty(); }

std::string SweepFigureKeys() {
  std::string keys;
  for (const auto& f : FixedSweepFigures()) keys += f.Key + ", ";
  return keys + "zone_1_end … zone_20_end";
}

std::vector<std::string> DefaultReportedFigures() {
  return {"metallurgical_length", "pool_length", "shell_mould_exit_sr", "surface_unbending",
          "surface_end_of_cage"};
}

}  // namespace tavora
