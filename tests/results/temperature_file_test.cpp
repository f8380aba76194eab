// The field store's analysis on small fields whose isolines, shells and heat contents are known
// by construction.
#include "results/temperature_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "app/init_data.h"
#include "caster/caster.h"
#include "caster/heat.h"
#include "caster/nozzle_layout.h"
#include "caster/segments.h"
#include "cooling/cooling_zone.h"
#include "cooling/secondary_cooling.h"
#include "material/steel.h"
#include "solver/slab.h"
#include "test_support.h"

namespace tavora {
namespace {

using test::MessageRecorder;

// A 3 × 11 × 101 mesh, 10 mm spacing everywhere: a strand 100 mm thick and 1000 mm long whose
// meniscus lies 100 mm below the mould top.
constexpr int kNw = 3, kNh = 11, kNz = 101;
constexpr double kD = 10;       // mm
constexpr double kLevel = 100;  // mm

TFieldSetup SmallSetup() {
  TFieldSetup s;
  s.nw = kNw;
  s.nh = kNh;
  s.nz = kNz;
  s.dw = s.dh = s.dz = kD;
  s.Width = 2 * (kNw - 1) * kD;  // 40 mm, half width 20
  s.Height = (kNh - 1) * kD;     // 100 mm
  s.Length = (kNz - 1) * kD;     // 1000 mm
  s.CasterLength = 1100;
  s.MouldLevel = kLevel;
  s.MoldHeight = 400;
  s.EndRadius = 400;        // unbending at (400 − 100) / 10 = slice 30
  s.EndCage = 700;          // end of cage at slice 60
  s.Segments = {{0, 350}};  // one segment: boundary at (350 − 100) / 10 = slice 25
  return s;
}

TFieldInputs SmallInputs() {
  TFieldInputs in;
  in.TL = 1500;
  in.TS = 1400;
  in.MouldLevel = kLevel;
  in.HeatLevel = kLevel;
  in.CastSpeed = 1.0;
  in.CasterLength = 1100;
  in.Width = 40;
  in.Height = 100;
  in.NSegments = 1;
  return in;
}

/// Depth of layer j below the nearer broad face, mm.
double Depth(int j) { return std::min(j, kNh - 1 - j) * kD; }

/// T = 1600 − z + 2·depth (z = k·dz): linear along the strand and through the thickness, so the
/// solidus (1400) is crossed at z = 200 + 2·depth and the liquidus (1500) at z = 100 + 2·depth,
/// exactly, and at distance b from the meniscus the shell is (b − 200) / 2 thick.
void FillLinear(TTemperatureFile& f) {
  for (int i = 0; i < kNw; ++i)
    for (int j = 0; j < kNh; ++j)
      for (int k = 0; k < kNz; ++k) f.Temperature3D(i, j, k) = 1600 - k * kD + 2 * Depth(j);
}

class FieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    field.VytvorPole(SmallSetup());
    FillLinear(field);
  }
  void Analyse(const TFieldInputs& in = SmallInputs()) {
    field.Analyza(in);
    field.NajdiIzoCary(in);
  }
  MessageRecorder messages;
  TTemperatureFile field;
};

TEST_F(FieldTest, ArraysFollowTheMeshAndBoundariesTheCaster) {
  EXPECT_EQ(field.Temperature3D.NI(), kNw + 1);
  EXPECT_EQ(field.Temperature3D.NK(), kNz + 1);
  EXPECT_EQ(field.Interval.Rows(), kNw + 1);
  EXPECT_EQ(field.Temperature_Side.Rows(), kNh);
  EXPECT_EQ(field.Erezy.size(), std::size_t(kNz + 1));
  EXPECT_EQ(field.Hranice[0], 0);
  EXPECT_EQ(field.Hranice[1], 25);
  EXPECT_EQ(field.Hranice[2], 100);  // (1100 − 100) / 10
  EXPECT_EQ(field.iUnBending, 30);
  EXPECT_EQ(field.iEndCage, 60);
  EXPECT_DOUBLE_EQ(field.SegmentShell_SR[3], 50);  // Height / 2 until analysed
  EXPECT_DOUBLE_EQ(field.SegmentShell_Side[3], 20);
  EXPECT_EQ(field.iDimBLOB, std::size_t(kNw * kNh * kNz * 8));
}

