// The cooling control's plant data of the built-in plant.
#pragma once

#include "control/control_parameters.h"

namespace tavora {

/// Zone targets of the built-in plant: the zone-end surface temperatures its cooling curves give
/// at its design speed of 1 m/min in the steady state (default mesh), to 5 K; the limits and gains
/// at their defaults.
TControlParameters BuiltinPlantControl();

}  // namespace tavora
