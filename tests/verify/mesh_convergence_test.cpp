#include <gtest/gtest.h>

#include <cmath>

#include "verify/mesh_convergence.h"

namespace tavora {
namespace {

TEST(Extrapolate, RecoversOrderAndLimitOfAPowerLaw) {
  // f = 10 + 4 h² on h = 4, 2, 1: 74, 26, 14; and f = 10 − 3 h on the same meshes.
  const TRichardson second = Extrapolate(74, 26, 14);
  EXPECT_TRUE(second.Monotone);
  EXPECT_NEAR(second.Order, 2, 1e-12);
  EXPECT_NEAR(second.Extrapolated, 10, 1e-12);
  const TRichardson first = Extrapolate(-2, 4, 7);
  EXPECT_NEAR(first.Order, 1, 1e-12);
  EXPECT_NEAR(first.Extrapolated, 10, 1e-12);
}

TEST(Extrapolate, FallsBackToTheFinestValue) {
  struct Case {
    double f1, f2, f3;
    bool monotone;
  } cases[] = {
      {1, 3, 2, false},  // the differences change sign
      {1, 2, 4, false},  // they grow
      {5, 4, 4, true},   // converged on the medium mesh
  };
  for (const Case& c : cases) {
    const TRichardson r = Extrapolate(c.f1, c.f2, c.f3);
    EXPECT_EQ(r.Monotone, c.monotone) << c.f1 << " " << c.f2 << " " << c.f3;
    EXPECT_EQ(r.Extrapolated, c.f3);
  }
}

TEST(ConvergenceFigure, JudgesTheDefaultMeshAgainstTheTarget) {
  TConvergenceFigure f;
  f.Name = "shell";
  // The default is the middle mesh. Second order towards 21.0 mm in both cases.
  f.F1 = 37.8, f.F2 = 25.2, f.F3 = 22.05;
  f.Relative = 0.05, f.Floor = 0.5;
  f.Fit = Extrapolate(f.F1, f.F2, f.F3);
  EXPECT_FALSE(f.Row().Pass());  // the default 20 % thick
  f.F1 = 23.4, f.F2 = 21.6, f.F3 = 21.15;
  f.Fit = Extrapolate(f.F1, f.F2, f.F3);
  EXPECT_TRUE(f.Row().Pass());  // 2.9 %
}

}  // namespace
}  // namespace tavora
