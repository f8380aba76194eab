// The strand cross-section and mesh editor ("Dimension of slab"): the strand width, the caster
// type, and the mesh by node counts or by element lengths, the other one recomputed.
#pragma once

#include <memory>

#include "views/editor.h"

namespace tavora {

/// A mesh change refused while a simulation runs: the solver, the field store and the boundary
/// maps were sized for the mesh at the start.
inline constexpr int kCodeMeshWhileRunning = 841;

inline constexpr TNumberLimits kWidthLimits{100, 5000, 10};    ///< mm
inline constexpr TNumberLimits kElementLimits{1, 10000, 0.1};  ///< mm
inline constexpr int kNodeCountMax = 100000;

std::unique_ptr<TEditor> MakeSlabEditor();

}  // namespace tavora
