// The closed-form solidification of a semi-infinite melt whose face is held at a fixed
// temperature, with the latent heat released uniformly between the solidus and the liquidus: a
// solid, a mushy and a liquid region, each of constant properties, with erf/erfc profiles in the
// similarity variable x / (2 √t) and fronts at 2 μ √t (solidus) and 2 ν √t (liquidus).
#pragma once

#include <stdexcept>

namespace tavora {

/// The material and the temperatures of the problem. The mushy region's heat capacity is the
/// solid's plus the latent heat spread over the freezing range (the enthalpy is linear in T there).
struct TStefanProblem {
  double Conductivity = 30;  ///< W/(m·K), the same in every region
  double Density = 7400;     ///< kg/m³
  double HeatCapacity = 700; ///< J/(kg·K), solid and liquid
  double LatentHeat = 260e3; ///< J/kg
  double Solidus = 1450;     ///< °C
  double Liquidus = 1500;    ///< °C
  double Initial = 1530;     ///< the melt at the start, °C (above the liquidus)
  double Face = 100;         ///< the cooled face, °C (below the solidus)

  double SolidDiffusivity() const;  ///< m²/s
  double MushyDiffusivity() const;  ///< m²/s
};

class TStefanSolution {
 public:
  /// Solves the two front conditions; throws std::invalid_argument for a problem without
  /// a solution of this form (face not below the solidus, melt not above the liquidus, ...).
  explicit TStefanSolution(const TStefanProblem& p);

  /// Solidus and liquidus front depths at time t (s), m.
  double SolidusFront(double t) const;
  double LiquidusFront(double t) const;
  /// Temperature at depth x (m) and time t > 0 (s), °C.
  double Temperature(double x, double t) const;
  /// The similarity constants of the fronts, m/√s (front = 2 · constant · √t).
  double Mu() const { return mu_; }
  double Nu() const { return nu_; }

 private:
  double MushySpan(double mu, double nu) const;
  /// Mismatch of the heat flows at the solidus front for fronts μ < ν.
  double SolidusMismatch(double mu, double nu) const;
  /// μ that balances the solidus front for a given ν.
  double MuFor(double nu) const;
  /// Mismatch of the heat flows at the liquidus front, μ balanced.
  double LiquidusMismatch(double nu) const;

  TStefanProblem p_;
  double as_ = 0, am_ = 0;  ///< √diffusivity of the solid (and liquid) and of the mushy zone
  double mu_ = 0, nu_ = 0;
};

/// A root of f on [a, b] where f(a) and f(b) differ in sign, by bisection until the bracket
/// cannot shrink any more. Throws std::invalid_argument when the ends do not bracket a root.
template <class F>
double BracketedRoot(F f, double a, double b) {
  double fa = f(a);
  const double fb = f(b);
  if (fa == 0) return a;
  if (fb == 0) return b;
  if ((fa < 0) == (fb < 0)) throw std::invalid_argument("the interval does not bracket a root");
  for (int i = 0; i < 200; ++i) {
    const double m = a + (b - a) / 2;
    if (m <= a || m >= b) break;
    const double fm = f(m);
    if (fm == 0) return m;
    if ((fm < 0) == (fa < 0)) {
      a = m;
      fa = fm;
    } else {
      b = m;
    }
  }
  return a + (b - a) / 2;
}

}  // namespace tavora
