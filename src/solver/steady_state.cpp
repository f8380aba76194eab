#include "solver/steady_state.h"

#include <algorithm>
#include <cmath>

namespace tavora {

bool TSteadyWatch::Add(double time, double pool, double metallurgical, double passage,
                       double tolerance) {
  // A time running backwards is a new run's output: start over.
  if (!samples_.empty() && time < samples_.back().time) samples_.clear();
  samples_.push_back({time, pool, metallurgical});
  if (!(passage > 0) || !std::isfinite(passage)) return false;
  const double from = time - passage;
  // Keep one output at or before the window's start: it shows that the window is covered.
  while (samples_.size() >= 2 && samples_[1].time <= from) samples_.pop_front();
  if (samples_.front().time > from) return false;
  auto spread = [&](double Sample::*length) {
    const auto [lo, hi] = std::minmax_element(
        samples_.begin(), samples_.end(),
        [&](const Sample& a, const Sample& b) { return a.*length < b.*length; });
    return (*hi).*length - (*lo).*length;
  };
  return spread(&Sample::pool) <= tolerance && spread(&Sample::metallurgical) <= tolerance;
}

}  // namespace tavora