TEST_F(FieldTest, SegmentBoundariesRoundHalvesToEven) {
  TFieldSetup s = SmallSetup();
  // Midway between exit 345 and entry 355 is 350 → slice 25; midway 325 → 22.5 → 22; the last
  // exit 335 → 23.5 → 24.
  s.Segments = {{0, 345}, {355, 325}, {325, 335}};
  field.VytvorPole(s);
  EXPECT_EQ(field.Hranice[1], 25);
  EXPECT_EQ(field.Hranice[2], 22);
  EXPECT_EQ(field.Hranice[3], 24);
  EXPECT_EQ(field.Hranice[4], 100);
}

TEST_F(FieldTest, IsolinesAndLengthsOfALinearField) {
  Analyse();
  // Node (0, 5) lies 50 mm deep: solidus at 300 mm, liquidus at 200 mm. On the centre line the
  // liquidus crossing is taken as the liquidus front entering the centre cell (5 mm off the
  // line), and its neighbours' (at 180 mm) as the front 15 mm off: the core closes 10 mm after
  // the centre node's crossing.
  EXPECT_NEAR(field.Interval(0, 5)[0], 300, 1e-9);
  EXPECT_NEAR(field.Interval(0, 5)[1], 210, 1e-9);
  EXPECT_NEAR(field.Interval(0, 4)[1], 180, 1e-9);
  EXPECT_NEAR(field.Interval(2, 0)[0], 200, 1e-9);
  EXPECT_NEAR(field.Interval(1, 3)[1], 160, 1e-9);
  EXPECT_NEAR(field.MetallurgicalLengthCenter, 300, 1e-9);
  EXPECT_NEAR(field.LiquidPoolLengthCenter, 210, 1e-9);
  EXPECT_NEAR(field.MetallurgicalLengthMax, 300, 1e-9);
  EXPECT_NEAR(field.LiquidPoolLengthMax, 210, 1e-9);
  // 100 mm between the isolines at 1 m/min: 6 s off the centre line, 5.4 s on it.
  EXPECT_NEAR(field.Interval(1, 7)[2], 6, 1e-9);
  EXPECT_NEAR(field.Interval(0, 5)[2], 5.4, 1e-9);
  EXPECT_NEAR(field.CasTuhnutiMax, 6, 1e-9);
  // 100 / (2·√(300 / 1000 / 1)) mm/min^0.5.
  EXPECT_NEAR(field.SolidificationConst, 100 / (2 * std::sqrt(0.3)), 1e-9);
  // Extremes and line arrays.
  EXPECT_DOUBLE_EQ(field.Tmax, 1600);  // 1700 in the field, lowered to Tmaximal
  EXPECT_DOUBLE_EQ(field.Tmin, 600);   // surface at the end of the mesh
  EXPECT_DOUBLE_EQ(field.Temperature_SR(1, 10), field.Temperature3D(1, 0, 10));
  EXPECT_DOUBLE_EQ(field.Temperature_LR(2, 10), field.Temperature3D(2, kNh - 1, 10));
  EXPECT_DOUBLE_EQ(field.Temperature_CW(0, 7), field.Temperature3D(0, 5, 7));
  EXPECT_DOUBLE_EQ(field.Temperature_Side(4, 9), field.Temperature3D(kNw - 1, 4, 9));
  EXPECT_DOUBLE_EQ(field.Temperature_CH(6, 3), field.Temperature3D(0, 6, 3));
}

TEST_F(FieldTest, ShellAndSurfaceAtASegmentBoundary) {
  Analyse();
  // Boundary slice 25 is 250 mm below the meniscus, where the solidus lies (250 − 200) / 2 =
  // 25 mm deep. The shell is placed between the layers at 20 and 30 mm, which the front passes
  // at 240 and 260 mm, with its depth squared growing linearly along the strand (as under steady
  // cooling): √(20² + (30² − 20²) / 2) = √650. The side face (no gradient across the width) is
  // still all liquid there.
  EXPECT_NEAR(field.SegmentShell_SR[1], std::sqrt(650.0), 1e-9);
  EXPECT_NEAR(field.SegmentShell_LR[1], std::sqrt(650.0), 1e-9);
  EXPECT_NEAR(field.SegmentShell_Side[1], 0, 1e-9);
  EXPECT_DOUBLE_EQ(field.SegmentSurfaceTemperature_SR[1], 1350);
  EXPECT_DOUBLE_EQ(field.SegmentSurfaceTemperature_LR[1], 1350);
  EXPECT_DOUBLE_EQ(field.SegmentSurfaceTemperature_Side[1], 1350 + 2 * 50);
  // At the meniscus (entry 0) nothing is solid yet.
  EXPECT_DOUBLE_EQ(field.SegmentShell_SR[0], 0);
  // Slice 100, beyond the pool: the front has passed the centre, the shells have met.
  EXPECT_DOUBLE_EQ(field.SegmentShell_SR[2], 50);
  // Unused boundaries (slice 0 beyond entry 0) are skipped.
  EXPECT_DOUBLE_EQ(field.SegmentShell_SR[5], 50);
  EXPECT_DOUBLE_EQ(field.SegmentSurfaceTemperature_SR[5], 0);
}

