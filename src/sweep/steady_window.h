// Whether a point's strand has reached its steady state: every watched figure has changed by
// less than its tolerance over the last passage of the strand through the machine. A window
// shorter than a passage would be fooled by a start from molten steel, whose lengths stand still
// at the machine end until the first solidified steel arrives there.
#pragma once

#include <deque>
#include <vector>

namespace tavora {

class TSteadyWindow {
 public:
  /// `tolerances`: the change allowed to each figure over a passage, in the figure's unit.
  explicit TSteadyWindow(std::vector<double> tolerances) : tolerances_(std::move(tolerances)) {}

  /// One analysed output at simulated time `time`, s, with the figures in the order of the
  /// tolerances; `passage`, s, is the time one passage takes at the current speed. true when
  /// the outputs seen cover the last passage and no figure moved by more than its tolerance.
  /// A figure that is not a number (a point outside the machine) counts as steady only while
  /// it stays so over the whole passage.
  bool Add(double time, const std::vector<double>& figures, double passage);
  /// The figure that moved most against its tolerance over the last window (change/tolerance).
  double WorstRatio() const { return worst_; }

 private:
  struct Sample {
    double time;
    std::vector<double> figures;
  };
  std::vector<double> tolerances_;
  std::deque<Sample> samples_;
  double worst_ = 0;
};

}  // namespace tavora
