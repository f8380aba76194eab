// The caster overview: the drawing's centre line from the geometry, and the tables.
#include "views/overview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app/init_data.h"
#include "app/setting.h"
#include "caster/caster.h"
#include "cooling/secondary_cooling.h"
#include "test_support.h"

namespace tavora {
namespace {

TEST(OverviewDrawing, CentreLineFollowsMouldArcAndStraightPart) {
  // Mould 1000 mm, then a quarter circle of radius 4000 mm, then 2000 mm straight.
  TCasterShape shape;
  shape.MoldHeight = 1000, shape.Radius = 4000, shape.Angle = 90;
  shape.StraightPart = 2000, shape.Burning = 0;
  const double arc = 4000 * std::numbers::pi / 2;
  EXPECT_DOUBLE_EQ(ShapeLength(shape), 1000 + arc + 2000);

  const TDrawPoint mould = CentreLinePoint(shape, 500);
  EXPECT_DOUBLE_EQ(mould.x, 0);
  EXPECT_DOUBLE_EQ(mould.y, 500);
  // The arc ends a radius to the side and a radius further down, heading horizontally.
  const TDrawPoint arc_end = CentreLinePoint(shape, 1000 + arc);
  EXPECT_NEAR(arc_end.x, 4000, 1);
  EXPECT_NEAR(arc_end.y, 5000, 1);
  // The outside of the bow: to the left in the mould, below the strand after the arc.
  EXPECT_NEAR(CentreLineHeading(shape, 500), 0, 1e-12);
  EXPECT_NEAR(CentreLineHeading(shape, 1000 + arc + 1), std::numbers::pi / 2, 1e-9);
  const TDrawPoint end = CentreLinePoint(shape, 1000 + arc + 2000);
  EXPECT_NEAR(end.x, 6000, 1);
  EXPECT_NEAR(end.y, 5000, 1);
}

TEST(OverviewDrawing, BendingCurvesAddTheirAngles) {
  // A top curve of 30° and a bottom curve of 60° with no main arc turn the strand horizontal.
  TCasterShape shape;
  shape.MoldHeight = 0, shape.Angle = 0;
  shape.TopCurve = 1000, shape.TopAngle = 30, shape.BottomCurve = 1000, shape.BottomAngle = 60;
  const TDrawPoint a = CentreLinePoint(shape, 2000);
  const TDrawPoint b = CentreLinePoint(shape, 3000);
  EXPECT_NEAR(b.x - a.x, 1000, 1e-6);
  EXPECT_NEAR(b.y - a.y, 0, 1e-6);
}

TEST(Overview, TablesAndMarksOfTheBuiltInModel) {
  test::ScratchDir dir;
  test::MessageRecorder messages;
  Setting = std::make_unique<ToSetting>();
  Setting->WorkingDirectory = dir.path().string();
  TInitData model;
  model.CreateObjets();
  TOverview o = BuildOverview(model);

  ASSERT_EQ(o.Steel.size(), 20u);
  EXPECT_EQ(o.Steel[0].Caption, "Steel");
  EXPECT_EQ(o.Steel[3].Caption, "Standard");
  EXPECT_EQ(o.Steel[4].Caption, "C  [wt%]");
  EXPECT_EQ(o.Steel[19].Caption, "O  [wt%]");
  EXPECT_EQ(o.Steel[4].Cells[0], "0.045");
  EXPECT_EQ(o.ZoneColumns.size(), static_cast<std::size_t>(model.VoSecondaryCooling->NCircle()));
  ASSERT_EQ(o.Zones.size(), 3u);
  EXPECT_EQ(o.Zones[0].Caption, "l/min");
  EXPECT_EQ(o.Zones[1].Caption, "MPa");
  // The zones hold their pressures in bar, the nozzle characteristics' unit; the rows captioned
  // MPa show them in MPa.
  model.VoSecondaryCooling->InitLoop(1);
  model.VoSecondaryCooling->GetZone(0)->PressureAir = 1.5;
  const TOverview one = BuildOverview(model);
  ASSERT_EQ(one.Zones[2].Cells.size(), 1u);
  EXPECT_EQ(one.Zones[2].Cells[0], "0.150");
  EXPECT_EQ(o.CrossSection, "1500 x 205 mm");
  // The marks lie at their distances along the strand, and the line ends at the caster's end.
  EXPECT_DOUBLE_EQ(o.Drawing.Unbending.s, model.VoCaster->EndRadius());
  EXPECT_DOUBLE_EQ(o.Drawing.EndCage.s, model.VoCaster->EndCage());
  EXPECT_DOUBLE_EQ(o.Drawing.Length, model.VoCaster->Length());
  for (const auto& mark : o.Drawing.Segments) {
    EXPECT_GT(mark.s, 0) << mark.Label << ": places off the machine are left out";
    EXPECT_LE(mark.s, o.Drawing.Length) << mark.Label;
  }
  EXPECT_NEAR(o.Drawing.MouldExit.Outward.x, -1, 1e-12) << "outside of the bow, left of the mould";
  ASSERT_FALSE(o.Drawing.CentreLine.empty());
  EXPECT_DOUBLE_EQ(o.Drawing.CentreLine.front().y, 0);
  Setting.reset();
}

}  // namespace
}  // namespace tavora
