// The model side of the caster, secondary-cooling, nozzle-type and mould editors, on the
// built-in plant: what each writes back, what it leaves alone, and what its actions compute.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/dm_global.h"
#include "app/init_data.h"
#include "caster/caster.h"
#include "caster/heat.h"
#include "cooling/mould.h"
#include "cooling/nozzle.h"
#include "cooling/secondary_cooling.h"
#include "platform/number_format.h"
#include "solver/slab.h"
#include "test_support.h"
#include "views/editor_caster.h"
#include "views/editor_mould.h"
#include "views/editor_nozzle.h"
#include "views/editor_secondary.h"

namespace tavora {
namespace {

// Each test starts the built-in model in its own scratch directory, and TearDown resets DMglobal,
// so no test sees another's model.
class EditorsModelTest : public ::testing::Test {
 protected:
  void SetUp() override { test::StartModel(dir_.path()); }
  void TearDown() override { DMglobal.reset(); }
  test::ScratchDir dir_;
};

// StoreCaster writes the strand, the radius and the name. It keeps the pyrometer positions, the
// segment ends and the model's global strand number.
TEST_F(EditorsModelTest, StrandNumberChangeKeepsPyrometersAndSegments) {
  TCaster& caster = *InitData->VoCaster;
  const auto pyrometers = caster.PozitionPyrometers;
  const auto segments = caster.VSegments->EndSegment;
  const int global = InitData->GlobalStrand;
  TCasterInput in = CasterInputOf(caster);
  in.Strand = 2;
  in.Radius = 9000;
  in.Name = "Strand two";
  StoreCaster(caster, in);
  EXPECT_EQ(caster.Strand, 2);
  EXPECT_EQ(caster.Radius, 9000);
  EXPECT_EQ(caster.Name, "Strand two");
  EXPECT_EQ(caster.PozitionPyrometers, pyrometers);
  EXPECT_EQ(caster.VSegments->EndSegment, segments);
  EXPECT_EQ(InitData->GlobalStrand, global);

  // The segment table has NSegments + 1 rows. Column 3 of its last row holds the last segment end,
  // formatted by FormatFloat.
  const TShownTable seg = SegmentTable(caster);
  EXPECT_EQ(seg.Rows.size(), static_cast<std::size_t>(caster.VSegments->NSegments + 1));
  EXPECT_EQ(seg.Rows.back()[3], FormatFloat(segments[caster.VSegments->NSegments]));
  EXPECT_FALSE(NozzleRowTable(*InitData, 0).Rows.empty());
  EXPECT_FALSE(RollerTable(*InitData, 1).Rows.empty());
}

// The zone count is the smallest of 17, the zones in the cooling and the caster's circuits.
// Lowering the circuits to 4 caps it at 4.
TEST_F(EditorsModelTest, ZonesStoredCurvesAndWaterCalculation) {
  TSecondaryCooling& sc = *InitData->VoSecondaryCooling;
  const int zones = EditorZoneCount(*InitData);
  EXPECT_EQ(zones, std::min({17, sc.NCircle(), InitData->VoCaster->NumberOfCircuts}));
  InitData->VoCaster->NumberOfCircuts = 4;
  EXPECT_EQ(EditorZoneCount(*InitData), std::min(4, sc.NCircle()));

  TCoolingZone& zone = *sc.GetZone(1);
  // Flow 123, air pressure 1.5, correction 0.9 and 12 nozzles must come back from ZoneInputOf. The
  // second value, 4.5, is not checked here.
  StoreZone(zone, {123, 4.5, 1.5, 0.9, 12});
  const TZoneInput back = ZoneInputOf(zone);
  EXPECT_EQ(back.Flow, 123);
  EXPECT_EQ(back.PressureAir, 1.5);
  EXPECT_EQ(back.Corection, 0.9);
  EXPECT_EQ(back.NumberNozzles, 12);

  const TZoneCurve curve = ZoneCurve(zone);
  ASSERT_GE(curve.x.size(), 2u);
  for (double v : curve.x) EXPECT_GT(v, 0);

  // WaterCalculation(1.3) leaves each zone's flow equal to what SetFlowDleKrivky(1.3) returns for
  // it.
  WaterCalculation(sc, 1.3);
  for (int i = 0; i < sc.NCircle(); ++i)
    EXPECT_DOUBLE_EQ(sc.GetZone(i)->Flow(), sc.GetZone(i)->SetFlowDleKrivky(1.3)) << i;
}

// NozzleCalculation takes the type as const and returns charts only. The type's htc and FlowO are
// compared before and after to show it stays unchanged. Doubling the water from 8 to 16 must raise
// the peak of the heat transfer along the strand.
TEST_F(EditorsModelTest, NozzleCalculationLeavesTheTypeAlone) {
  const TNozzle& type = *InitData->VoNozzles->GetNozzle(0);
  const auto htc = type.htc;
  const double flow = type.FlowO;
  const TSlab& slab = *InitData->VoSlab;
  TNozzleInput in = InputOf(type);
  in.WaterFlow = 8;
  const TNozzleCharts low = NozzleCalculation(type, in, slab.dw, slab.dz);
  in.WaterFlow = 16;
  const TNozzleCharts high = NozzleCalculation(type, in, slab.dw, slab.dz);
  ASSERT_EQ(high.HeatTransfer.size(), 2u);
  ASSERT_FALSE(high.Characteristic.empty());
  const auto& along = high.HeatTransfer[0];
  const auto peak = std::max_element(along.y.begin(), along.y.end()) - along.y.begin();
  EXPECT_LE(std::abs(along.x[peak]), slab.dz) << "the spray is strongest at its axis";
  EXPECT_GT(*std::max_element(along.y.begin(), along.y.end()),
            *std::max_element(low.HeatTransfer[0].y.begin(), low.HeatTransfer[0].y.end()));
  EXPECT_EQ(type.htc, htc);
  EXPECT_EQ(type.FlowO, flow);

  // A casting speed of 0 makes the calculation throw.
  in.CastingSpeed = 0;
  EXPECT_THROW(NozzleCalculation(type, in, slab.dw, slab.dz), std::exception);
}

// The heat taken by each broad face is water density × specific heat × ΔT × flow, so 1000 × 4183 ×
// 4.9 × 2560 / 60000 ≈ 874 526 W. Without a heat the shown level is 100.
TEST(MouldEditor, ShownValuesFollowTheHeatBalance) {
  TMould mould;  // plate mould, 2560 l/min at 4.9 K on each broad face
  mould.CalculationHeatFlow(TMouldSurroundings{});
  const TMouldShown s = MouldShown(mould);
  EXPECT_NEAR(s.Q[0], 1000 * 4183 * 4.9 * 2560 / 60000.0, 1.0);
  EXPECT_NEAR(s.Dt[3], 4.9, 1e-9);
  EXPECT_EQ(s.Level, 100) << "without a heat";
  EXPECT_GT(s.Tstrip, 0);
  EXPECT_DOUBLE_EQ(s.Qoverall, mould.Qoverall);
}

}  // namespace
}  // namespace tavora
