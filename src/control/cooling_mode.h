// The cooling modes a run can be computed in: who decides the secondary-cooling zones' flows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavora {

enum class TCoolingMode {
  Plant,    ///< the flows the heat, the editors or the plant give
  Curve,    ///< each zone's cooling curve at the speed its steel was cast with
  Dynamic,  ///< the set-point law with superheat and surface-temperature terms
  Target,   ///< a loop per zone holding its zone-end surface temperature on the target
  Length,   ///< an outer loop moving the targets to hold the metallurgical length
};

/// "plant", "curve", "dynamic", "target", "length".
std::string_view CoolingModeName(TCoolingMode mode);
/// The mode of a name (case-insensitive; "target-temperature" and "metallurgical-length" are
/// accepted too); nothing for an unknown name.
std::optional<TCoolingMode> ParseCoolingMode(std::string_view name);
/// The accepted names, for messages: "plant, curve, dynamic, target, length".
inline constexpr const char* kCoolingModeNames = "plant, curve, dynamic, target, length";
/// Every mode with the caption the user interface shows.
struct TCoolingModeChoice {
  TCoolingMode Mode;
  const char* Caption;
};
const std::vector<TCoolingModeChoice>& CoolingModeChoices();

}  // namespace tavora
