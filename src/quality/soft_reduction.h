// Where the segments stand against the soft-reduction window, and what each should do.
//
// The rule: the grade's total reduction is spread over the part of the window that segments
// able to reduce cover, in proportion to the length of each segment inside the window (one
// reduction rate along the covered window). A segment's openings are its nominal openings less
// the reduction taken up to its entry and to its exit, so that the strand leaves one segment
// with the opening the next one receives it with; an opening outside the segment's allowed
// range is said, and the segment is set to the nearest allowed opening.
#pragma once

#include <string>
#include <vector>

#include "quality/solid_fraction.h"

namespace tavora {

/// One segment as the plan reads it (positions from the mould top, openings in mm).
struct TSegmentInput {
  std::string Name;
  double Start = 0, End = 0;
  double OpeningStart = 0, OpeningEnd = 0;  ///< nominal openings
  bool CanReduce = false;                   ///< the segment performs soft reduction
  /// Allowed openings under soft reduction; a range whose upper end is not above 0 is not given.
  double StartMin = 0, StartMax = 0, EndMin = 0, EndMax = 0;
};

enum class TWindowPlace { Outside, Partly, Inside };
const char* WindowPlaceName(TWindowPlace place);

struct TSegmentPlan {
  std::string Name;
  int Slot = 0;
  double Start = 0, End = 0;
  TWindowPlace Place = TWindowPlace::Outside;
  double InWindow = 0;  ///< length inside the window, mm
  double Share = 0;     ///< part of the segment inside the window, 0 … 1
  bool CanReduce = false;
  double Reduction = 0;  ///< thickness reduction the segment applies, mm
  double OpeningStart = 0, OpeningEnd = 0;  ///< openings to set, mm (inside the allowed range)
  bool OutOfRange = false;                  ///< a wanted opening lay outside the allowed range
  std::string Note;                         ///< what the segment does, or why it cannot
};

struct TSoftReductionPlan {
  TWindow Window;
  std::vector<TSegmentPlan> Segments;
  double Covered = 0;  ///< window length covered by segments that can reduce, mm
  double Applied = 0;  ///< reduction the plan applies, mm
  bool AnyCanReduce = false;  ///< the plant has a segment that performs soft reduction
  std::string Note;           ///< the plan in one sentence
};

TSoftReductionPlan PlanSoftReduction(const TWindow& window,
                                     const std::vector<TSegmentInput>& segments,
                                     double total_reduction);

}  // namespace tavora
