// The independent slice reference: its face rule, and its march against the closed form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "verify/slice_model.h"
#include "verify/stefan_solution.h"

namespace tavora {
namespace {

// Radiation 5.67 · ε(1000) · (12.7315⁴ − 3.0315⁴) / 970 ≈ 110.83 with ε(1000) = 0.724, natural
// convection 0.84 · 970^0.333 ≈ 8.296 W/(m²·K), both towards 30 °C from 1000 °C.
TEST(SliceFaceCoefficient, FollowsTheFaceRule) {
  struct Case {
    double Tm, T, q, alpha, expected, tolerance;
  } cases[] = {
      {30, 1000, 0, 50, 160.83, 0.01},            // radiation + α (α beats convection)
      {30, 1000, 0, 0, 110.83 + 8.296, 0.01},     // radiation + convection
      {30, 1000, 5e5, 0, 5e5 / 970, 1e-6},        // the flux as a coefficient beats radiation
      {30, 1000, 1e4, 0, 110.83, 0.01},           // radiation beats a small flux
      {1e4, 1000, 0, 0, 0, 0},                    // hotter surroundings: nothing
      {20, 20.5, 100, 0, 100, 1e-9},              // the flux over at least 1 K
  };
  for (const Case& c : cases)
    EXPECT_NEAR(SliceFaceCoefficient(c.Tm, c.T, c.q, c.alpha), c.expected, c.tolerance)
        << c.Tm << " " << c.T << " " << c.q << " " << c.alpha;
}

TEST(ColumnShell, MeasuresFromTheFaceNode) {
  EXPECT_DOUBLE_EQ(ColumnShell({1000, 1400, 1500, 1500}, 1.0, 1450), 1.5);
  EXPECT_DOUBLE_EQ(ColumnShell({1460, 1500}, 1.0, 1450), 0.0);
  EXPECT_DOUBLE_EQ(ColumnShell({1000, 1000, 1000}, 2.0, 1450), 2.0);  // solid through
}

/// One face of the section for every position: a coefficient and surroundings temperature.
TFaceMaps Uniform(double alpha, double surroundings, int across) {
  TFaceMaps m;
  m.Rows = 2;
  m.Across = across;
  m.Position = {0, 1e6};
  m.Alpha.assign(2 * across, alpha);
  m.Flux.assign(2 * across, 0);
  m.Surroundings = {surroundings, surroundings};
  return m;
}

// The section as a melt cooled from one face (the narrow side and the other broad face
// adiabatic, two nodes across the width): the solidus front must follow the closed form.
TEST(RunSlice, ASectionCooledFromOneFaceFollowsTheClosedForm) {
  const TStefanProblem p;
  const TStefanSolution exact(p);
  TSliceSetup s;
  s.HalfWidth = 0.002;
  s.WidthSpacing = 0.002;
  s.Thickness = 0.3;
  s.Spacing = 0.002;
  s.Speed = 1;
  s.TCast = p.Initial;
  s.Solidus = p.Solidus;
  s.Liquidus = p.Liquidus;
  for (int T = 0; T <= 1601; ++T) {
    const double f = std::clamp((T - p.Solidus) / (p.Liquidus - p.Solidus), 0.0, 1.0);
    s.Enthalpy.push_back(p.Density * (p.HeatCapacity * T + p.LatentHeat * f));
    s.Conductivity.push_back(p.Conductivity);
  }
  s.Faces = {Uniform(5e5, p.Face, 2), Uniform(0, 1e4, 2), Uniform(0, 1e4, 2)};
  const double times[] = {60, 240};
  for (double t : times) s.Stations.push_back(t / 60.0);
  s.Length = 4.0;
  const TSliceResult r = RunSlice(s);
  ASSERT_EQ(r.Stations.size(), 2u);
  // The shell ends where half the latent heat is gone: with the latent heat released evenly
  // over the freezing range, at the isotherm midway between the solidus and the liquidus.
  const double mid = (p.Solidus + p.Liquidus) / 2;
  for (int i = 0; i < 2; ++i) {
    const double t = times[i];
    const double front = 1000 * BracketedRoot([&](double x) { return exact.Temperature(x, t) - mid; },
                                              exact.SolidusFront(t), exact.LiquidusFront(t));
    EXPECT_NEAR(r.Stations[i].ShellSR, front, std::max(0.02 * front, 0.5)) << t;
  }
  EXPECT_TRUE(std::isnan(r.Metallurgical));  // still liquid deep inside
}

TEST(RunSlice, RefusesASectionWithoutSpeedOrFaces) {
  TSliceSetup s;
  s.Enthalpy = s.Conductivity = std::vector<double>(1602, 1.0);
  s.Speed = 0;
  EXPECT_THROW(RunSlice(s), std::runtime_error);
  s.Speed = 1;
  EXPECT_THROW(RunSlice(s), std::runtime_error);  // no faces
}

}  // namespace
}  // namespace tavora
