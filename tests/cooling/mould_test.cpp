#include "cooling/mould.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "app/init_data.h"
#include "caster/heat.h"
#include "caster/powder.h"
#include "platform/workbook.h"
#include "test_support.h"

namespace tavora {
namespace {

using test::MessageRecorder;

// Water heat of one face: density 1000 kg/m³, specific heat 4183 J/(kg·K), flow in l/min.
double WaterHeat(double dt, double flow) { return 1000.0 * 4183 * dt * flow / 60000; }

// A small strand whose grid columns and rows fall on mesh nodes: width 800 mm (column step
// 100 mm = dw), thickness 200 mm (column step 50 mm = dh), dz 100 mm, mould 900 mm, level 100 mm
// (nz_m = 9).
TMouldSurroundings SmallStrand(double surface = 1000) {
  TMouldSurroundings s;
  s.MoldHeight = 900;
  s.Level = 100;
  s.Width = 800;
  s.Height = 200;
  s.nw = 5;
  s.nh = 5;
  s.dw = 100;
  s.dh = 50;
  s.dz = 100;
  s.CastSpeed = 1.0;
  s.TSR = s.TLR = s.TSide = [surface](int, int) { return surface; };
  return s;
}

TEST(MouldHeatBalance, DefaultPlateMould) {
  MessageRecorder rec;
  TMould m;
  TMouldSurroundings s;  // 1500 × 205 mm strand, mould 900 mm, level 100 mm
  m.CalculationHeatFlow(s);
  const double broad = WaterHeat(39.5 - 34.6, 2560);
  EXPECT_NEAR(m.QSR, 874526, 1);
  EXPECT_DOUBLE_EQ(m.QSR, broad);
  EXPECT_DOUBLE_EQ(m.QLR, broad);
  EXPECT_DOUBLE_EQ(m.QLEFT, WaterHeat(39.5 - 34.6, 400));
  EXPECT_DOUBLE_EQ(m.QRIGHT, WaterHeat(39.5 - 34.6, 400));
  EXPECT_DOUBLE_EQ(m.AreaSR, 0.8 * 1.5);
  EXPECT_DOUBLE_EQ(m.AreaRg, 0.8 * 0.205);
  EXPECT_DOUBLE_EQ(m.mQSR, broad / 1.2);
  EXPECT_DOUBLE_EQ(m.HTCSR, m.mQSR / 1350);
  EXPECT_DOUBLE_EQ(m.Qoverall,
                   m.QSR + m.QLR + m.QLEFT + m.QRIGHT + m.HeatPowder + m.HeatAmbient);
  EXPECT_TRUE(rec.Entries().empty());
}

TEST(MouldHeatBalance, TubeMouldSharesTheSmallRadiusFlow) {
  TMould m;
  m.Mold_Type = 1;
  m.FlowSR = 2400;
  m.TwInputSR = 30;
  m.TwOutputSR = 35;
  m.TwInputLR = 10;
  m.TwOutputRIGHT = 99;
  m.CalculationHeatFlow(TMouldSurroundings{});
  for (double q : {m.QSR, m.QLR, m.QLEFT, m.QRIGHT}) EXPECT_DOUBLE_EQ(q, 209150);
  for (double t : {m.TwInputLR, m.TwInputLEFT, m.TwInputRIGHT}) EXPECT_EQ(t, 30);
  for (double t : {m.TwOutputLR, m.TwOutputLEFT, m.TwOutputRIGHT}) EXPECT_EQ(t, 35);
}

TEST(MouldHeatBalance, ZeroRisesWarnPerFaceAndRemoveNoHeat) {
  MessageRecorder rec;
  TMould m;
  m.TwOutputLR = m.TwInputLR;
  m.TwOutputSR = m.TwInputSR - 1;
  m.TwOutputRIGHT = m.TwInputRIGHT;
  m.TwOutputLEFT = m.TwInputLEFT;
  m.deltaTkrys = 0;
  m.CalculationHeatFlow(TMouldSurroundings{});
  // The left face repeats the right face's text, which the reporter writes once.
  for (int code : {305, 306, 307}) EXPECT_TRUE(rec.Has(code, "W")) << code;
  EXPECT_EQ(m.dtSR, 0);
  EXPECT_EQ(m.QSR + m.QLR + m.QLEFT + m.QRIGHT, 0);
  EXPECT_EQ(m.HTCSR + m.HTCLR + m.HTCLEFT + m.HTCRIGHT, 0);
}

TEST(MouldHeatBalance, ByCastingSpeedUsesTheDwellTime) {
  TMould m;
  m.TokBySpeedYes = 1;
  m.B_LR = 100000;
  TMouldSurroundings s;
  s.CastSpeed = 0.8;
  m.CalculationHeatFlow(s);
  const double t = 800.0 / 1000 / 0.8 * 60;  // 60 s in the mould
  EXPECT_DOUBLE_EQ(m.mQSR, 2688000 - std::sqrt(t) * 263630);
  EXPECT_DOUBLE_EQ(m.mQLR, 2688000 - std::sqrt(t) * 100000);
  EXPECT_DOUBLE_EQ(m.QSR, m.mQSR * 1.2);
  m.Mold_Type = 1;  // a tube takes the SR pair for all four faces
  m.CalculationHeatFlow(s);
  EXPECT_DOUBLE_EQ(m.mQLR, m.mQSR);
}

TEST(MouldHeatBalance, SmallMouldAreasAreReplaced) {
  MessageRecorder rec;
  TMould m;
  TMouldSurroundings s;
  s.Level = s.MoldHeight;
  m.CalculationHeatFlow(s);
  EXPECT_EQ(m.AreaSR, 0.5);
  EXPECT_EQ(m.AreaLR, 0.5);
  EXPECT_EQ(m.AreaRg, 0.2);
  EXPECT_EQ(m.AreaLf, 0.2);
  EXPECT_TRUE(rec.Has(308, "W"));  // the same text for every face: written once
}

TEST(MouldHeatBalance, PowderHeatFollowsTheConsumptionAtTheCastingSpeed) {
  // The viscosity is chosen for a consumption q at the case's speed; the mould under test last
  // computed its negative-strip time at another speed, which the balance must not reuse.
  struct Case {
    double speed, q, heat;
  } cases[] = {{1.0, 0.5, 12960}, {0.6, 0.5, 12960}, {1.0, 0.005, 10800}, {1.0, 1.2, 10800}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.speed << " m/min, q " << c.q);
    const double tstrip = TMould().Tstrip(c.speed);
    ASSERT_GT(tstrip, 0);
    TMould m;
    m.Tstrip(2.0);
    const double root = 1.7 * tstrip / (c.q * c.speed);
    m.VoPowder->ViscosityPr = root * root;
    TMouldSurroundings s;
    s.CastSpeed = c.speed;
    m.CalculationHeatFlow(s);
    EXPECT_DOUBLE_EQ(m.FTstrip, tstrip);
    EXPECT_NEAR(m.FQprasku, c.q, 1e-12);
    EXPECT_NEAR(m.HeatPowder, c.heat, 1e-9);
  }
}

TEST(MouldOscillation, QuantitiesAndFailures) {
  MessageRecorder rec;
  TMould m;
  const double expected = 60 / (2 * std::numbers::pi * 75) *
                          std::acos(1000 * 1.0 / (2 * std::numbers::pi * 75 * 12));
  EXPECT_DOUBLE_EQ(m.Tstrip(1.0), expected);
  EXPECT_DOUBLE_EQ(m.Dmarks(1.0),
                   0.065 * std::pow(1.145, 12) * std::pow(200 * std::pow(0.9, 12), expected));
  EXPECT_DOUBLE_EQ(m.Qpowder(1.0), 1.7 * expected / (3 * 1.0));
  EXPECT_EQ(m.Qpowder(0), 0);
  EXPECT_TRUE(rec.Entries().empty());

  m.Amplitude = -1;  // negative settings take their defaults
  m.Frequency = -1;
  EXPECT_DOUBLE_EQ(m.Tstrip(1.0), expected);
  EXPECT_EQ(m.Amplitude, 12);

  EXPECT_EQ(m.Tstrip(6.0), 0);  // arccos of more than 1
  EXPECT_TRUE(rec.Has(302, "E"));
  // Asked at every assembly, between other reports: reported once while it lasts.
  ReportMessage(kKindMessage, 1, "another report");
  m.Tstrip(6.5);
  EXPECT_EQ(rec.Count(302), 1);
  m.Tstrip(1.0);
  ReportMessage(kKindMessage, 1, "yet another report");
  m.Tstrip(6.0);
  EXPECT_EQ(rec.Count(302), 2);
}

TEST(MouldOscillation, LevelComesFromTheHeat) {
  TMould m;
  EXPECT_EQ(m.Level(), 100);  // no owner, no heat
  TInitData c;
  c.VoHeat = std::make_unique<THeat>();
  c.VoHeat->Level = 120;
  m.FOwner = &c;
  m.Level_DEF = 0;
  EXPECT_EQ(m.Level(), 120);
  EXPECT_EQ(m.Level_DEF, 100);
}

TEST(MouldDataModel, DtIsTheClampedRiseOfEachFace) {
  TMould m;
  m.TwInputLEFT = 30;
  m.TwOutputLEFT = 33;
  m.TwOutputRIGHT = m.TwInputRIGHT - 2;
  EXPECT_DOUBLE_EQ(m.DtLEFT(), 3);
  EXPECT_EQ(m.DtRIGHT(), 0);
  EXPECT_DOUBLE_EQ(m.DtSR(), 39.5 - 34.6);
}

// Σ value · ΔA with the trapezoid rule of the scaling, ΔA in m².
double Integral(const T2Ddouble& map, double across, double dz) {
  double sum = 0;
  const int nz = static_cast<int>(map.size());
  for (int iz = 0; iz < nz; ++iz) {
    const int n = static_cast<int>(map[iz].size());
    const double lz = (iz == 0 || iz == nz - 1) ? dz / 2 : dz;
    for (int i = 0; i < n; ++i) {
      const double lx = (i == 0 || i == n - 1) ? across / 2 : across;
      sum += map[iz][i] * lx * lz / 1e6;
    }
  }
  return sum;
}

TEST(MouldDistribution, MapsCarryTheMeasuredHeat) {
  TMould m;
  const TMouldSurroundings s = SmallStrand(1000);
  ASSERT_TRUE(m.CalculationMould(s));
  ASSERT_TRUE(m.RozlozeniVypocteno);
  EXPECT_EQ(m.nz_m, 9);
  ASSERT_EQ(m.QtokMR.size(), 9u);
  ASSERT_EQ(m.QtokMR[0].size(), 5u);
  ASSERT_EQ(m.AlfaBok[0].size(), 5u);
  // The broad maps hold half a face, the side map the whole right face.
  EXPECT_NEAR(Integral(m.QtokMR, 100, 100), m.QSR / 2, 1e-6 * m.QSR);
  EXPECT_NEAR(Integral(m.QtokVR, 100, 100), m.QLR / 2, 1e-6 * m.QLR);
  EXPECT_NEAR(Integral(m.QtokBok, 50, 100), m.QRIGHT, 1e-6 * m.QRIGHT);
  T2Ddouble removed = m.AlfaMR;
  for (int iz = 0; iz < 9; ++iz)
    for (int i = 0; i < 5; ++i) removed[iz][i] *= m.T_SR[iz][i] - m.TokoliSR[iz];
  EXPECT_NEAR(Integral(removed, 100, 100), m.QSR / 2, 1e-6 * m.QSR);

  // Water warms linearly from inlet to outlet over the active height.
  EXPECT_DOUBLE_EQ(m.TokoliSR[0], 34.6);
  EXPECT_DOUBLE_EQ(m.TokoliSR[8], 34.6 + (39.5 - 34.6) / 800 * 800);
  // Grid completion: rows 0 and 6, columns across.
  EXPECT_EQ(m.Z0[0], 100);
  EXPECT_EQ(m.Z0[6], 900);
  EXPECT_DOUBLE_EQ(m.Weight0[6][4], 0.5 * 0.3);
  EXPECT_EQ(m.x0[4], 400);
  EXPECT_EQ(m.x2[4], 200);
}

TEST(MouldDistribution, WeightsAreInterpolatedOnTheGrid) {
  // At the meniscus (row 0 = row 1) node 4 sits on column 4 (0.6), node 0 on column 0 (0.9).
  // At z = 200 mm below the meniscus, between row 1 (100 mm) and row 2 (250 mm): column 0 gives
  // (50 · 0.9 + 100 · 1) / 150.
  TMould m;
  ASSERT_TRUE(m.CalculationMould(SmallStrand()));
  const auto& q = m.QtokMR;
  EXPECT_NEAR(q[0][4] / q[0][0], 0.6 / 0.9, 1e-12);
  EXPECT_NEAR(q[1][1] / q[0][0], 0.9 / 0.9, 1e-12);
  EXPECT_NEAR(q[2][0] / q[0][0], (50 * 0.9 + 100 * 1.0) / 150 / 0.9, 1e-12);
  // Narrow side: columns 0.6 1 1 1 0.6 in row 1.
  EXPECT_NEAR(m.QtokBok[0][2] / m.QtokBok[0][0], 1 / 0.6, 1e-12);
}

TEST(MouldDistribution, OneFaultyFaceLeavesTheOthersTheirMaps) {
  const TMouldSurroundings s = SmallStrand();
  TMould sound;
  ASSERT_TRUE(sound.CalculationMould(s));

  {
    // No rise on the right face: it is cooled with the default water data, reported once; the
    // broad faces keep what their own water gives.
    MessageRecorder rec;
    TMould m;
    m.TwOutputRIGHT = m.TwInputRIGHT = 36;
    ASSERT_TRUE(m.CalculationMould(s));
    EXPECT_EQ(m.QRIGHT, 0);  // the balance itself stays as measured
    EXPECT_EQ(m.AlfaMR, sound.AlfaMR);
    EXPECT_EQ(m.QtokVR, sound.QtokVR);
    EXPECT_NEAR(Integral(m.QtokBok, 50, 100), WaterHeat(39.5 - 34.6, 400), 1e-6 * sound.QRIGHT);
    EXPECT_EQ(m.QtokBok, sound.QtokBok);  // the defaults are the sound mould's data
    EXPECT_EQ(m.TokoliBok, sound.TokoliBok);
    EXPECT_TRUE(rec.Has(880, "W"));
    EXPECT_FALSE(rec.Has(871));
    ASSERT_TRUE(m.CalculationMould(s));
    EXPECT_EQ(rec.Count(880), 1);
  }
  {
    // A tube mould without rise: every face takes the default SR water shared by four.
    TMould m;
    m.Mold_Type = 1;
    m.TwOutputSR = m.TwInputSR;
    ASSERT_TRUE(m.CalculationMould(s));
    const double quarter = WaterHeat(39.5 - 34.6, 2560) / 4;
    EXPECT_NEAR(Integral(m.QtokMR, 100, 100), quarter / 2, 1e-6 * quarter);
    EXPECT_NEAR(Integral(m.QtokBok, 50, 100), quarter, 1e-6 * quarter);
  }
  {
    // The small-radius surface at the water temperature gives that face no coefficient: it
    // keeps its previous maps while the mesh stays, and has none on another mesh.
    MessageRecorder rec;
    TMould m;
    ASSERT_TRUE(m.CalculationMould(s));
    TMouldSurroundings spoilt = s;
    spoilt.TSR = [](int, int) { return 34.6; };
    m.TwOutputLR = 40.5;  // the sound faces move on
    ASSERT_TRUE(m.CalculationMould(spoilt));
    EXPECT_TRUE(rec.Has(881, "E"));
    EXPECT_EQ(m.AlfaMR, sound.AlfaMR);
    EXPECT_GT(m.QLR, sound.QLR);
    EXPECT_NEAR(Integral(m.QtokVR, 100, 100), m.QLR / 2, 1e-6 * m.QLR);
    spoilt.dz = 50;
    ASSERT_TRUE(m.CalculationMould(spoilt));
    EXPECT_EQ(m.nz_m, 17);
    ASSERT_EQ(m.AlfaMR.size(), 17u);
    EXPECT_EQ(m.AlfaMR[3][2], 0);
    EXPECT_NEAR(Integral(m.QtokVR, 100, 50), m.QLR / 2, 1e-6 * m.QLR);
  }
}

TEST(MouldDistribution, EmptyGridIntervalsArePassedOver) {
  // A level on grid row 1, or two grid rows at one height, leave an interval without height;
  // the nodes lie in the next one and every face carries its heat.
  struct Case {
    const char* what;
    std::function<void(TMould&, TMouldSurroundings&)> set;
    int iz;        // a length node below the empty interval
    double ratio;  // its SR flux at column 0 against the meniscus node's (weight 0.9)
  } cases[] = {
      // Rows 1 (0.9) and 2 (1.0) at 0 and 150 mm below the meniscus; node 1 at 100 mm.
      {"level on row 1", [](TMould&, TMouldSurroundings& ss) { ss.Level = 200; }, 1,
       (50 * 0.9 + 100 * 1.0) / 150 / 0.9},
      // Rows 2 (1.0) and 3 (0.9) at 100 and 400 mm; node 2 at 200 mm.
      {"rows 1 and 2 at one height", [](TMould& mm, TMouldSurroundings&) { mm.Z0[2] = mm.Z0[1]; },
       2, (200 * 1.0 + 100 * 0.9) / 300 / 0.9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MessageRecorder rec;
    TMould m;
    TMouldSurroundings ss = SmallStrand();
    c.set(m, ss);
    ASSERT_TRUE(m.CalculationMould(ss));
    EXPECT_TRUE(rec.Entries().empty());
    const double active = ss.MoldHeight - ss.Level;
    EXPECT_EQ(m.nz_m, static_cast<int>(active / 100) + 1);
    EXPECT_NEAR(Integral(m.QtokMR, 100, 100), m.QSR / 2, 1e-6 * m.QSR);
    EXPECT_NEAR(Integral(m.QtokBok, 50, 100), m.QRIGHT, 1e-6 * m.QRIGHT);
    for (const auto& row : m.AlfaVR)
      for (double v : row) EXPECT_TRUE(std::isfinite(v) && v > 0);
    EXPECT_NEAR(m.QtokMR[c.iz][0] / m.QtokMR[0][0], c.ratio, 1e-12);
  }
}

TEST(MouldDistribution, ThroughTheContainer) {
  // Default strand (32 × 29 nodes, dz = 26000 / 999 mm), mould 900 mm, level 100 mm; the field
  // store has no field yet, so every surface reads its fallback temperature.
  test::ScratchDir dir;
  LogDirectory = dir.path().string() + "/";
  TInitData c;
  c.CreateObjets();
  ASSERT_TRUE(c.VoMould);
  EXPECT_EQ(c.VoMould->FOwner, &c);
  TMould& m = *c.VoMould;
  ASSERT_TRUE(m.CalculationMould());
  EXPECT_EQ(m.nz_m, 32);  // 800 / 26.026 = 30.7 -> 31, plus 1
  EXPECT_EQ(m.nw_m, 32);
  EXPECT_EQ(m.nh_m, 29);
  const double dz = 26000.0 / 999;
  EXPECT_NEAR(Integral(m.QtokMR, 750.0 / 31, dz), m.QSR / 2, 1e-6 * m.QSR);
  EXPECT_NEAR(Integral(m.QtokBok, 205.0 / 28, dz), m.QRIGHT, 1e-6 * m.QRIGHT);
  c.DoneObjets();
}

// ---------------------------------------------------------------------------------------------
// Sheets

Workbook RoundTrip(const Workbook& wb) { return Workbook::FromBytes(wb.SaveToBytes(), "test"); }

TEST(MouldSheets, MouldAndDistributionRoundTrip) {
  TInitData c;
  c.GlobalStrand = 2;
  c.GlobalThickness = 250;
  TMould m;
  m.FOwner = &c;
  m.Mold_Type = 1;
  m.ActualWidth = 1234;
  m.defTW_Input_LR = 31;
  m.defFLOW_LR = 2222;
  m.defFlow_RIGHT = 444;
  m.Amplitude = 7;
  m.Frequency = 140;
  m.IDpowder = 9;
  m.Level_MIN = 160;
  m.Level_MAX = 40;
  m.Level_DEF = 90;
  for (int g = 0; g < 4; ++g)
    for (int n = 1; n <= 5; ++n) {
      m.Zg(g)[n] = 100 * n + g;
      for (int col = 0; col < 5; ++col) m.Weightg(g)[n][col] = 0.01 * (10 * g + n) + 0.1 * col;
    }
  Workbook wb;
  wb.AddSheet("TAV_MOLD");
  wb.AddSheet("TAV_MOLD_DISTRIBUTION");
  m.GetToXLS(wb, 0, 1);
  EXPECT_EQ(wb.At(0).Find(0, 0)->format, CellFormat::F1);
  EXPECT_EQ(wb.At(0).AsInteger(3, 1), 250);

  const Workbook back = RoundTrip(wb);
  TMould r;
  r.FOwner = &c;
  r.SetFromXLS(back, 0, 1);
  EXPECT_EQ(r.Mold_Type, 1);
  EXPECT_EQ(r.Thickness, 250);
  EXPECT_EQ(r.ActualWidth, 1234);
  EXPECT_EQ(r.defTW_Input_LR, 31);
  EXPECT_EQ(r.defFLOW_LR, 2222);
  EXPECT_EQ(r.defFlow_RIGHT, 444);
  EXPECT_EQ(r.Amplitude, 7);
  EXPECT_EQ(r.Frequency, 140);
  EXPECT_EQ(r.IDpowder, 9);
  EXPECT_EQ(r.Level_MIN, 160);
  EXPECT_EQ(r.Level_MAX, 40);
  EXPECT_EQ(r.Level_DEF, 90);
  for (int g = 0; g < 4; ++g)
    for (int n = 1; n <= 5; ++n) {
      EXPECT_EQ(r.Zg(g)[n], m.Zg(g)[n]);
      // Numbers pass the workbook with 16 significant digits.
      for (int col = 0; col < 5; ++col)
        EXPECT_NEAR(r.Weightg(g)[n][col], m.Weightg(g)[n][col], 1e-15);
    }
}

TEST(MouldSheets, KeysInAnotherCaseOtherStrandsAndBadCells) {
  TInitData c;  // strand 1, thickness 200
  Workbook wb;
  Sheet& sh = wb.AddSheet("TAV_MOLD");
  // Titles in lower case and in another order: the titles decide.
  const char* titles[] = {"mold_id", "strand_no", "thickness", "mold_type", "width",
                          "amp_oscillation", "level_def"};
  for (int col = 0; col < 7; ++col) sh.SetText(col, 0, titles[col]);
  auto row = [&](int r, int strand, int thickness, const char* width, double amp) {
    sh.SetInteger(0, r, r);
    sh.SetInteger(1, r, strand);
    sh.SetInteger(2, r, thickness);
    sh.SetInteger(3, r, 1);
    sh.SetText(4, r, width);
    sh.SetFloat(5, r, amp);
    sh.SetText(6, r, "1,000.5");
  };
  row(1, 1, 200, "1,400", 9);
  row(2, 2, 200, "1600", 99);   // other strand
  row(3, 1, 250, "1700", 98);   // other thickness
  row(4, 1, 200, "wide", 11);   // bad width keeps the value read before
  const Workbook back = RoundTrip(wb);
  TMould m;
  m.FOwner = &c;
  m.SetFromXLS(back, 0, -1);
  EXPECT_EQ(m.Mold_Type, 1);
  EXPECT_EQ(m.ActualWidth, 1400);
  EXPECT_EQ(m.Amplitude, 11);
  EXPECT_EQ(m.Level_DEF, 1000.5);
}

TEST(MouldSheets, DistributionRowsSelectTheirGroup) {
  TInitData c;
  Workbook wb;
  Sheet& sh = wb.AddSheet("TAV_MOLD_DISTRIBUTION");
  sh.SetText(0, 0, "id");
  int r = 1;
  auto row = [&](int type, int width, const char* location, double z, double w0) {
    sh.SetInteger(0, r, r);
    sh.SetInteger(1, r, 1);
    sh.SetInteger(2, r, type);
    sh.SetInteger(3, r, width);
    sh.SetText(4, r, location);
    sh.SetFloat(5, r, z);
    for (int col = 0; col < 5; ++col) sh.SetFloat(6 + col, r, w0);
    ++r;
  };
  row(1, 200, "2", 210, 0.11);
  row(2, 200, "2", 999, 0.99);   // other distribution type
  row(1, 300, "2", 998, 0.98);   // other thickness
  row(1, 200, "x", 997, 0.97);   // no group
  row(1, 200, "2", 220, 0.22);
  for (int i = 0; i < 4; ++i) row(1, 200, "2", 300 + i, 0.3);  // 6th and 7th are ignored
  TMould m;
  m.FOwner = &c;
  m.SetFromXLS(RoundTrip(wb), -1, 0);
  EXPECT_EQ(m.Z2[1], 210);
  EXPECT_EQ(m.Weight2[1][3], 0.11);
  EXPECT_EQ(m.Z2[2], 220);
  EXPECT_EQ(m.Z2[5], 302);
  EXPECT_EQ(m.Z0[1], 200);  // other groups untouched
}

TEST(MouldSheets, BreakoutThresholds) {
  MessageRecorder rec;
  TInitData c;
  TMould m;
  m.FOwner = &c;
  Workbook wb;
  Sheet& sh = wb.AddSheet("TAV_BPS");
  sh.SetText(0, 0, "ID");
  int r = 1;
  auto row = [&](int face, int level, double z, double t) {
    const double values[] = {double(r), 1, 200, double(face), double(level), z, 5, 6, t};
    for (int col = 0; col < 9; ++col) sh.SetFloat(col, r, values[col]);
    ++r;
  };
  row(0, 1, 100, 80);
  row(0, 1, 200, 85);
  row(3, 2, 300, 70);
  row(4, 1, 999, 999);  // no such face
  row(1, 3, 999, 999);  // no such level
  for (int i = 0; i < 52; ++i) row(1, 1, i, i);  // 50 slots at most
  m.SetBPSFromXLS(RoundTrip(wb), 0);
  EXPECT_EQ(m.GetBreakPSTHiSR(0), 80);
  EXPECT_EQ(m.GetBreakPSZHiSR(1), 200);
  EXPECT_EQ(m.GetBreakPSTLowPV(0), 70);
  EXPECT_EQ(m.GetBreakPSTHiLR(49), 49);
  EXPECT_EQ(m.GetBreakPSTHiLR(50), 0);  // outside the store
  EXPECT_EQ(m.NBreakPS_SR, 0);          // counts are not set by reading

  m.SetBPSFromXLS(wb, -1);
  EXPECT_TRUE(rec.Has(444, "E"));
}

}  // namespace
}  // namespace tavora
