#include "results/front_location.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "results/temperature_file.h"
#include "test_support.h"

namespace tavora {
namespace {

TEST(FrontDepth, BetweenTheNodesTheDepthSquaredGrowsWithTheDistance) {
  // The front passes the nodes at 0, 5, 10 mm at 0, 100 and 400 mm from the meniscus.
  const std::vector<double> passes = {0, 100, 400};
  struct Case {
    double b, depth;
  } cases[] = {
      {-1, 0},                          // before the surface node
      {0, 0},      {100, 5},            // at the nodes
      {250, std::sqrt(25 + 0.5 * 75)},  // halfway between 5 and 10 mm
      {400, 8},                         // at the last node: the cap of this line
      {1e6, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.b);
    EXPECT_NEAR(DepthAt(passes, 5, c.b, 8), c.depth, 1e-12);
  }
  EXPECT_EQ(DepthAt({}, 5, 100, 8), 0);
}

TEST(FrontDepth, AShellGrowingWithTheRootOfTheDistanceIsFollowedOnAnyMesh) {
  // s = K·√z passes a node at depth n·h at z = (n·h / K)²; between the nodes the depth read
  // back is that of the shell itself, whatever the spacing: no steps of whole cells.
  const double K = 2.5;  // mm / √mm
  for (double h : {3.66, 7.32, 14.64}) {
    std::vector<double> passes;
    for (int n = 0; n * h <= 100; ++n) passes.push_back(std::pow(n * h / K, 2));
    for (double z : {37.0, 210.0, 800.0, 1200.0}) {  // up to 87 mm, inside every line
      SCOPED_TRACE(testing::Message() << "h " << h << " z " << z);
      EXPECT_NEAR(DepthAt(passes, h, z, 100), K * std::sqrt(z), 1e-9);
    }
  }
}

TEST(FrontDepth, LineCrossingInterpolatesAndNeverPrecedesTheSliceBefore) {
  const double line[] = {1600, 1550, 1500, 1450, 1400};
  EXPECT_NEAR(LineCrossing(line, 5, 10, 1475, -1), 25, 1e-12);
  EXPECT_NEAR(LineCrossing(line, 5, 10, 1500, -1), 20, 1e-12);  // reached at slice 2
  EXPECT_EQ(LineCrossing(line, 5, 10, 1300, -1), -1);            // never below
  const double cold_above[] = {1000, 1400, 1300};  // slice 0 holds no strand yet
  EXPECT_NEAR(LineCrossing(cold_above, 3, 10, 1350, -1), 15, 1e-12);
}

TEST(LiquidCore, ClosesWhereTheCoreHalfWidthReachesZeroForAnyCellSize) {
  // The core narrows by 1 mm per 500 mm of strand and closes at 5000 mm. A node falls below the
  // liquidus when the front enters its cell: the centre node (cell ±h/2) at half-width h/2, its
  // neighbours (cells from h/2 to 3h/2) at 3h/2.
  for (double h : {3.66, 7.32, 14.64}) {
    SCOPED_TRACE(h);
    const double centre = 5000 - 500 * h / 2;
    const double neighbour = 5000 - 500 * 3 * h / 2;
    EXPECT_NEAR(LiquidCoreEnd(centre, neighbour, neighbour), 5000, 1e-9);
    // Neighbours a little apart (one face cooled harder): their mean counts.
    EXPECT_NEAR(LiquidCoreEnd(centre, neighbour - 40, neighbour + 40), 5000, 1e-9);
  }
}

TEST(LiquidCore, WithoutNarrowingTowardsTheCentreTheCentresCrossingStands) {
  EXPECT_EQ(LiquidCoreEnd(1000, 1000, 1000), 1000);
  EXPECT_EQ(LiquidCoreEnd(1000, 1200, 1100), 1000);
}

// The shell warning on a strand whose shell at the mould exit follows a field of our choosing.
class ShellWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    TFieldSetup s;
    s.nw = 3, s.nh = 11, s.nz = 101;
    s.dw = s.dh = s.dz = 10;
    s.Width = 40, s.Height = 100, s.Length = 1000;
    s.CasterLength = 1100;
    s.MouldLevel = 100, s.MoldHeight = 400;
    field.VytvorPole(s);
    in.TL = 1500, in.TS = 1400;
    in.CasterLength = 1100, in.Width = 40, in.Height = 100, in.CastSpeed = 1;
    in.MouldLevel = 100;
    in.MouldExit = 300;  // slice 30
    in.ShellCritical = 3;
  }
  /// T = 1600 − z·rate + 10·depth: the solidus is crossed at depth (z·rate − 200) / 10.
  void Fill(double rate) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 11; ++j)
        for (int k = 0; k < 101; ++k)
          field.Temperature3D(i, j, k) = 1600 - k * 10 * rate + 10 * std::min(j, 10 - j) * 10;
  }
  void Analyse() {
    field.NajdiIzoCary(in);
    field.WatchShell(in);
  }
  test::MessageRecorder messages;
  TTemperatureFile field;
  TFieldInputs in;
};

TEST_F(ShellWatch, WarnsOnceWhenTheShellThinsAndSaysWhenItIsBack) {
  Fill(1.0);  // at 300 mm the shell is 10 mm
  Analyse();
  EXPECT_FALSE(messages.Has(477));
  // The surface reaches the solidus at 294 mm and the layer 10 mm deep at 441 mm: at 300 mm the
  // shell is √(0.04 · 10²) = 2 mm.
  Fill(0.68);
  Analyse();
  Analyse();
  EXPECT_TRUE(messages.Has(477, "W"));
  EXPECT_EQ(messages.Count(477), 1);
  Fill(1.0);
  Analyse();
  EXPECT_TRUE(messages.Has(478, "M"));
  EXPECT_EQ(messages.Count(478), 1);
}

TEST_F(ShellWatch, SteelStillArrivingAtTheExitIsNotJudged) {
  Fill(0.1);  // the surface at the exit is still above the solidus: no shell there yet
  Analyse();
  EXPECT_FALSE(messages.Has(477));
}

TEST_F(ShellWatch, NotBeforeTheSteelOfTheStartHasLeftTheMould) {
  Fill(0.68);       // 2 mm at the exit
  in.RunTime = 10;  // the exit is 300 mm down: 18 s at 1 m/min
  Analyse();
  EXPECT_FALSE(messages.Has(477));
  in.RunTime = 20;
  Analyse();
  EXPECT_TRUE(messages.Has(477, "W"));
}

}  // namespace
}  // namespace tavora
