// The pace a live run starts with: the settings' pace, except that a catch-up is needless when
// the run continues from a state file saved less than one passage of the strand ago (its field is
// then the strand as it was moments before, not a stale or molten one).
#pragma once

#include <filesystem>

#include "solver/pace.h"

namespace tavora {

/// Seconds since `file` was written; negative when it does not exist.
double FileAge(const std::filesystem::path& file);

/// The pace to start in: `setting`, or real time instead of a catch-up when the run continues
/// from a state file (`continues`) that is `state_age` s old, at most `passage` s.
TPace StartingPace(TPace setting, bool continues, double state_age, double passage);

}  // namespace tavora
