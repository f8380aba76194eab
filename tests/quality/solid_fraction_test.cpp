// The solid fraction from the enthalpy and the window it places, on a field worked out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "quality/solid_fraction.h"
#include "quality_fixture.h"

namespace tavora {
namespace {

TEST(SolidFraction, LatentHeatGoneNotTemperature) {
  // H rising linearly: the fraction is linear in the temperature.
  const TSolidFraction linear([](double T) { return T; }, 1400, 1500);
  EXPECT_DOUBLE_EQ(linear.At(1550), 0);
  EXPECT_DOUBLE_EQ(linear.At(1500), 0);
  EXPECT_NEAR(linear.At(1450), 0.5, 1e-12);
  EXPECT_NEAR(linear.At(1430), 0.7, 1e-12);
  EXPECT_DOUBLE_EQ(linear.At(1400), 1);
  // H = (T − 1400)²: three quarters of the latent heat goes in the upper half of the range, so
  // at 1450 °C the fraction is (10000 − 2500) / 10000 = 0.75.
  const TSolidFraction curved([](double T) { return (T - 1400) * (T - 1400); }, 1400, 1500);
  EXPECT_NEAR(curved.At(1450), 0.75, 1e-3);
  // A table that does not rise through the range falls back to the temperature.
  const TSolidFraction flat([](double) { return 5.0; }, 1400, 1500);
  EXPECT_NEAR(flat.At(1475), 0.25, 1e-12);
}

// Slice k at 1500 − 10·k °C: the fraction is k / 10 and slice k lies at 100·k + 100 mm, so the
// fraction f is reached at 1000·f + 100 mm.
TEST(SolidFraction, WindowFromKnownProfile) {
  test::SmallField small;
  for (int k = 0; k < small.nz; ++k) small.Slice(k, 1500 - 10.0 * k);
  // The surface nodes colder: the section's mean rises before the centre line's.
  for (int k = 0; k < small.nz; ++k) small.At(1, 0, k) = 1300;
  const TSolidFraction fs([](double T) { return T; }, 1400, 1500);
  const TFractionProfile p = FractionProfile(small.Snapshot(), fs, small.level);
  ASSERT_EQ(p.Centre.size(), 11u);
  EXPECT_NEAR(p.Centre[4], 0.4, 1e-12);
  EXPECT_NEAR(p.Section[4], (5 * 0.4 + 1) / 6, 1e-12);
  EXPECT_DOUBLE_EQ(p.Position[4], 500);

  const TWindow w = FindWindow(p, 0.3, 0.9);
  EXPECT_NEAR(w.Start, 400, 1e-9);
  EXPECT_NEAR(w.End, 1000, 1e-9);
  const TWindow between = FindWindow(p, 0.35, 0.95);  // between slices: placed linearly
  EXPECT_NEAR(between.Start, 450, 1e-9);
  EXPECT_NEAR(between.End, 1050, 1e-9);
  EXPECT_TRUE(std::isnan(FindWindow(p, 0.3, 1.01).End)) << "never reached";
}

TEST(SolidFraction, EvenLayersTakeTheMeanOfTheMiddleTwo) {
  TFieldSnapshot f;
  f.nw = 1, f.nh = 4, f.nz = 1, f.dz = 100;
  f.Temperature = std::make_shared<const std::vector<double>>(
      std::vector<double>{1300, 1480, 1440, 1300});  // j 1 and 2 hold 0.2 and 0.6
  const TSolidFraction fs([](double T) { return T; }, 1400, 1500);
  EXPECT_NEAR(FractionProfile(f, fs, 0).Centre[0], 0.4, 1e-12);
}

}  // namespace
}  // namespace tavora
