// Segments against a window from 1000 to 3000 mm, the reduction spread over those that can act,
// and their openings against the allowed ranges.
#include <gtest/gtest.h>

#include <cmath>

#include "quality/soft_reduction.h"

namespace tavora {
namespace {

TSegmentInput Segment(const char* name, double start, double end, bool reduces) {
  TSegmentInput s;
  s.Name = name;
  s.Start = start;
  s.End = end;
  s.OpeningStart = s.OpeningEnd = 200;
  s.CanReduce = reduces;
  return s;
}

TEST(SoftReduction, SegmentsInsidePartlyOutside) {
  const TWindow window{1000, 3000};
  std::vector<TSegmentInput> segments = {
      Segment("A", 0, 1000, true),       // ends where the window starts: outside
      Segment("B", 500, 1500, true),     // half inside
      Segment("C", 1500, 2500, true),    // wholly inside
      Segment("D", 2500, 4000, true),    // a third inside
      Segment("E", 2000, 2800, false),   // inside, but does not reduce
      Segment("F", 3000, 3500, true)};   // starts where the window ends: outside
  segments[3].EndMin = 196.5;  // D may close to 196.5 mm at its exit, not further
  segments[3].EndMax = 205;
  segments[3].StartMin = 190, segments[3].StartMax = 205;
  const TSoftReductionPlan plan = PlanSoftReduction(window, segments, 4.0);

  struct Expect {
    TWindowPlace place;
    double share, reduction, open_in, open_out;
    bool out_of_range;
  };
  // Covered by reducing segments: 500 + 1000 + 500 = 2000 mm, so 4 mm at 0.002 mm per mm:
  // B 1 mm, C 2 mm, D 1 mm, each segment receiving the strand as the one before left it.
  const Expect expect[] = {
      {TWindowPlace::Outside, 0, 0, 200, 200, false},
      {TWindowPlace::Partly, 0.5, 1, 200, 199, false},
      {TWindowPlace::Inside, 1, 2, 199, 197, false},
      {TWindowPlace::Partly, 1.0 / 3, 1, 197, 196.5, true},  // wants 196: held at 196.5
      {TWindowPlace::Inside, 1, 0, 200, 200, false},
      {TWindowPlace::Outside, 0, 0, 196, 196, false},
  };
  ASSERT_EQ(plan.Segments.size(), std::size(expect));
  for (std::size_t n = 0; n < std::size(expect); ++n) {
    SCOPED_TRACE(segments[n].Name);
    const TSegmentPlan& p = plan.Segments[n];
    EXPECT_EQ(p.Place, expect[n].place);
    EXPECT_NEAR(p.Share, expect[n].share, 1e-12);
    EXPECT_NEAR(p.Reduction, expect[n].reduction, 1e-12);
    EXPECT_NEAR(p.OpeningStart, expect[n].open_in, 1e-9);
    EXPECT_NEAR(p.OpeningEnd, expect[n].open_out, 1e-9);
    EXPECT_EQ(p.OutOfRange, expect[n].out_of_range);
  }
  EXPECT_NE(plan.Segments[3].Note.find("outside its range"), std::string::npos);
  EXPECT_NE(plan.Segments[4].Note.find("performs no soft reduction"), std::string::npos);
  EXPECT_DOUBLE_EQ(plan.Covered, 2000);
  EXPECT_NEAR(plan.Applied, 4, 1e-12);
  EXPECT_TRUE(plan.AnyCanReduce);
}

TEST(SoftReduction, NoSegmentCanActOrNoWindow) {
  const std::vector<TSegmentInput> plain = {Segment("A", 0, 2000, false),
                                            Segment("B", 2000, 4000, false)};
  const TSoftReductionPlan none = PlanSoftReduction({1000, 3000}, plain, 4.0);
  EXPECT_FALSE(none.AnyCanReduce);
  EXPECT_EQ(none.Segments[0].Place, TWindowPlace::Partly);  // the window is still placed
  EXPECT_DOUBLE_EQ(none.Applied, 0);
  EXPECT_NE(none.Note.find("no segment can act"), std::string::npos);

  const TSoftReductionPlan off = PlanSoftReduction({1000, 3000}, {Segment("A", 3000, 4000, true)}, 4);
  EXPECT_NE(off.Note.find("No segment that performs soft reduction lies in the window"),
            std::string::npos);

  const TSoftReductionPlan unknown =
      PlanSoftReduction({1000, std::nan("")}, {Segment("A", 0, 4000, true)}, 4.0);
  EXPECT_EQ(unknown.Segments[0].Place, TWindowPlace::Outside);
  EXPECT_DOUBLE_EQ(unknown.Applied, 0);
  EXPECT_NE(unknown.Note.find("does not reach"), std::string::npos);
}

}  // namespace
}  // namespace tavora