TEST_F(FieldTest, LiquidFractionCountsCellsByTheirCorners) {
  Analyse();
  // At slice 25 layers 3…7 (30 mm deep and more) are at or above the solidus: of the 10 cells
  // across the thickness, 4 have all corners there and 2 have two → 5 of 10, i.e. 50 %.
  EXPECT_NEAR(field.Tekuta[1], 50, 1e-9);
  EXPECT_NEAR(field.Tekutalik[1], 0, 1e-9);  // liquidus needs 75 mm depth
  EXPECT_DOUBLE_EQ(field.Tekuta[0], 0);      // boundary at slice 0 is not evaluated
}

TEST_F(FieldTest, PyrometersAtTheMeshAndOutsideIt) {
  TFieldInputs in = SmallInputs();
  in.Pyrometers = {{TOrderType::otSmall, 350},    // slice 25
                   {TOrderType::otLeft, 350},     // side face, mid-thickness
                   {TOrderType::otLarge, 50},     // above the meniscus: untouched
                   {TOrderType::otLarge, 5000}};  // beyond the mesh: untouched, reported once
  field.SetMeasurePyrometerTemperature(0, 1360);
  field.CalculatePyrometerTemperature[2] = 7;
  field.CalculatePyrometerTemperature[3] = 9;
  Analyse(in);
  Analyse(in);
  EXPECT_DOUBLE_EQ(field.CalculatePyrometerTemperature[0], 1350);
  EXPECT_DOUBLE_EQ(field.ErrorPyrometerTemperature[0], 10);
  EXPECT_DOUBLE_EQ(field.CalculatePyrometerTemperature[1], 1450);
  EXPECT_DOUBLE_EQ(field.CalculatePyrometerTemperature[2], 7);
  EXPECT_DOUBLE_EQ(field.CalculatePyrometerTemperature[3], 9);
  EXPECT_EQ(messages.Count(423), 1);
}

TEST_F(FieldTest, UnbendingAndEndOfCageAgainstTheirLimits) {
  // Unbending slice 30: SR surface 1300 at k = 30 and across, 1310 and 1290 along: mean 1300.
  // End of cage slice 60: 1000.
  struct Case {
    double min, max, error;
  };
  for (const Case c :
       {Case{850, 900, 400}, Case{1300, 1400, 0}, Case{1200, 1300, 0}, Case{1350, 1400, -50}}) {
    SCOPED_TRACE(c.min);
    field.LimitSurfaceTemperatureUnBendingMin = c.min;
    field.LimitSurfaceTemperatureUnBendingMax = c.max;
    Analyse();
    EXPECT_DOUBLE_EQ(field.SurfaceTemperatureUnBending, 1300);
    EXPECT_DOUBLE_EQ(field.ErrorSurfaceTemperatureUnBending, c.error);
  }
  EXPECT_DOUBLE_EQ(field.SurfaceTemperatureEndCage, 1000);
  EXPECT_DOUBLE_EQ(field.ErrorSurfaceTemperatureEndCage, 250);  // limits 700…750
}

TEST_F(FieldTest, PointsOutsideTheMeshAreSkippedAndReportedOnce) {
  TFieldSetup s = SmallSetup();
  s.EndCage = 5400;                      // end of cage far beyond the mesh
  s.Segments = {{0, 350}, {360, 3000}};  // second exit beyond the mesh
  field.VytvorPole(s);
  FillLinear(field);
  field.SurfaceTemperatureEndCage = 123;
  TFieldInputs in = SmallInputs();
  in.NSegments = 2;
  Analyse(in);
  Analyse(in);
  EXPECT_DOUBLE_EQ(field.SurfaceTemperatureEndCage, 123);
  EXPECT_GT(field.Hranice[2], kNz);
  EXPECT_EQ(messages.Count(423), 2);  // end of cage and boundary 2: one report each
  // Recreating the arrays forgets what was reported.
  field.VytvorPole(s);
  field.NajdiIzoCary(in);
  EXPECT_EQ(messages.Count(423), 4);
}

