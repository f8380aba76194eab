#include "verify/stefan_solution.h"

#include <cmath>

namespace tavora {

namespace {


/// Heat-flow density at a front, up to the common factor 2/√π · 1/(2√t): k · ΔT · e^(−η²/a²) /
/// (a · denominator) of an erf profile of √diffusivity a.
double FrontFlow(double k, double dT, double eta, double a, double denominator) {
  return k * dT * std::exp(-(eta * eta) / (a * a)) / (a * denominator);
}

}  // namespace

double TStefanProblem::SolidDiffusivity() const {
  return Conductivity / (Density * HeatCapacity);
}

double TStefanProblem::MushyDiffusivity() const {
  return Conductivity / (Density * (HeatCapacity + LatentHeat / (Liquidus - Solidus)));
}

TStefanSolution::TStefanSolution(const TStefanProblem& p) : p_(p) {
  if (!(p.Face < p.Solidus && p.Solidus < p.Liquidus && p.Liquidus < p.Initial))
    throw std::invalid_argument(
        "the temperatures must rise from the face through the solidus and the liquidus to the melt");
  if (!(p.Conductivity > 0 && p.Density > 0 && p.HeatCapacity > 0 && p.LatentHeat >= 0))
    throw std::invalid_argument("the properties must be positive");
  as_ = std::sqrt(p.SolidDiffusivity());
  am_ = std::sqrt(p.MushyDiffusivity());
  // A liquidus front at 4 √(α t) would need a melt thousands of kelvin above its liquidus;
  // beyond it the profiles' exponentials would only underflow.
  nu_ = BracketedRoot([this](double nu) { return LiquidusMismatch(nu); }, 1e-9 * as_, 4 * as_);
  mu_ = MuFor(nu_);
}

// erf(ν/a) − erf(μ/a) written with erfc, which keeps its digits where both erf are close to 1.
double TStefanSolution::MushySpan(double mu, double nu) const {
  return std::erfc(mu / am_) - std::erfc(nu / am_);
}

double TStefanSolution::SolidusMismatch(double mu, double nu) const {
  const double solid = FrontFlow(p_.Conductivity, p_.Solidus - p_.Face, mu, as_, std::erf(mu / as_));
  const double mushy = FrontFlow(p_.Conductivity, p_.Liquidus - p_.Solidus, mu, am_,
                                 MushySpan(mu, nu));
  return solid - mushy;
}

double TStefanSolution::MuFor(double nu) const {
  // The solid's flow grows without bound as μ → 0, the mushy zone's as μ → ν.
  return BracketedRoot([&](double mu) { return SolidusMismatch(mu, nu); }, nu * 1e-12,
                       nu * (1 - 1e-12));
}

double TStefanSolution::LiquidusMismatch(double nu) const {
  const double mu = MuFor(nu);
  const double mushy = FrontFlow(p_.Conductivity, p_.Liquidus - p_.Solidus, nu, am_,
                                 MushySpan(mu, nu));
  const double liquid =
      FrontFlow(p_.Conductivity, p_.Initial - p_.Liquidus, nu, as_, std::erfc(nu / as_));
  return mushy - liquid;
}

double TStefanSolution::SolidusFront(double t) const { return 2 * mu_ * std::sqrt(t); }
double TStefanSolution::LiquidusFront(double t) const { return 2 * nu_ * std::sqrt(t); }

double TStefanSolution::Temperature(double x, double t) const {
  const double eta = x / (2 * std::sqrt(t));
  if (eta <= mu_)
    return p_.Face + (p_.Solidus - p_.Face) * std::erf(eta / as_) / std::erf(mu_ / as_);
  if (eta <= nu_) {
    return p_.Solidus + (p_.Liquidus - p_.Solidus) * (std::erfc(mu_ / am_) - std::erfc(eta / am_)) /
                            MushySpan(mu_, nu_);
  }
  return p_.Initial - (p_.Initial - p_.Liquidus) * std::erfc(eta / as_) / std::erfc(nu_ / as_);
}

}  // namespace tavora
