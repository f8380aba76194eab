// Background work beside the solver's step threads, on a machine that may have no core to spare.
#pragma once

namespace tavora {

/// Nice value of threads whose work may wait while the solver steps.
inline constexpr int kBackgroundNice = 10;

/// Lowers the calling thread's priority to kBackgroundNice (never raises it). Raising one's own
/// nice value needs no privilege; where it fails the thread keeps its priority.
void LowerThisThreadPriority();

}  // namespace tavora
