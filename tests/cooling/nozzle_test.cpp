#include "cooling/nozzle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "platform/workbook.h"
#include "test_support.h"

namespace tavora {
namespace {

/// A broad-face nozzle whose map covers its footprint.
void Broad(TNozzle& n, double limit_x = 1200, double limit_z = 200) {
  n.LimitX = limit_x;
  n.LimitZ1 = n.LimitZ2 = limit_z / 2;
}

/// Integral of FlowO · zv by the mean of each cell's corners, l/s.
double FlowIntegral(const TNozzle& n) {
  double sum = 0;
  for (int i = 0; i + 1 < n.NX; ++i) {
    for (int j = 0; j + 1 < n.NZ; ++j) {
      sum += n.FlowO *
             (n.GetIZ(i, j) + n.GetIZ(i + 1, j) + n.GetIZ(i, j + 1) + n.GetIZ(i + 1, j + 1)) /
             4 * (n.dX / 1000) * (n.dZ / 1000);
    }
  }
  return sum;
}

TEST(NozzleTest, SprayGeometryAtTheFirstReferenceDistance) {
  TNozzle n;
  Broad(n);
  n.InitCalculation(10, 10);
  EXPECT_DOUBLE_EQ(n.ang, std::atan(1240.0 / 2 / 250));
  EXPECT_NEAR(n.b_h, 1240, 1e-9);
  EXPECT_NEAR(n.w_h, 500 * std::tan(10 * std::numbers::pi / 180), 1e-9);  // 88.2 mm
  EXPECT_NEAR(n.w_h, 88.2, 0.05);
  EXPECT_NEAR(n.sigma[0][0], n.w_h / 100, 1e-12);
  EXPECT_NEAR(n.sigma[1][1], n.b_h / 3, 1e-12);
  EXPECT_NEAR(n.sigmaHAT[0][0], 1.44 * n.w_h / 100, 1e-12);
  // 1200 / 10 intervals -> 121 points across; 200 / 10 -> 21 along.
  EXPECT_EQ(n.NX, 121);
  EXPECT_EQ(n.NZ, 21);

  // Farther from the strand the spray widens between the two reference widths.
  TNozzle far;
  far.Distance = 500;
  Broad(far);
  far.InitCalculation(10, 10);
  EXPECT_NEAR(far.b_h, 2150, 1e-9);
}

struct Grid {
  double dx, dz, limit_x, limit_z;
  int height_yes;
  double flow;
};

class NozzleGridTest : public ::testing::TestWithParam<Grid> {};

TEST_P(NozzleGridTest, MapCarriesTheNozzleFlowOnAnyGrid) {
  const Grid g = GetParam();
  TNozzle n;
  n.HeightYes = g.height_yes;
  n.FlowO = g.flow;
  Broad(n, g.limit_x, g.limit_z);
  n.InitCalculation(g.dx, g.dz);
  EXPECT_NEAR(FlowIntegral(n), g.flow / 60, 1e-12 * g.flow);
  // The axis carries the peak; across the strand the map is symmetric about it.
  const int cx = (n.NX - 1) / 2, cz = (n.NZ - 1) / 2;
  EXPECT_GE(n.GetIZ(cx, cz), n.GetIZ(cx + 1, cz));
  EXPECT_GE(n.GetIZ(cx, cz), n.GetIZ(cx, cz + 1));
  EXPECT_DOUBLE_EQ(n.GetIZ(cx - 3, cz), n.GetIZ(cx + 3, cz));
  // Downstream the spray is stretched: further along it keeps more water than upstream.
  EXPECT_GT(n.GetIZ(cx, cz + 1), n.GetIZ(cx, cz - 1));
}

INSTANTIATE_TEST_SUITE_P(
    Grids, NozzleGridTest,
    ::testing::Values(Grid{10, 10, 1200, 200, 0, 10},  // even interval counts
                      Grid{7, 3, 910, 99, 0, 25},     // odd interval counts
                      Grid{20, 1, 2000, 61, 0, 3.5},  // fine along, coarse across
                      Grid{5, 5, 200, 200, 1, 12},    // narrow face
                      Grid{13, 17, 1000, 340, 1, 40}));

TEST(NozzleTest, CoefficientFollowsSpeedTemperatureAndFace) {
  TNozzle n;
  Broad(n);
  n.InitCalculation(10, 10);
  const int cx = (n.NX - 1) / 2, cz = (n.NZ - 1) / 2;
  auto at_speed = [&](double v) {
    n.CastingSpeedO = v;
    n.EvalueFlow();
    return std::pair{n.GetHTC(cx, cz), n.GetAlfa(0, 0, n.TemperatureSurfaceO)};
  };
  const auto [htc1, alfa1] = at_speed(1.0);
  ASSERT_GT(htc1, 0);
  // The map's axis point is the one GetAlfa finds at x = z = 0 (Corection 1).
  EXPECT_DOUBLE_EQ(alfa1, htc1);
  struct Case { double speed, map_factor, alfa_factor; };
  for (const Case c : {Case{0.05, 1.0, 1.5}, Case{0.1, 1.0, 1.5}, Case{0.25, 1.5, 1.5},
                       Case{1.0, 1.0, 1.0}, Case{4.0, 0.5, 0.5}}) {
    SCOPED_TRACE(c.speed);
    const auto [htc, alfa] = at_speed(c.speed);
    EXPECT_NEAR(htc / htc1, c.map_factor, 1e-12);
    EXPECT_NEAR(alfa / alfa1, c.alfa_factor, 1e-12);
  }
  n.CastingSpeedO = 0;
  EXPECT_EQ(n.GetAlfa(0, 0, 800), 0.0);
  n.CastingSpeedO = 1;

  // Above 750 °C the surface temperature hardly matters (the Leidenfrost plateau).
  EXPECT_NEAR(n.GetAlfa(0, 0, 1200) / n.GetAlfa(0, 0, 900), 1.0, 1e-6);
  EXPECT_GT(n.GetAlfa(0, 0, 500), n.GetAlfa(0, 0, 700));
  // Corection scales the map but not GetAlfa.
  n.Corection = 2;
  n.EvalueFlow();
  EXPECT_DOUBLE_EQ(n.GetHTC(cx, cz), 2 * htc1);
  EXPECT_DOUBLE_EQ(n.GetAlfa(0, 0, n.TemperatureSurfaceO), alfa1);
  // Warmer water cools less, linearly in its temperature.
  const double cold = n.EvalueFlowIZ(0.01);
  n.TemperatureWaterO = 40;
  EXPECT_NEAR(n.EvalueFlowIZ(0.01) / cold, (1 - 0.0075 * 40) / (1 - 0.0075 * 15), 1e-12);
  n.TemperatureWaterO = 15;

  // A narrow-face nozzle divides by 1.5 instead of 1.2.
  TNozzle side;
  const double broad = side.EvalueFlowIZ(0.02);
  side.HeightYes = 1;
  EXPECT_NEAR(broad / side.EvalueFlowIZ(0.02), 1.5 / 1.2, 1e-12);
}

TEST(NozzleTest, GetAlfaStaysInsideItsMap) {
  TNozzle n;
  Broad(n, 100, 40);  // 11 x 5 points, axis at (5, 2)
  n.InitCalculation(10, 10);
  ASSERT_EQ(n.NX, 11);
  ASSERT_EQ(n.NZ, 5);
  n.EvalueFlow();
  EXPECT_GT(n.GetAlfa(40, 10, 800), 0);   // point (9, 3): last usable
  EXPECT_EQ(n.GetAlfa(50, 0, 800), 0.0);  // last column
  EXPECT_EQ(n.GetAlfa(0, 20, 800), 0.0);  // last row
  EXPECT_EQ(n.GetAlfa(-60, 0, 800), 0.0);
  EXPECT_EQ(n.GetAlfa(1e300, 0, 800), 0.0);
  EXPECT_EQ(n.GetAlfa(std::nan(""), 0, 800), 0.0);
  EXPECT_EQ(n.GetHTC(11, 0), 0.0);
  EXPECT_EQ(n.GetIZ(-1, 0), 0.0);
}

TEST(NozzleTest, FailuresOfTheMapGoToTheCaller) {
  TNozzle empty;  // LimitX = LimitZ = 0: one point, no area
  EXPECT_THROW(empty.InitCalculation(10, 10), std::runtime_error);
  TNozzle still;
  Broad(still);
  still.CastingSpeedO = 0;
  EXPECT_THROW(still.InitCalculation(10, 10), std::runtime_error);
  TNozzle flat;
  Broad(flat);
  EXPECT_THROW(flat.InitCalculation(0, 10), std::invalid_argument);
  EXPECT_THROW(flat.InitCalculation(10, -1), std::invalid_argument);
  EXPECT_THROW(flat.InitCalculation(1e-6, 1e-6), std::invalid_argument);  // far too many points
  flat.LimitX = -100;
  EXPECT_THROW(flat.InitCalculation(10, 10), std::invalid_argument);

  // Points the correlation cannot evaluate get 0.
  TNozzle n;
  Broad(n);
  n.InitCalculation(10, 10);
  n.FlowO = -5;
  n.EvalueFlow();
  for (int i = 0; i < n.NX; ++i) EXPECT_EQ(n.GetHTC(i, 3), 0.0);
  EXPECT_EQ(n.EvalueFlowIZ(0.01), 0.0);
}

TEST(NozzleTest, CharacteristicFromTheFlowLaws) {
  TNozzle n;
  n.MinPressure = 2;
  n.MaxPressure = 11;
  n.Koef_PF = {0.5, 0.5, 1.0, 0.5};
  n.Koef_PFB = {10, 20, 3, 40};
  n.Koef_AIR = {0.1, 0.1, 0.2, 0.1};
  n.Koef_AIRB = {1, 1, 2, 1};
  n.PressureAir = {0, 0, 1.5, 0};
  n.InitCharacteristic();
  for (int i = 0; i < TNozzle::kPoints; ++i) {
    SCOPED_TRACE(i);
    const double p = 2 + i;
    EXPECT_NEAR(n.GetPressure(i), p, 1e-12);
    EXPECT_NEAR(n.GetFlow(i, 0), 10 * std::sqrt(p), 1e-9);  // curve 0 always
    EXPECT_EQ(n.GetFlow(i, 1), 0.0);                          // no air pressure: no curve
    EXPECT_NEAR(n.GetFlow(i, 2), 3 * p, 1e-9);
    EXPECT_EQ(n.GetFlowAir(i, 0), 0.0);
    EXPECT_NEAR(n.GetFlowAir(i, 2), 2 * std::exp(0.2 * p), 1e-9);
  }
  // Out-of-range indices read 0 and are ignored on writing.
  n.SetFlow(10, 0, 7);
  n.SetPressureAir(4, 7);
  n.SetKoef_PF(-1, 7);
  EXPECT_EQ(n.GetFlow(10, 0), 0.0);
  EXPECT_EQ(n.GetFlow(0, 4), 0.0);
  EXPECT_EQ(n.GetPressureAir(4), 0.0);
  EXPECT_EQ(n.GetKoef_AIRB(-1), 0.0);

  // A law that cannot be evaluated leaves 0, not NaN.
  n.MinPressure = -9;
  n.MaxPressure = 0;
  n.InitCharacteristic();
  EXPECT_EQ(n.GetFlow(0, 0), 0.0);
}

TEST(NozzleTest, ExperimentSlotsReadBackWhatWasStored) {
  TNozzle n;
  EXPECT_EQ(n.GetExperiment(0), 0);
  n.SetExperiment(2, 9);  // past the used slots: refused
  EXPECT_EQ(n.NumberExperiments, 0);
  n.SetExperiment(0, 5);
  n.SetExperiment(1, 6);
  n.SetExperiment(0, 7);
  EXPECT_EQ(n.NumberExperiments, 2);
  EXPECT_EQ(n.GetExperiment(0), 7);
  EXPECT_EQ(n.GetExperiment(1), 6);
  EXPECT_EQ(n.GetExperiment(2), 0);
  n.SetExperiment(2, 1);
  n.SetExperiment(3, 2);
  n.SetExperiment(4, 3);  // the store has four slots
  EXPECT_EQ(n.NumberExperiments, 4);
  EXPECT_EQ(n.GetExperiment(4), 0);
}

TEST(NozzlesTest, ListAddsAndAddressesSafely) {
  TNozzles list;
  EXPECT_EQ(list.GetNozzle(0), nullptr);
  for (int i = 0; i < 11; ++i) list.Add()->ID = i + 1;
  EXPECT_EQ(list.NuNozzle(), 11);
  EXPECT_EQ(list.LenOfNozzle(), 20);
  EXPECT_EQ(list.GetNozzle(10)->ID, 11);
  EXPECT_EQ(list.GetNozzle(11), nullptr);
  auto replacement = std::make_unique<TNozzle>();
  replacement->ID = 99;
  list.SetNozzle(3, std::move(replacement));
  list.SetNozzle(40, std::make_unique<TNozzle>());
  EXPECT_EQ(list.GetNozzle(3)->ID, 99);
}

void Fill(TNozzle& n, int k) {
  n.ID = 10 + k;
  n.Nozzle = "Type " + std::to_string(k);
  n.Angle_W = 91 + k;
  n.Angle_L = 21 + k;
  n.Width250 = 1241 + k;
  n.Width500 = 2151 + k;
  n.Coef_S = 0.006 + k;
  n.Coef_C = 1.1 + k;
  n.Coef_T = 1.3 + k;
  n.Leidenfrost = 760 + k;
  n.Corection = 0.9 + k;
  n.LimitX = 1100 + k;
  n.LimitZ1 = n.LimitZ2 = 150.25 + k;
  n.HeightYes = k % 2;
  n.PressureAir = {1.5 + k, 0, 2.5 + k, 0};
  n.MinPressure = 1 + k;
  n.MaxPressure = 10 + k;
  n.MinFlow = 5 + k;
  n.MaxFlow = 50 + k;
  n.Koef_PF = {0.51 + k, 0.52 + k, 0.53 + k, 0.54 + k};
  n.Koef_PFB = {11.0 + k, 12.0 + k, 13.0 + k, 14.0 + k};
  n.Koef_AIR = {0.01 + k, 0.02 + k, 0.03 + k, 0.04 + k};
  n.Koef_AIRB = {1.5 + k, 2.5 + k, 3.5 + k, 4.5 + k};
  for (int s = 0; s < 4; ++s) n.SetExperiment(s, 3 * k + s + 1);
  n.FileNozzleName = "nozzle" + std::to_string(k) + ".xlsx";
}

TEST(NozzlesTest, SheetRoundTripRestoresEveryColumn) {
  TNozzles out;
  Fill(*out.Add(), 0);
  Fill(*out.Add(), 1);
  Workbook wb;
  out.GetToXLS(wb.AddSheet("TAV_NOZZLE"));
  const Workbook back = Workbook::FromBytes(wb.SaveToBytes());
  const Sheet& sheet = back.At(0);
  EXPECT_EQ(sheet.LastCol(), 42);
  EXPECT_EQ(sheet.AsText(4, 0), "WITH250");
  EXPECT_EQ(sheet.AsText(42, 0), "DATA");
  EXPECT_EQ(sheet.Find(42, 0)->format, CellFormat::F1);
  EXPECT_EQ(sheet.FloatOr(12, 1, 0), 300.5);  // LIMITZ is the sum of both halves

  TNozzles in;
  test::MessageRecorder messages;
  in.SetFromXLS(back, 0);
  EXPECT_TRUE(messages.Entries().empty());
  ASSERT_EQ(in.NuNozzle(), 2);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const TNozzle& a = *out.GetNozzle(k);
    const TNozzle& b = *in.GetNozzle(k);
    EXPECT_EQ(b.ID, a.ID);
    EXPECT_EQ(b.Nozzle, a.Nozzle);
    EXPECT_EQ(b.Angle_W, a.Angle_W);
    EXPECT_EQ(b.Angle_L, a.Angle_L);
    EXPECT_EQ(b.Width250, a.Width250);
    EXPECT_EQ(b.Width500, a.Width500);
    EXPECT_EQ(b.Coef_S, a.Coef_S);
    EXPECT_EQ(b.Coef_C, a.Coef_C);
    EXPECT_EQ(b.Coef_T, a.Coef_T);
    EXPECT_EQ(b.Leidenfrost, a.Leidenfrost);
    EXPECT_EQ(b.Corection, a.Corection);
    EXPECT_EQ(b.LimitX, a.LimitX);
    EXPECT_EQ(b.LimitZ1, a.LimitZ1);
    EXPECT_EQ(b.LimitZ2, a.LimitZ2);
    EXPECT_EQ(b.HeightYes, a.HeightYes);
    EXPECT_EQ(b.PressureAir, a.PressureAir);
    EXPECT_EQ(b.MinPressure, a.MinPressure);
    EXPECT_EQ(b.MaxPressure, a.MaxPressure);
    EXPECT_EQ(b.MinFlow, a.MinFlow);
    EXPECT_EQ(b.MaxFlow, a.MaxFlow);
    EXPECT_EQ(b.Koef_PF, a.Koef_PF);
    EXPECT_EQ(b.Koef_PFB, a.Koef_PFB);
    EXPECT_EQ(b.Koef_AIR, a.Koef_AIR);
    EXPECT_EQ(b.Koef_AIRB, a.Koef_AIRB);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(b.GetExperiment(s), a.GetExperiment(s));
    EXPECT_EQ(b.FileNozzleName, a.FileNozzleName);
    // Reading rebuilds the characteristic from the laws.
    EXPECT_EQ(b.ChPressure, a.ChPressure);
    EXPECT_EQ(b.ChFlow, a.ChFlow);
    EXPECT_EQ(b.ChFlowAir, a.ChFlowAir);
  }
  // The list is not cleared by reading: a second reading appends.
  in.SetFromXLS(back, 0);
  EXPECT_EQ(in.NuNozzle(), 4);
}

TEST(NozzlesTest, ReaderRowsIdentifiersAndFallbacks) {
  Workbook wb;
  Sheet& s = wb.AddSheet("tav_nozzle");
  s.SetText(0, 0, "nozzle_id");  // titles in any case: columns are read by position
  s.SetText(1, 0, "name");
  s.SetFloat(0, 1, 5);
  s.SetText(1, 1, "A");
  s.SetFloat(11, 1, 800);
  s.SetFloat(12, 1, 300);
  s.SetFloat(0, 2, 0);  // not a nozzle
  s.SetText(1, 2, "skipped");
  s.SetText(0, 3, "x");  // not a whole number: the row index stands in
  s.SetText(1, 3, "C");
  s.SetText(2, 3, "ninety");  // bad: default kept, reported
  s.SetText(3, 3, "25");      // a number written as text is a number
  s.SetText(13, 3, "1.5");    // HEIGHTYES must be whole
  s.SetText(38, 3, "first");  // an experiment number

  test::MessageRecorder messages;
  TNozzles list;
  list.SetFromXLS(Workbook::FromBytes(wb.SaveToBytes()), 0);
  ASSERT_EQ(list.NuNozzle(), 2);
  const TNozzle& a = *list.GetNozzle(0);
  EXPECT_EQ(a.ID, 5);
  EXPECT_EQ(a.LimitX, 800);
  EXPECT_EQ(a.LimitZ1, 150);
  EXPECT_EQ(a.Angle_W, 90);  // empty cells keep the defaults
  EXPECT_EQ(a.Coef_T, 1.2);
  const TNozzle& c = *list.GetNozzle(1);
  EXPECT_EQ(c.ID, 3);
  EXPECT_EQ(c.Nozzle, "C");
  EXPECT_EQ(c.Angle_W, 90);
  EXPECT_EQ(c.Angle_L, 25);
  EXPECT_EQ(c.HeightYes, 0);
  EXPECT_EQ(c.GetExperiment(0), 0);
  EXPECT_EQ(messages.Count(122), 1);  // one warning for the row, naming its columns
  const auto entries = messages.Entries();
  ASSERT_FALSE(entries.empty());
  EXPECT_NE(entries.back().text.find("ANGLE, HEIGHTYES, EXPERIMENT0"), std::string::npos);
}

}  // namespace
}  // namespace tavora
