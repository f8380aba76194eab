// The program-wide stop signal of the solver: raised by the run control (and by the solver's
// own final block), read by the solver once per time step. Defined with the run control.
#pragma once

#include <atomic>

namespace tavora {

extern std::atomic<bool> StopFlag;

}  // namespace tavora