TEST(FieldEdges, NodesThatNeverCoolTakeTheCasterLength) {
  MessageRecorder messages;
  TTemperatureFile field;
  field.VytvorPole(SmallSetup());
  field.Temperature3D.Fill(1550);  // above the liquidus everywhere
  TFieldInputs in = SmallInputs();
  field.NajdiIzoCary(in);
  EXPECT_DOUBLE_EQ(field.Interval(1, 1)[0], 1100);
  EXPECT_DOUBLE_EQ(field.Interval(1, 1)[1], 1100);
  EXPECT_DOUBLE_EQ(field.MetallurgicalLengthCenter, 1100);
  // A pool that ends at a known slice: centre line below the solidus from slice 40 on.
  for (int k = 40; k < kNz; ++k) field.Temperature3D(0, kNh / 2, k) = 1300;
  field.NajdiIzoCary(in);
  // The crossing lies 50/250 (liquidus) and 150/250 (solidus) of a step past slice 39.
  EXPECT_NEAR(field.LiquidPoolLengthCenter, 392, 1e-9);
  EXPECT_NEAR(field.MetallurgicalLengthCenter, 396, 1e-9);
  EXPECT_DOUBLE_EQ(field.MetallurgicalLengthMax, 1100);
}

TEST(FieldEdges, SlowCastingGivesNoTimesAndNoConstant) {
  struct Case {
    double speed;
    bool times, constant;
  };
  for (const Case c : {Case{0.1, false, true}, Case{0.05, false, false}, Case{0.2, true, true}}) {
    SCOPED_TRACE(c.speed);
    TTemperatureFile field;
    field.VytvorPole(SmallSetup());
    FillLinear(field);
    TFieldInputs in = SmallInputs();
    in.CastSpeed = c.speed;
    field.NajdiIzoCary(in);
    EXPECT_EQ(field.CasTuhnutiMax > 0, c.times);
    EXPECT_EQ(field.SolidificationConst > 0, c.constant);
  }
}

TEST(FieldEdges, SolidificationConstantOfASquareRootShell) {
  // A shell growing as d = K·√t (K = 25 mm/min^0.5) at 0.8 m/min: layer d solidifies at
  // z = v·(d / K)² m. The field crosses the solidus linearly there, so the centre (d = 50 mm)
  // solidifies at 0.8·4 m and the constant comes back as K.
  TTemperatureFile field;
  TFieldSetup s = SmallSetup();
  s.dz = 50;
  s.Length = 5000;
  s.CasterLength = 5100;
  field.VytvorPole(s);
  const double K = 25, v = 0.8;
  for (int i = 0; i < kNw; ++i)
    for (int j = 0; j < kNh; ++j) {
      const double z = v * std::pow(Depth(j) / K, 2) * 1000;
      for (int k = 0; k < kNz; ++k) field.Temperature3D(i, j, k) = 1400 + 0.1 * (z - k * 50.0);
    }
  TFieldInputs in = SmallInputs();
  in.CastSpeed = v;
  in.CasterLength = 5100;
  field.NajdiIzoCary(in);
  EXPECT_NEAR(field.MetallurgicalLengthCenter, 3200, 1e-9);
  EXPECT_NEAR(field.SolidificationConst, K, 1e-9);
}

TEST(FieldEdges, UniformOrEmptyFieldKeepsTheDisplayRange) {
  TTemperatureFile field;
  field.VytvorPole(SmallSetup());
  field.Temperature3D.Fill(1000);
  field.Analyza(SmallInputs());
  EXPECT_DOUBLE_EQ(field.Tmax, 1600);
  EXPECT_DOUBLE_EQ(field.Tmin, 600);
  EXPECT_DOUBLE_EQ(field.G_CastingSpeed, 1.0);
}

// Nozzle rows of a small plant: SR face rows at 200, 300, 400 (zone 1, type 5, 2 nozzles each),
// 500 (zone 2, type 6, 3 nozzles) and 600 (zone 2, type 7, 3 nozzles); one side row at 250
// (zone 1, type 5, 1 nozzle); zone 3 has no rows.
TFieldSetup ZoneSetup() {
  TFieldSetup s = SmallSetup();
  s.NCircle = 3;
  auto& sr = s.Rows[static_cast<int>(TSideType::SmallR)];
  sr = {{200, 1, 2, 5}, {300, 1, 2, 5}, {400, 1, 2, 5}, {500, 2, 3, 6}, {600, 2, 3, 7}};
  s.Rows[static_cast<int>(TSideType::Side)] = {{250, 1, 1, 5}};
  return s;
}

