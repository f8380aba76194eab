// Composition, phase temperatures, class, range check and the formula model of the steel.
#include "material/steel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "test_support.h"

namespace tavora {
namespace {

// A steel whose actual and standard compositions are all 0 (phase temperatures then come from
// the constant terms alone).
ToSteel EmptySteel() {
  ToSteel s;
  s.ZeroToComposition();
  return s;
}

// C 0.2, Si 0.3, Mn 1.2, P 0.015, S 0.01, Al 0.03, N 0.005, everything else 0.
ToSteel StructuralSteel() {
  ToSteel s = EmptySteel();
  s.C = 0.2;
  s.Si = 0.3;
  s.Mn = 1.2;
  s.P = 0.015;
  s.S = 0.01;
  s.Al = 0.03;
  s.N = 0.005;
  return s;
}

TEST(SteelComposition, CreatedSteelTakesTheBuiltInDataAndEvaluatesIt) {
  ToSteel s;
  EXPECT_EQ(s.ID_Steel, 10012);
  EXPECT_EQ(s.STEEL_NUMBER, "10012");
  EXPECT_EQ(s.Grade, "C15");
  EXPECT_EQ(s.STANDARD, "ISO");
  EXPECT_EQ(s.Group, 1);
  EXPECT_TRUE(s.IDSYes);
  // The built-in text states no nitrogen: the evaluated steel has none.
  EXPECT_EQ(s.N, 0.0);
  EXPECT_DOUBLE_EQ(s.Cr, 0.021);
  EXPECT_DOUBLE_EQ(s.C, 0.045);
  // TL = 1536.6 - (82*0.045 + 8*0.016 + 5*0.23 + 5*0.021 + 1.5*0.021 + 4*0.021 + 2*0.001
  //      + 2*0.006 + 30*0.011 + 25*0.013 + 5.1*0.045) = 1536.6 - 6.087
  EXPECT_NEAR(s.Tlikvidus, 1530.513, 1e-9);
  EXPECT_NEAR(s.TSolidus, 1518.8809, 1e-9);  // 11.63 K below: no correction
  EXPECT_NEAR(s.GetCekvivalent(), 0.09213, 1e-5);
  EXPECT_EQ(s.Quality, TQuality::CarbonSteel);
  EXPECT_EQ(s.LatentHeat, 267900);
}

TEST(SteelComposition, CarbonCoefficientBands) {
  struct Case {
    double c, k;
  };
  // The third bound is 0.101: a carbon of 0.1005 still takes 86.
  const Case cases[] = {{0.024, 90},  {0.025, 90},  {0.026, 82},  {0.05, 82},
                        {0.0505, 86}, {0.1005, 86}, {0.101, 86},  {0.1011, 88.4},
                        {0.5, 88.4},  {0.55, 86.1}, {0.6, 86.1},  {0.65, 84.2},
                        {0.79, 83.2}, {0.8, 83.2},  {0.81, 82.3}, {1.2, 82.3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.c);
    ToSteel s = EmptySteel();
    s.C = c.c;
    EXPECT_NEAR(s.GetTlikvidus(), 1536.6 - c.k * c.c, 1e-9);
  }
}

TEST(SteelComposition, StructuralSteelPhaseTemperaturesAndClass) {
  ToSteel s = StructuralSteel();
  EXPECT_NEAR(s.GetTlikvidus(), 1509.217, 1e-9);
  EXPECT_NEAR(s.GetTSolidus(), 1470.122, 1e-9);
  EXPECT_EQ(s.GetQuality(), TQuality::CarbonSteel);
  EXPECT_NEAR(s.Tlikvidus, 1509.217, 1e-9);  // reads store their results
  EXPECT_NEAR(s.TSolidus, 1470.122, 1e-9);
  EXPECT_EQ(s.Quality, TQuality::CarbonSteel);
}

TEST(SteelComposition, NegligibleCarbonSwitchesToTheStandardComposition) {
  struct Case {
    double c;
    bool standard;
  };
  const Case cases[] = {{0.0001, true}, {0.0, true}, {0.00011, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.c);
    ToSteel s = EmptySteel();
    s.C = c.c;
    s.Mn = 1.0;     // actual set: 1536.6 - k C - 5
    s.C_IDS = 0.2;  // standard set: 1536.6 - 88.4 * 0.2 - 8 * 0.5
    s.Si_IDS = 0.5;
    const double tl = c.standard ? 1536.6 - 88.4 * 0.2 - 8 * 0.5 : 1536.6 - 90 * c.c - 5;
    // The actual set gives TS only 2.4 K below TL: the interval rule makes it TL - 20.
    const double ts = c.standard ? 1536 - 251 * 0.2 - 12.3 * 0.5 : tl - 20;
    EXPECT_NEAR(s.GetTlikvidus(), tl, 1e-9);
    EXPECT_NEAR(s.GetTSolidus(), ts, 1e-9);
  }
}

TEST(SteelComposition, SolidusKeepsTwentyKelvinBelowTheStoredLiquidus) {
  ToSteel s = EmptySteel();
  // All contents 0: TL 1536.6 and TS 1536 lie 0.6 K apart, so TS becomes TL - 20.
  EXPECT_NEAR(s.GetTlikvidus(), 1536.6, 1e-12);
  EXPECT_NEAR(s.GetTSolidus(), 1516.6, 1e-12);

  // The rule compares with the stored liquidus, not with a fresh one.
  ToSteel t = EmptySteel();
  t.Tlikvidus = 1500;  // stale: 36 K away from the computed 1536
  EXPECT_NEAR(t.GetTSolidus(), 1536, 1e-12);
  t.Tlikvidus = 1530;
  EXPECT_NEAR(t.GetTSolidus(), 1510, 1e-12);
}

TEST(SteelComposition, SteelClassThresholds) {
  struct Case {
    double ToSteel::*element;
    double value;
    TQuality expected;
  };
  const Case cases[] = {
      {&ToSteel::Mn, 2.0, TQuality::SpecialSteel},  {&ToSteel::Mn, 1.9999, TQuality::CarbonSteel},
      {&ToSteel::Ni, 0.25, TQuality::SpecialSteel}, {&ToSteel::Si, 1.0, TQuality::SpecialSteel},
      {&ToSteel::Cr, 0.7, TQuality::SpecialSteel},  {&ToSteel::Cr, 0.6999, TQuality::CarbonSteel},
      {&ToSteel::Mo, 0.2, TQuality::SpecialSteel},  {&ToSteel::Co, 5.0, TQuality::CarbonSteel}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ToSteel s = EmptySteel();
    s.*c.element = c.value;
    EXPECT_EQ(s.GetQuality(), c.expected);
    EXPECT_EQ(s.Quality, c.expected);
  }
}

TEST(SteelComposition, CarbonEquivalentFallsBackToCarbonWhenNegative) {
  ToSteel s = EmptySteel();
  s.C = 0.1;
  s.Mn = 0.6;
  s.Cr = 0.5;
  s.Ni = 0.3;
  EXPECT_NEAR(s.GetCekvivalent(), 0.1 + 0.1 + 0.1 + 0.02, 1e-12);
  s.Mn = -3;
  EXPECT_EQ(s.GetCekvivalent(), 0.1);
}

TEST(SteelComposition, RangeCheckWarnsPerElementInOrder) {
  test::MessageRecorder messages;
  ToSteel s;
  LastErrorCode = 77;
  // Default ranges are 0: every element with a positive content is out of range.
  s.Ca = 0;
  s.Co = 0.01;
  s.C_min = 0.04;  // C 0.045 inside [0.04, 0.045]: bounds count as inside
  s.C_max = 0.045;
  s.Si_min = s.Si_max = s.Si;
  s.ControlOfComposition();
  EXPECT_EQ(LastErrorCode, 0);
  EXPECT_TRUE(s.C_ready);
  EXPECT_TRUE(s.Si_ready);
  EXPECT_FALSE(s.Mn_ready);
  EXPECT_FALSE(s.Co_ready);
  EXPECT_TRUE(s.Ca_ready);
  EXPECT_TRUE(s.N_ready);  // 0 after the built-in data

  std::vector<int> codes;
  for (const auto& e : messages.Entries()) {
    EXPECT_EQ(e.kind, "W");
    codes.push_back(e.code);
  }
  // Mn P S Ni Cu Cr Co Al Mo Nb Ti V: Co is checked after Cr.
  EXPECT_EQ(codes, (std::vector<int>{612, 613, 614, 615, 616, 617, 618, 619, 620, 622, 623, 624}));
  EXPECT_EQ(messages.Entries()[6].text, "Composition Co of range");

  // Bringing the content back clears the flag on the next check.
  s.Mn_max = 1;
  s.ControlOfComposition();
  EXPECT_TRUE(s.Mn_ready);
}

TEST(SteelComposition, ZeroAndCopyOfTheStandardComposition) {
  ToSteel s;
  const int table_length = s.TableLength();
  const std::size_t ids_length = s.IDSt.size();
  s.C_min = 0.01;
  s.Co_max = 1;
  s.ZeroToComposition();
  for (const auto& e : ToSteel::Elements()) {
    SCOPED_TRACE(e.symbol);
    EXPECT_EQ(s.*e.actual, 0.0);
    EXPECT_EQ(s.*e.standard, 0.0);
    EXPECT_EQ(s.*e.min, 0.0);
    EXPECT_EQ(s.*e.max, 0.0);
  }
  EXPECT_EQ(s.TableLength(), table_length);
  EXPECT_EQ(s.IDSt.size(), ids_length);
  EXPECT_EQ(s.GetTemperature(100), 0.0);
  EXPECT_EQ(s.GetSign(20), "");
  EXPECT_EQ(s.IDSSign[10], "");
  EXPECT_EQ(s.IDSh[200], 0.0);

  // IDStoSlozeni copies C ... H but leaves Co alone.
  s.C_IDS = 0.3;
  s.H_IDS = 0.0002;
  s.Co_IDS = 0.4;
  s.Co = 0.1;
  s.IDStoSlozeni();
  EXPECT_EQ(s.C, 0.3);
  EXPECT_EQ(s.H, 0.0002);
  EXPECT_EQ(s.Co, 0.1);
}

TEST(SteelFormulas, DensityConductivityCapacity) {
  ToSteel s = StructuralSteel();
  // rhoL(TL) = 6980 + 0.0008 (1600 - 1509.217) - 0.128*0.2 - 0.069*0.3 - 0.0035*1.2
  //          = 6980.0221; f = (1509.217 - 1490) / (1509.217 - 1470.122) = 0.49155
  EXPECT_NEAR(s.Get_Density(1490), 7383.08, 0.01);
  EXPECT_EQ(s.Get_Density(1400), 7800);
  EXPECT_NEAR(s.Get_Density(1600), 6980 - 0.0256 - 0.0207 - 0.0042, 1e-9);
  // Solid formula at 1200: -15.73, below 26, so the cubic of pure iron takes over.
  EXPECT_NEAR(s.Get_Conductivity(1200), 30.2026, 1e-4);
  EXPECT_EQ(s.Get_Conductivity(1550), 26);
  EXPECT_EQ(s.Get_Kapacita(1550), 840);
  EXPECT_NEAR(s.Get_Kapacita(100), 487.955 + 19.2 - 20.6 + 5.2, 1e-9);
  // Capacity below 400 falls back to the carbon-free line: at -400 °C with C 0.4 the solid
  // formula gives 487.955 - 76.8 - 41.2 + 20.8 = 390.755.
  s.C = 0.4;
  EXPECT_NEAR(s.Get_Kapacita(-400), 487.955 - 76.8, 1e-9);
  EXPECT_NEAR(s.Get_Kapacita(-300), 487.955 - 57.6 - 41.2 + 20.8, 1e-9);
}

TEST(SteelFormulas, EnthalpySumsCapacitiesFromOneDegree) {
  ToSteel s = StructuralSteel();
  EXPECT_EQ(s.Get_Entalpie(0.4), 0.0);
  EXPECT_EQ(s.Get_Entalpie(-50), 0.0);
  const double c1 = s.Get_Kapacita(1), c2 = s.Get_Kapacita(2), c3 = s.Get_Kapacita(3);
  EXPECT_DOUBLE_EQ(s.Get_Entalpie(2.5), c1 + c2);                           // 2.5 rounds to 2
  EXPECT_DOUBLE_EQ(s.Get_Entalpie(3.5), c1 + c2 + c3 + s.Get_Kapacita(4));  // 3.5 to 4

  // Across the mushy zone the latent heat is added in proportion, then whole.
  const double tl = s.GetTlikvidus(), ts = s.GetTSolidus(), latent = s.Get_Latentni();
  EXPECT_NEAR(
      latent,
      1000 * (253.38 - 58.06 * 0.2 + 136.93 * 1.2 - 3.78 * 0.24 - 0.08 * 0.04 - 125.77 * 1.44),
      1e-6);
  double sum = 0;
  for (int i = 1; i <= 1490; ++i) sum += s.Get_Kapacita(i);
  EXPECT_NEAR(s.Get_Entalpie(1490), sum + latent * (1490 - ts) / (tl - ts), 1e-6);
  double prev = s.Get_Entalpie(1);
  for (int t = 2; t <= 1600; ++t) {
    const double h = s.Get_Entalpie(t);
    ASSERT_GT(h, prev) << t;
    prev = h;
  }
  // Absurd arguments end in finite time with finite values.
  EXPECT_TRUE(std::isfinite(s.Get_Entalpie(1e300)));
  EXPECT_TRUE(std::isfinite(s.Get_Entalpie(std::numeric_limits<double>::quiet_NaN())));
}

TEST(SteelFormulas, SelectorsFollowTheSource) {
  ToSteel s;
  s.IDSYes = false;
  EXPECT_EQ(s.GetVlHustota(1400), s.Get_Density(1400));
  EXPECT_EQ(s.GetVlCapacity(700), s.Get_Kapacita(700));
  EXPECT_EQ(s.GetVlConductivity(700), s.Get_Conductivity(700));
  EXPECT_EQ(s.GetVlEntalphy(700), s.Get_Entalpie(700));
  s.IDSYes = true;
  EXPECT_EQ(s.GetVlHustota(1400), s.Get_DensityIDS(1400));
  EXPECT_EQ(s.GetVlCapacity(700), s.Get_CapacityIDS(700));
  EXPECT_EQ(s.GetVlConductivity(700), s.Get_ConductivityIDS(700));
  EXPECT_EQ(s.GetVlEntalphy(700), s.Get_EntalphyIDS(700));
  // Every whole degree the solver tabulates gives a finite value from both sources.
  for (bool ids : {true, false}) {
    s.IDSYes = ids;
    for (int t = 1; t <= 1600; t += 7) {
      ASSERT_TRUE(std::isfinite(s.GetVlCapacity(t)));
      ASSERT_TRUE(std::isfinite(s.GetVlConductivity(t)));
      ASSERT_TRUE(std::isfinite(s.GetVlHustota(t)));
      ASSERT_TRUE(std::isfinite(s.GetVlEntalphy(t)));
    }
  }
}

}  // namespace
}  // namespace tavora
