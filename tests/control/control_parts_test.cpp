// The parts every set-point passes through, on their own: the curve beyond its ends, the limiter,
// the loop against a small plant of its own, and the plant data's sheets.
#include <gtest/gtest.h>

#include <cmath>

#include "control/control_parameters.h"
#include "control/cooling_mode.h"
#include "control/curve_flow.h"
#include "control/zone_loop.h"
#include "cooling/cooling_zone.h"
#include "platform/workbook.h"
#include "test_support.h"

namespace tavora {
namespace {

// A straight curve of four points (its parabola is the line itself): 300 l/min per m/min from
// (0.8, 200) to (1.4, 380); speed span 0.6, so a quarter of it reaches 0.15 m/min beyond each end.
TCoolingZone StraightCurve(double clamp_min = 0, double clamp_max = 0) {
  TCoolingZone z;
  const double v[] = {0.8, 1.0, 1.2, 1.4};
  for (int i = 0; i < 4; ++i) {
    z.SetChC_V(i, v[i]);
    z.SetChC_Flow(i, 200 + 300 * (v[i] - 0.8));
  }
  z.Aorig = 1, z.Borig = 0, z.Corig = 0;  // fitted on first use
  z.ChK_Min_O = clamp_min;
  z.ChK_Max_O = clamp_max;
  return z;
}

TEST(CurveFlow, InsideFollowsTheCurveAndBeyondContinuesForAStatedReachThenHolds) {
  const struct {
    double v, clamp_max, flow;
    TCurveRange range;
  } cases[] = {
      {1.1, 0, 290, TCurveRange::Inside},
      {1.5, 0, 410, TCurveRange::Above},  // 380 + 300 · 0.1
      {1.55, 0, 425, TCurveRange::Above},  // at the reach
      {2.5, 0, 425, TCurveRange::Above},  // held beyond it
      {0.7, 0, 170, TCurveRange::Below},
      {0.2, 0, 155, TCurveRange::Below},
      {2.5, 400, 400, TCurveRange::Above},  // the set-point clamp still holds
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    TCoolingZone z = StraightCurve(0, c.clamp_max);
    const TCurveFlow f = CurveFlowAt(z, c.v, 0.25);
    EXPECT_NEAR(f.Flow, c.flow, 1e-6);
    EXPECT_EQ(f.Range, c.range);
  }
  TCoolingZone none;
  none.SetFlow(123);
  EXPECT_EQ(CurveFlowAt(none, 1.0, 0.25).Flow, 123);  // no curve: the flow in force
  EXPECT_EQ(CurveFlowAt(none, 1.0, 0.25).Range, TCurveRange::NoCurve);
}

TEST(LimitSetPoint, MovesByTheLargestChangeAndNeverLeavesTheLimits) {
  const TFlowLimits lim{100, 300};
  const struct {
    double wanted, current, max_change, flow;
    int at_limit;
    bool slowed;
  } cases[] = {
      {150, 140, 20, 150, 0, false},  // a small change passes
      {250, 140, 20, 160, 0, true},   // a large one is cut
      {50, 140, 100, 100, -1, false}, // the lower limit holds
      {305, 290, 20, 300, 1, false},  // asked just beyond the upper limit: held there
      {400, 300, 20, 300, 1, true},   // asked far beyond it: held there
      {200, 500, 20, 300, 0, true},   // a flow in force outside the limits is never kept
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wanted);
    const TLimitedSetPoint out = LimitSetPoint(c.wanted, c.current, lim, c.max_change);
    EXPECT_DOUBLE_EQ(out.Flow, c.flow);
    EXPECT_EQ(out.AtLimit, c.at_limit);
    EXPECT_EQ(out.Slowed, c.slowed);
  }
}

// A zone of its own: the zone-end temperature settles at 1000 °C − 2 K per l/min above 200 l/min
// with a lag of one sample in three.
struct ToyZone {
  double flow = 200, T = 1000;
  void Step() { T += (1000 - 2 * (flow - 200) - T) / 3; }
};

TEST(ZoneLoop, StartsWithoutABumpAndHoldsTheTarget) {
  ToyZone z;
  TZoneLoop loop;
  const TLoopGains g{-1, 60, 0, 0};
  const double first = loop.Sample(z.T, 950, 200, z.flow, 0, 1000, 1000, 20, g);
  EXPECT_DOUBLE_EQ(first, z.flow);  // the first sample gives the flow in force
  for (int i = 0; i < 60; ++i) {
    z.Step();
    z.flow = loop.Sample(z.T, 950, 200, z.flow, 0, 1000, 1000, 20, g);
  }
  EXPECT_NEAR(z.T, 950, 0.5);
  EXPECT_NEAR(z.flow, 225, 0.5);
}

TEST(ZoneLoop, NeverWindsUpAtALimitNorWhileItsRateIsLimited) {
  // Held at the upper limit by an unreachable target for 30 samples, then a reachable one: the
  // flow leaves the limit at the next sample, at the largest rate. A loop that had integrated
  // the error meanwhile would stay at the limit for about as long as it was held there.
  ToyZone z;
  TZoneLoop loop;
  const TLoopGains g{-1, 60, 0, 0};
  const double high = 260, step = 10;
  for (int i = 0; i < 30; ++i) {
    z.flow = loop.Sample(z.T, 500, 200, z.flow, 100, high, step, 20, g);
    z.Step();
  }
  EXPECT_DOUBLE_EQ(z.flow, high);
  const double sum_at_limit = loop.Pid().sumerror;
  z.flow = loop.Sample(z.T, 500, 200, z.flow, 100, high, step, 20, g);
  EXPECT_DOUBLE_EQ(loop.Pid().sumerror, sum_at_limit);  // held: nothing integrated
  z.Step();
  z.flow = loop.Sample(z.T, 1000, 200, z.flow, 100, high, step, 20, g);
  EXPECT_DOUBLE_EQ(z.flow, high - step);  // off the limit at once, by the largest change

  // A limiter after the loop that holds the flow lower: the loop goes on from there.
  const double sum_before = loop.Pid().sumerror;
  const double asked = loop.Sample(z.T, 1000, 200, z.flow, 100, high, step, 20, g);
  loop.Applied(asked + 5);
  EXPECT_DOUBLE_EQ(loop.Pid().lastPIDValue, asked + 5);
  EXPECT_DOUBLE_EQ(loop.Pid().sumerror, sum_before);
}

TEST(CoolingMode, NamesReadBackAndUnknownOnesAreRefused) {
  for (const auto& c : CoolingModeChoices())
    EXPECT_EQ(ParseCoolingMode(CoolingModeName(c.Mode)), c.Mode);
  EXPECT_EQ(ParseCoolingMode("TARGET"), TCoolingMode::Target);
  EXPECT_EQ(ParseCoolingMode("metallurgical-length"), TCoolingMode::Length);
  EXPECT_FALSE(ParseCoolingMode("auto"));
  EXPECT_FALSE(ParseCoolingMode(""));
}

TEST(ControlSheets, WrittenSheetsReadBackAndABadCellIsSaidAndSkipped) {
  TControlParameters p;
  p.MaxRate = 0.25;
  p.LengthTarget = 19000;
  p.Zones.resize(3);
  p.Zones[1].Ttarget = 955;
  p.Zones[2].Kp = 1.5;
  Workbook book;
  WriteControlSheets(book, 1, 200, 3, p);
  TControlParameters back;
  ReadControlSheets(book, 1, 200, 3, back);
  EXPECT_EQ(back.MaxRate, 0.25);
  EXPECT_EQ(back.LengthTarget, 19000);
  ASSERT_EQ(back.Zones.size(), 3u);
  EXPECT_EQ(back.Zones[1].Ttarget, 955);
  EXPECT_EQ(back.Zones[2].Kp, 1.5);

  // Another thickness's row is not this model's; a target of 5000 °C and a text are refused.
  Sheet& zones = book.At(book.FindSheet(kControlZoneSheet));
  zones.SetText(4, 1, "hot");
  zones.SetFloat(4, 2, 5000);
  zones.SetInteger(3, 3, 250);
  zones.SetFloat(4, 3, 900);
  test::MessageRecorder messages;
  TControlParameters read;
  ReadControlSheets(book, 1, 200, 3, read);
  EXPECT_EQ(messages.Count(627), 2);
  EXPECT_EQ(read.Zone(0).Ttarget, 0);
  EXPECT_EQ(read.Zone(1).Ttarget, 0);
  EXPECT_EQ(read.Zone(2).Ttarget, 0);
  bool names_place = false;
  for (const auto& m : messages.Entries())
    names_place |= m.text.find("sheet TAV_SEC_CONTROL, row 3, column T_TARGET") != std::string::npos;
  EXPECT_TRUE(names_place);
}

}  // namespace
}  // namespace tavora
