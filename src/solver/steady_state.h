// When a catch-up has reached the present: the strand is in its steady state for the current
// conditions once its liquid-pool and metallurgical lengths have stayed within a tolerance over
// a whole passage of the modelled length. A shorter window would be fooled by a start from molten
// steel, whose lengths stand still at the machine end until the first solidified steel arrives.
#pragma once

#include <deque>

namespace tavora {

class TSteadyWatch {
 public:
  /// One analysed output at simulated time `time`, s, with the liquid-pool and metallurgical
  /// lengths, mm. `passage` is the simulated time one passage of the modelled length takes at
  /// the current speed, s; `tolerance` the change allowed over it, mm. true when the outputs
  /// seen cover the last passage and neither length has moved by more than the tolerance in it.
  bool Add(double time, double pool, double metallurgical, double passage, double tolerance);
  /// Forgets the outputs seen (a new catch-up begins).
  void Reset() { samples_.clear(); }

 private:
  struct Sample {
    double time, pool, metallurgical;
  };
  std::deque<Sample> samples_;
};

}  // namespace tavora