TEST(FieldZones, ExtentsCountsTypesAndBoundaries) {
  TTemperatureFile field;
  field.VytvorPole(ZoneSetup());
  EXPECT_DOUBLE_EQ(field.COZmin_SR[0], 200);  // first row of the face: no previous row
  EXPECT_DOUBLE_EQ(field.COZmax_SR[0], 450);  // halfway to the next row
  EXPECT_DOUBLE_EQ(field.COZmin_SR[1], 450);
  EXPECT_DOUBLE_EQ(field.COZmax_SR[1], 650);  // last row: half the distance to the previous one
  EXPECT_DOUBLE_EQ(field.COZmin_LR[0], 0);    // no rows on the face
  EXPECT_DOUBLE_EQ(field.COZmax_LR[0], 0);
  EXPECT_EQ(field.NuTrysek_SR[0], 6);
  EXPECT_EQ(field.NuTrysek_SIDE[0], 1);
  EXPECT_EQ(field.NuTrysek[0], 8);  // SR + 2 × side
  EXPECT_EQ(field.NuTrysek[1], 6);
  EXPECT_EQ(field.NuTrysek[2], 0);
  EXPECT_EQ(field.NuRuznychTyTrysek_SR[1], 2);
  EXPECT_EQ(field.TyTrysek_SR[1][0], 6);
  EXPECT_EQ(field.TyTrysek_SR[1][1], 7);
  EXPECT_EQ(field.NuTyTrysek_SR[1][1], 3);
  // Boundaries where the zone changes, plus the closing entry at the last row.
  EXPECT_EQ(field.NuHraniceC_SR, 3);
  EXPECT_EQ(field.HraniceC_SR[0][0], 10);
  EXPECT_EQ(field.HraniceC_SR[0][1], 1);
  EXPECT_EQ(field.HraniceC_SR[1][0], 40);
  EXPECT_EQ(field.HraniceC_SR[1][1], 2);
  EXPECT_EQ(field.HraniceC_SR[2][0], 50);
  EXPECT_EQ(field.HraniceC_SR[2][1], 2);
  EXPECT_EQ(field.NuHraniceC_LR, 0);
}

TEST(FieldZones, ProfilesHeatLossAndSliceHeat) {
  MessageRecorder messages;
  TTemperatureFile field;
  field.VytvorPole(ZoneSetup());
  FillLinear(field);
  // Enthalpy uniform across the section, falling along the strand: 1e6·(100 − k) J/m³.
  for (int i = 0; i < kNw; ++i)
    for (int j = 0; j < kNh; ++j)
      for (int k = 0; k < kNz; ++k) field.SetEntalpie(i, j, k, 1e6 * (100 - k));
  field.TemperatureEnd[2] = 77;
  TFieldInputs in = SmallInputs();
  in.NCircle = 3;
  field.NajdiIzoCary(in);

  // Zone 1, SR face (it overwrites the side face): slices 10 and 35, 1500 → 1250 °C over 0.25 m.
  EXPECT_DOUBLE_EQ(field.TemperatureEnd[0], 1250);
  EXPECT_DOUBLE_EQ(field.TemperatureFall[0], -250);
  EXPECT_DOUBLE_EQ(field.TemperatureGrad[0], -1000);
  EXPECT_DOUBLE_EQ(field.TemperatureProfile[0], 1e6);
  // Heat lost: SR region of 2 × 5 cells of 100 mm², enthalpy 25e6 J/m³ lower at slice 35 than
  // at slice 10, over 250 mm: 10 · 100 · 25e6 · 250 / 1e9 J. The side face's single row spans
  // nothing.
  EXPECT_NEAR(field.HeatLost[0], 6250, 1e-6);
  // Zone 3 has no nozzles: reported, profile kept.
  EXPECT_TRUE(messages.Has(474, "E"));
  EXPECT_DOUBLE_EQ(field.TemperatureEnd[2], 77);

  // Slices: 33 nodes of 1000 mm³ each → Erezy[k] = 33·(100 − k) J; each slice releases 2·33 J.
  EXPECT_NEAR(field.Erezy[0], 3300, 1e-9);
  EXPECT_NEAR(field.Erezy[40], 33 * 60, 1e-9);
  EXPECT_NEAR(field.Qout[7], 66, 1e-9);
  EXPECT_NEAR(field.QSegment[0], 26 * 66, 1e-6);  // slices 0 … 25 inclusive
  EXPECT_NEAR(field.Esuma[1], 33 * 75, 1e-9);
}

