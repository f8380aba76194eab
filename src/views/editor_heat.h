// The heat editor ("Parameters of Heat"): the heat's numbering, lengths, casting temperature,
// meniscus level, casting speed and calculation side.
#pragma once

#include <memory>

#include "views/editor.h"

namespace tavora {

inline constexpr TNumberLimits kCastingTemperatureLimits{1200, 1600, 10};  ///< °C
inline constexpr TNumberLimits kLevelLimits{0, 500, 5};                    ///< mm
inline constexpr TNumberLimits kCastingSpeedLimits{0, 8, 0.1};             ///< m/min

std::unique_ptr<TEditor> MakeHeatEditor();

}  // namespace tavora
