/*
 * Keeps the outputs that cover the last passage and checks each watched figure's spread against
 * its tolerance, remembering the largest spread-to-tolerance ratio for WorstRatio.
 */
#include "sweep/steady_window.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavora {

bool TSteadyWindow::Add(double time, const std::vector<double>& figures, double passage) {
  // Time going backwards, as after a restart, throws away the whole history.
  if (!samples_.empty() && time < samples_.back().time) samples_.clear();
  samples_.push_back({time, figures});
  // Until a covered window is checked, the worst ratio reads as infinite.
  worst_ = std::numeric_limits<double>::infinity();
  if (!(passage > 0) || !std::isfinite(passage)) return false;
  const double from = time - passage;
  // One output at or before the window's start stays: it shows that the window is covered.
  while (samples_.size() >= 2 && samples_[1].time <= from) samples_.pop_front();
  // The window is not yet covered. For example, a passage of 60 s, an earliest kept output at 10 s
  // and time 50 s give from = -10, so Add returns false.
  if (samples_.front().time > from) return false;
  worst_ = 0;
  for (std::size_t f = 0; f < tolerances_.size(); ++f) {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    std::size_t missing = 0;
    for (const Sample& s : samples_) {
      const double v = f < s.figures.size() ? s.figures[f] : NAN;
      if (!std::isfinite(v)) {
        ++missing;
        continue;
      }
      lo = std::min(lo, v), hi = std::max(hi, v);
    }
    // A figure missing from every sample is skipped, while one missing from only some samples
    // makes the ratio infinite.
    if (missing == samples_.size()) continue;
    const double ratio = missing > 0 ? std::numeric_limits<double>::infinity()
                                     : (hi - lo) / tolerances_[f];
    worst_ = std::max(worst_, ratio);
  }
  return worst_ <= 1.0;
}

}  // namespace tavora