TEST(FieldZones, CoolingBoundaryShellsAndTemperatures) {
  TTemperatureFile field;
  TFieldSetup s = ZoneSetup();
  s.Rows[static_cast<int>(TSideType::SmallR)][3].Z = 320;  // zone 2 from slice 22 (220 mm)
  field.VytvorPole(s);
  FillLinear(field);
  field.NajdiIzoCary(SmallInputs());
  EXPECT_EQ(field.HraniceC_SR[1][0], 22);
  EXPECT_NEAR(field.CoolingShell_SR[1], 10, 1e-9);  // (220 − 200) / 2
  EXPECT_DOUBLE_EQ(field.CoolingSurfaceTemperature_SR[1], 1380);
  EXPECT_DOUBLE_EQ(field.CoolingShell_SR[0], 0);  // slice 10: nothing solid yet
}

TEST(FieldStores, CapacitiesAreKeptAndReported) {
  MessageRecorder messages;
  TTemperatureFile field;
  TFieldSetup s = SmallSetup();
  s.NCircle = 25;
  s.Segments.assign(19, {0, 300});
  auto& sr = s.Rows[static_cast<int>(TSideType::SmallR)];
  for (int r = 0; r < 30; ++r) sr.push_back({200.0 + r, r % 2 + 1, 1, 1 + r % 12});
  field.VytvorPole(s);
  EXPECT_EQ(field.NuHraniceC_SR, kFieldBoundaries);
  EXPECT_EQ(field.NuRuznychTyTrysek_SR[0], 6);  // odd types only in zone 1
  EXPECT_EQ(field.NuTrysek_SR[1], 15);
  EXPECT_EQ(field.Hranice[18], 100);  // 17 segments kept: the caster end follows them
  EXPECT_EQ(field.Hranice[19], 0);    // read as the end of the last sum
  EXPECT_EQ(messages.Count(423), 3);  // segments, zones, boundaries: one report each
}

TEST(FieldLookups, SurfaceMeansAndTheirFallback) {
  MessageRecorder messages;
  TTemperatureFile field;
  field.VytvorPole(SmallSetup());
  FillLinear(field);
  field.Temperature3D(1, 0, 20) = 1410;  // (1400 + 1410) / 2
  EXPECT_DOUBLE_EQ(field.GetTSR(0, 20), 1405);
  EXPECT_DOUBLE_EQ(field.GetTLR(0, 20), 1400);
  EXPECT_DOUBLE_EQ(field.GetTSIDE(4, 20), 1400 + 2 * 45);
  // Outside the mesh, and a field below Tminimal: 1300 − 500·k / Length.
  EXPECT_DOUBLE_EQ(field.GetTSR(kNw - 1, 20), 1300 - 500.0 * 20 / 1000);
  EXPECT_DOUBLE_EQ(field.GetTSIDE(0, kNz), 1300 - 500.0 * kNz / 1000);
  field.Temperature3D.Fill(500);
  EXPECT_DOUBLE_EQ(field.GetTSR(0, 40), 1280);
  TTemperatureFile empty;
  EXPECT_DOUBLE_EQ(empty.GetTSR(0, 0), 1300);
  EXPECT_EQ(messages.Count(423), 0);
}

TEST(FieldLookups, OneTemperatureReadsThePublishedField) {
  MessageRecorder messages;
  TTemperatureFile field;
  field.VytvorPole(SmallSetup());
  FillLinear(field);
  field.Analyza(SmallInputs());
  field.MoveBLOB();
  field.Publish();
  EXPECT_DOUBLE_EQ(field.GetOneTemperature3D(1, 0, 2), 1580);
  field.Temperature3D(1, 0, 2) = 0;  // the live field is not what readers see
  EXPECT_DOUBLE_EQ(field.GetOneTemperature3D(1, 0, 2), 1580);
  LastErrorCode = 0;
  EXPECT_DOUBLE_EQ(field.GetOneTemperature3D(0, kNh, 0), field.Snapshot()->Tmin);
  EXPECT_TRUE(messages.Has(154, "E"));
  EXPECT_EQ(LastErrorCode, 420);
  // Buffer order: k fastest, then j, then i.
  EXPECT_DOUBLE_EQ((*field.TemperatureBLOB)[(1 * kNh + 0) * kNz + 2], 1580);
  EXPECT_DOUBLE_EQ(field.EntalphiBLOB.size(), double(kNw * kNh * kNz));
}

