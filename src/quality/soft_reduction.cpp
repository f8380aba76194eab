/*
 * Plans soft reduction in two passes over the segments, in their given order. The first pass
 * places each segment against the window and adds up the window length covered by segments that
 * can reduce. The second pass spreads the total reduction at one rate per millimetre covered and
 * accumulates it along the strand. From that running total it derives each reducing segment's
 * entry and exit openings, bounds them to the allowed ranges, and writes a note for every segment
 * and for the whole plan.
 */
#include "quality/soft_reduction.h"

#include <algorithm>
#include <cmath>

#include "platform/number_format.h"

namespace tavora {

namespace {

/// Shares below this are taken as none, above 1 − this as the whole segment (rounding of
/// positions given to the hundredth of a millimetre).
constexpr double kShareTolerance = 1e-6;

// Length of the intersection of two intervals, 0 when they are apart. For example, a segment
// 1000–2000 and a window 1500–3000 give 500.
double Overlap(double a0, double a1, double b0, double b1) {
  return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
}

/// The wanted opening within [low, high] (a range not given keeps it); says whether it moved.
bool Bound(double& opening, double low, double high) {
  // A range whose upper end is 0, negative or NaN counts as not given, and the opening stays as
  // wanted.
  if (!(high > 0)) return false;
  // Using min(low, high) as the lower bound collapses an inverted range onto high. For example, a
  // wanted 212 with range 205–210 becomes 210 and counts as moved.
  const double bounded = std::clamp(opening, std::min(low, high), high);
  // The small tolerance keeps an opening lying on a bound, up to rounding, from being reported as
  // out of range.
  const bool moved = std::abs(bounded - opening) > 1e-9;
  opening = bounded;
  return moved;
}

TSegmentPlan Place(const TSegmentInput& s, int slot, const TWindow& w, bool window_known) {
  TSegmentPlan p;
  p.Name = s.Name;
  p.Slot = slot;
  p.Start = s.Start;
  p.End = s.End;
  p.CanReduce = s.CanReduce;
  p.OpeningStart = s.OpeningStart;
  p.OpeningEnd = s.OpeningEnd;
  const double length = s.End - s.Start;
  // With an unknown window, or a segment of zero or negative length, the segment stays Outside
  // with InWindow 0.
  if (!window_known || !(length > 0)) return p;
  p.InWindow = Overlap(s.Start, s.End, w.Start, w.End);
  // For example, 500 mm inside a 1000 mm segment gives a share of 0.5, so the segment is Partly.
  p.Share = p.InWindow / length;
  // Tiny shares are zeroed so that a segment only touching the window adds nothing to Covered and
  // takes no reduction.
  if (p.Share > 1 - kShareTolerance)
    p.Place = TWindowPlace::Inside;
  else if (p.Share > kShareTolerance)
    p.Place = TWindowPlace::Partly;
  else
    p.InWindow = p.Share = 0;
  return p;
}

std::string PlanNote(const TSoftReductionPlan& plan, bool window_known, double total) {
  const char* unreached = "The strand does not reach the window's fractions inside the field";
  // Checks run in order: no reducing segment at all, then no window, then no coverage; only the
  // first case that applies is reported.
  if (!plan.AnyCanReduce)
    return std::string("No segment of the plant performs soft reduction: no segment can act") +
           (window_known ? "" : std::string(". ") + unreached);
  if (!window_known) return unreached;
  if (!(plan.Covered > 0)) return "No segment that performs soft reduction lies in the window";
  const double length = plan.Window.End - plan.Window.Start;
  // When reducing segments cover less than the window, the whole total still goes onto the covered
  // part, which raises the rate.
  if (plan.Covered < length - 1e-6)
    return Format("Segments that reduce cover %.0f of the window's %.0f mm; the %.1f mm are "
                  "spread over them",
                  plan.Covered, length, total);
  return Format("%.1f mm spread over the window's %.0f mm", total, length);
}

}  // namespace

const char* WindowPlaceName(TWindowPlace place) {
  switch (place) {
    case TWindowPlace::Inside: return "inside";
    case TWindowPlace::Partly: return "partly";
    case TWindowPlace::Outside: break;
  }
  return "outside";
}

TSoftReductionPlan PlanSoftReduction(const TWindow& window,
                                     const std::vector<TSegmentInput>& segments,
                                     double total_reduction) {
  TSoftReductionPlan plan;
  plan.Window = window;
  // NaN ends from FindWindow, or an end not beyond the start, make the window unknown. Every
  // segment then stays Outside and Covered stays 0.
  const bool known = std::isfinite(window.Start) && std::isfinite(window.End) &&
                     window.End > window.Start;
  for (std::size_t n = 0; n < segments.size(); ++n) {
    plan.Segments.push_back(Place(segments[n], static_cast<int>(n), window, known));
    plan.AnyCanReduce = plan.AnyCanReduce || segments[n].CanReduce;
    // Only reducing segments count toward Covered; others inside the window are noted but take no
    // reduction.
    if (segments[n].CanReduce) plan.Covered += plan.Segments.back().InWindow;
  }
  // Along the strand the reduction accumulates segment by segment.
  const double rate = plan.Covered > 0 ? total_reduction / plan.Covered : 0;  // mm per mm
  double taken = 0;
  for (std::size_t n = 0; n < segments.size(); ++n) {
    const TSegmentInput& s = segments[n];
    TSegmentPlan& p = plan.Segments[n];
    // before is the reduction taken by the preceding reducing segments, which is the thickness
    // already lost at this segment's entry.
    const double before = taken;
    if (p.CanReduce) {
      p.Reduction = rate * p.InWindow;
      taken += p.Reduction;
    }
    if (!p.CanReduce) {
      // Non-reducing segments keep the nominal openings copied by Place and are never bounded.
      p.Note = p.Place == TWindowPlace::Outside ? "" : "in the window, performs no soft reduction";
      continue;
    }
    // For example, nominal openings 220/218 with 1 mm taken before and 1 mm here give 219 and 217.
    p.OpeningStart = s.OpeningStart - before;
    p.OpeningEnd = s.OpeningEnd - taken;
    const double wanted_start = p.OpeningStart, wanted_end = p.OpeningEnd;
    // Both ends are bounded independently; the segment is out of range if either one moved.
    const bool start_moved = Bound(p.OpeningStart, s.StartMin, s.StartMax);
    const bool end_moved = Bound(p.OpeningEnd, s.EndMin, s.EndMax);
    p.OutOfRange = start_moved || end_moved;
    if (p.OutOfRange) {
      // The note reports the wanted openings from before bounding, while OpeningStart and
      // OpeningEnd now hold the bounded ones.
      p.Note = Format("wants %.2f → %.2f mm, allowed %.2f–%.2f → %.2f–%.2f mm: outside its range",
                      wanted_start, wanted_end, s.StartMin, s.StartMax, s.EndMin, s.EndMax);
    } else if (p.Reduction > 0) {
      p.Note = Format("reduces %.2f mm", p.Reduction);
    } else {
      // A reducing segment with no length in the window holds its openings, shifted only by the
      // reduction taken before it.
      p.Note = "outside the window, holds its openings";
    }
  }
  // Applied sums the per-segment reductions: the total up to rounding when anything is covered,
  // otherwise 0. Bounding the openings does not change it.
  plan.Applied = taken;
  plan.Note = PlanNote(plan, known, total_reduction);
  return plan;
}

}  // namespace tavora
