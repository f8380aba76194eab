// The closed-form reference itself, and the solver against it.
#include <gtest/gtest.h>

#include <cmath>

#include "verify/stefan_check.h"
#include "verify/stefan_solution.h"

namespace tavora {
namespace {

TEST(StefanSolution, WithoutLatentHeatIsTheErfProfileOfOneMaterial) {
  TStefanProblem p;
  p.LatentHeat = 0;
  const TStefanSolution s(p);
  const double a = p.SolidDiffusivity(), t = 200;
  for (double x : {0.001, 0.01, 0.03, 0.08}) {
    const double erf_profile = p.Face + (p.Initial - p.Face) * std::erf(x / (2 * std::sqrt(a * t)));
    EXPECT_NEAR(s.Temperature(x, t), erf_profile, 1e-6) << x;
  }
  // The solidus lies where the erf profile reaches it.
  EXPECT_NEAR(s.Temperature(s.SolidusFront(t), t), p.Solidus, 1e-6);
  EXPECT_NEAR(s.Temperature(s.LiquidusFront(t), t), p.Liquidus, 1e-6);
}

// The three profiles solve the heat equation of their region and hand the same heat flow on at
// both fronts; the solid, mushy and liquid regions have heat capacities c, c + L/(TL − TS), c.
TEST(StefanSolution, SolvesTheHeatEquationAndBalancesBothFronts) {
  const TStefanProblem p;
  const TStefanSolution s(p);
  const double t = 300, h = 1e-5, dt = 1e-2;
  const double S = s.SolidusFront(t), L = s.LiquidusFront(t);
  ASSERT_GT(S, 0);
  ASSERT_GT(L, S);
  EXPECT_NEAR(s.Temperature(S, t), p.Solidus, 1e-6);
  EXPECT_NEAR(s.Temperature(L, t), p.Liquidus, 1e-6);
  auto residual = [&](double x, double capacity) {
    const double Tt = (s.Temperature(x, t + dt) - s.Temperature(x, t - dt)) / (2 * dt);
    const double Txx = (s.Temperature(x + h, t) - 2 * s.Temperature(x, t) + s.Temperature(x - h, t)) / (h * h);
    return p.Density * capacity * Tt - p.Conductivity * Txx;
  };
  const double mushy = p.HeatCapacity + p.LatentHeat / (p.Liquidus - p.Solidus);
  const double scale = p.Density * p.HeatCapacity * (p.Initial - p.Face) / t;
  EXPECT_NEAR(residual(S / 2, p.HeatCapacity) / scale, 0, 1e-3);
  EXPECT_NEAR(residual((S + L) / 2, mushy) / scale, 0, 1e-3);
  EXPECT_NEAR(residual(1.5 * L, p.HeatCapacity) / scale, 0, 1e-3);
  for (double front : {S, L}) {
    const double below = (s.Temperature(front, t) - s.Temperature(front - h, t)) / h;
    const double above = (s.Temperature(front + h, t) - s.Temperature(front, t)) / h;
    EXPECT_NEAR(below / above, 1.0, 2e-3) << front;
  }
}

TEST(StefanSolution, RefusesTemperaturesOutOfOrder) {
  TStefanProblem p;
  p.Initial = p.Liquidus;
  EXPECT_THROW(TStefanSolution{p}, std::invalid_argument);
  p = {};
  p.Face = p.Solidus + 1;
  EXPECT_THROW(TStefanSolution{p}, std::invalid_argument);
}

TEST(FrontDepth, InterpolatesBetweenNodes) {
  EXPECT_DOUBLE_EQ(FrontDepth({100, 1000, 1500}, 2.0, 1250), 3.0);
  EXPECT_DOUBLE_EQ(FrontDepth({1500, 1500}, 2.0, 1450), 0.0);
  EXPECT_TRUE(std::isnan(FrontDepth({100, 200}, 2.0, 1450)));
}

/// A coarse case that runs in a fraction of a second.
TStefanCase Coarse() {
  TStefanCase c;
  c.Spacing = 0.002;
  c.Depth = 0.3;
  c.FaceCoefficient = 5e5;
  c.Times = {60, 240};
  return c;
}

TEST(StefanCheck, TheSolverMeetsTheClosedForm) {
  const TStefanOutcome o = RunStefanCheck(Coarse());
  ASSERT_EQ(o.Rows.size(), 6u);
  for (const auto& row : o.Rows) EXPECT_TRUE(row.Pass()) << row.Check << ": " << row.Computed << " vs " << row.Reference;
  EXPECT_EQ(o.Profiles.size(), 2u);
}

// A solver with the wrong material must fail the check: the tolerances are tight enough.
TEST(StefanCheck, AWrongSolverFails) {
  struct Broken {
    double latent, conductivity;
  };
  for (const Broken b : {Broken{0.5, 1}, Broken{1, 2}, Broken{0.9, 1}}) {
    SCOPED_TRACE(testing::Message() << "latent x" << b.latent << ", conductivity x" << b.conductivity);
    TStefanCase c = Coarse();
    c.SolverLatentFactor = b.latent;
    c.SolverConductivityFactor = b.conductivity;
    EXPECT_FALSE(AllPass(RunStefanCheck(c).Rows));
  }
}

TEST(StefanCheck, RefusesADepthThatIsNotSemiInfinite) {
  TStefanCase c = Coarse();
  c.Depth = 0.05;
  EXPECT_THROW(RunStefanCheck(c), std::runtime_error);
}

}  // namespace
}  // namespace tavora