TEST(FieldLookups, TakesTheSolversLayout) {
  // Odd widths and slice counts leave pairs and blocks of slices incomplete.
  struct Shape {
    int nw, nh, nz;
  };
  for (const Shape& sh : {Shape{2, 3, 4}, Shape{3, 2, 5}, Shape{5, 3, 131}, Shape{1, 1, 1}}) {
    SCOPED_TRACE(testing::Message() << sh.nw << "x" << sh.nh << "x" << sh.nz);
    TTemperatureFile field;
    TFieldSetup s = SmallSetup();
    s.nw = sh.nw, s.nh = sh.nh, s.nz = sh.nz;
    field.VytvorPole(s);
    const std::size_t n = static_cast<std::size_t>(sh.nw) * sh.nh * sh.nz;
    std::vector<double> t(n), e(n);
    auto value = [](int i, int j, int k) { return 1000.0 * i + 100.0 * j + k; };
    for (int k = 0; k < sh.nz; ++k)
      for (int j = 0; j < sh.nh; ++j)
        for (int i = 0; i < sh.nw; ++i) {
          t[(static_cast<std::size_t>(k) * sh.nh + j) * sh.nw + i] = value(i, j, k);
          e[(static_cast<std::size_t>(k) * sh.nh + j) * sh.nw + i] = -value(i, j, k);
        }
    ASSERT_TRUE(field.StoreSolverField(t, e));
    int wrong = 0;
    for (int k = 0; k < sh.nz; ++k)
      for (int j = 0; j < sh.nh; ++j)
        for (int i = 0; i < sh.nw; ++i)
          wrong += field.Temperature3D(i, j, k) != value(i, j, k) ||
                   field.GetEntalpie(i, j, k) != -value(i, j, k);
    EXPECT_EQ(wrong, 0);
    EXPECT_FALSE(field.StoreSolverField(std::vector<double>(n - 1), e));
  }
}

TEST(FieldSnapshot, ReadersKeepAConsistentStateWhileTheWriterPublishes) {
  TTemperatureFile field;
  field.VytvorPole(SmallSetup());
  const auto first = field.Snapshot();
  ASSERT_TRUE(first->HasField());
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::thread reader([&] {
    while (!stop) {
      const auto s = field.Snapshot();
      // Each published state carries one value everywhere: the field, the lines, the result.
      const double v = s->T(1, 2, 3);
      if (s->T(2, 10, 100) != v || s->Temperature_SR(0, 0) != v || s->TeplotniRozdil != v) ++bad;
    }
  });
  for (int pass = 1; pass <= 200; ++pass) {
    field.Temperature3D.Fill(pass);
    field.TeplotniRozdil = pass;
    field.Analyza(SmallInputs());
    field.MoveBLOB();
    field.Publish();
  }
  stop = true;
  reader.join();
  EXPECT_EQ(bad, 0);
  EXPECT_DOUBLE_EQ(first->T(1, 2, 3), 0);  // an old state stays as it was
  EXPECT_DOUBLE_EQ(field.Snapshot()->T(1, 2, 3), 200);
}

TEST(FieldSnapshot, RecreationOnAnotherThreadNeverPullsTheArraysAway) {
  // A view may make the arrays again while a run goes on; the solver's output and the pass then
  // see either the old mesh or the new one, never a half-made one.
  MessageRecorder messages;
  TTemperatureFile field;
  TFieldSetup small = SmallSetup();
  TFieldSetup large = SmallSetup();
  large.nw = 6, large.nh = 21, large.nz = 301;
  field.VytvorPole(small);
  const std::vector<double> t(kNw * kNh * kNz, 1450.0), e(kNw * kNh * kNz, 8e9);
  std::atomic<bool> stop{false};
  std::thread remaker([&] {
    for (int n = 0; !stop; ++n) field.VytvorPole(n % 2 ? small : large);
  });
  int stored = 0;
  for (int pass = 0; pass < 300; ++pass) {
    stored += field.StoreSolverField(t, e);
    field.Analyza(SmallInputs());
    field.NajdiIzoCary(SmallInputs());
    field.MoveBLOB();
    field.Publish();
    const auto s = field.Snapshot();
    if (s->HasField()) {
      EXPECT_GE(s->T(kNw - 1, kNh - 1, kNz - 1), 0.0);
    }
  }
  stop = true;
  remaker.join();
  EXPECT_GE(stored, 0);
}

TEST(FieldEdges, MeshWithoutNodesIsRefused) {
  MessageRecorder messages;
  TTemperatureFile field;
  TFieldSetup s = SmallSetup();
  s.nz = 0;
  field.VytvorPole(s);
  field.Analyza(SmallInputs());
  field.NajdiIzoCary(SmallInputs());
  EXPECT_TRUE(messages.Has(424, "E"));
  EXPECT_EQ(field.nz, 0);
  EXPECT_FALSE(field.Snapshot()->HasField());
}

// ------------------------------------------------------------------------------------------------
// The same analysis reached through the model container.

TEST(FieldContainer, GathersThePlantAndFillsTheZones) {
  MessageRecorder messages;
  TInitData c;
  c.CreateObjets();
  ASSERT_TRUE(c.VoTemperature);
  ASSERT_EQ(c.VoTemperature->FOwner, &c);
  // The small strand of the tests above: 3 × 11 × 101 nodes, 10 mm apart, meniscus at 100 mm.
  TSlab& slab = *c.VoSlab;
  slab.Width = 40;
  slab.Height = 100;
  slab.Length = 1000;
  slab.nw = kNw;
  slab.nh = kNh;
  slab.nz = kNz;
  slab.SetElementLengths();
  c.VoHeat->Level = kLevel;
  c.VoHeat->CastSpeed = 1.0;
  TCaster& caster = *c.VoCaster;
  caster.Radius = 0;
  caster.MoldHeight = 400;
  caster.Length_Top_Straight = 0;
  caster.Bottom_Curve_Part = 0;
  caster.StraightPart = 300;
  caster.Burning = 400;  // 1100 mm in all
  caster.VSegments->SetNSegments(1);
  caster.VSegments->SetStartSegment(0, 0);
  caster.VSegments->SetEndSegment(0, 350);
  caster.SetNumberPyrometers(1);
  caster.SetSidePyrometers(0, TOrderType::otSmall);
  caster.SetPozitionPyrometers(0, 350);
  c.VoNozzleLayout->InitData(2, 0, 0);
  TRowNozzle& r0 = c.VoNozzleLayout->GetNozzle(0, TSideType::SmallR);
  r0.Z = 200;
  r0.Zone = 1;
  r0.NumberNozzle = 4;
  r0.IDNozzle = 3;
  TRowNozzle& r1 = c.VoNozzleLayout->GetNozzle(1, TSideType::SmallR);
  r1.Z = 400;
  r1.Zone = 1;
  r1.NumberNozzle = 4;
  r1.IDNozzle = 3;
  c.VoSecondaryCooling->InitLoop(2);
  c.VoSecondaryCooling->GetZone(0)->NumberNozzles = 5;  // the rows say 8

  TTemperatureFile& field = *c.VoTemperature;
  field.VytvorPole();
  EXPECT_EQ(field.nz, kNz);
  EXPECT_EQ(field.Hranice[1], 25);
  EXPECT_EQ(field.Hranice[2], 100);
  EXPECT_EQ(field.iUnBending, 30);
  EXPECT_EQ(field.NuTrysek[0], 8);
  EXPECT_TRUE(messages.Has(74, "E"));
  const TCoolingZone& zone = *c.VoSecondaryCooling->GetZone(0);
  EXPECT_EQ(zone.NumberTypeNozzle, 1);
  EXPECT_EQ(zone.TypeNozzle1, 3);
  EXPECT_EQ(zone.NuTypeNozzle1, 8);

  // A field linear along the strand and through the thickness around the steel's solidus.
  const double TS = c.VoSteel->GetTSolidus();
  for (int i = 0; i < kNw; ++i)
    for (int j = 0; j < kNh; ++j)
      for (int k = 0; k < kNz; ++k) field.Temperature3D(i, j, k) = TS + 200 - k * kD + 2 * Depth(j);
  field.SetMeasurePyrometerTemperature(3, TS);  // one pyrometer: every index is slot 0
  field.Analyza();
  field.NajdiIzoCary();
  field.MoveBLOB();
  field.Publish();
  const auto s = field.Snapshot();
  EXPECT_NEAR(s->MetallurgicalLengthCenter, 300, 1e-9);
  // The solidus lies (250 − 200) / 2 = 25 mm deep at the boundary; the shell ends at the steel's
  // solidification front, where half of the latent heat between the solidus and the liquidus
  // is gone: deeper than the solidus, less deep than the liquidus (2 K per mm of depth).
  const double TL = c.VoSteel->GetTlikvidus();
  EXPECT_GT(s->SegmentShell_SR[1], 25 + 0.5);
  EXPECT_LT(s->SegmentShell_SR[1], 25 + (TL - TS) / 2);
  EXPECT_DOUBLE_EQ(s->CalculatePyrometerTemperature[0], TS - 50);
  EXPECT_DOUBLE_EQ(field.GetErrorPyrometerTemperature(4), 50);
  EXPECT_DOUBLE_EQ(s->G_CastingSpeed, 1.0);
  c.DoneObjets();
}

}  // namespace
}  // namespace tavora
