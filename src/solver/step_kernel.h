// Per-node arithmetic of the explicit enthalpy step: property lookups, the enthalpy inversion,
// and the heat-transfer coefficient of a cooled face. Small inline functions without allocation,
// logging, exceptions or virtual calls, shared by the fast sweep and by the plain reference sweep
// of the tests, so that both round identically.
#pragma once

#include <cmath>

// The sweep is compiled once per vector unit (separate translation units with their own target
// options). Each compiles these inline functions for its own unit, so each keeps its copies in a
// namespace of its own: the linker can then never hand a plain caller a copy built for a wider
// unit than the machine has.
#ifndef TAVORA_KERNEL_ISA
#define TAVORA_KERNEL_ISA plain
#endif

namespace tavora::kernel {
inline namespace TAVORA_KERNEL_ISA {

/// Rows of the property tables: whole degrees 0 … 1601 °C.
inline constexpr int kTableRows = 1602;
/// Highest temperature handed to a lookup, °C (row 1601 is a copy of row 1600).
inline constexpr double kTableTop = 1600.0;

/// One property set of the solver's tables, as flat columns of kTableRows values.
struct TTables {
  const double* K = nullptr;   ///< conductivity per whole degree, W/(m·K)
  const double* dK = nullptr;  ///< K[i + 1] − K[i] per row (row 1601: 0)
  const double* EP = nullptr;  ///< volumetric enthalpy per whole degree, J/m³
  double Tminimal = 600.0;     ///< result for a node without enthalpy, °C
};

/// A temperature kept inside the tables (0 … 1600 °C); a NaN becomes 0 so no index escapes.
inline double TableTemperature(double T) {
  double c = T >= 0.0 ? T : 0.0;
  return c <= kTableTop ? c : kTableTop;
}

/// Conductivity at T by linear interpolation between whole degrees.
inline double Conductivity(const TTables& t, double T) {
  const double c = TableTemperature(T);
  const int i = static_cast<int>(c);
  const double f = c - i;
  return t.K[i] + f * t.dK[i];
}

/// Temperature of volumetric enthalpy E by a row search that starts at the temperature Guess.
/// Beyond the ends of the table the end temperatures are returned: 1600 °C above the top row,
/// interpolation towards 0 °C (row 0, enthalpy 0) below row 1.
inline double TemperatureFromEnthalpy(const TTables& t, double Guess, double E) {
  if (!(E > 0.0)) return t.Tminimal;
  double g = Guess >= 0.0 ? Guess : 0.0;
  g = g <= kTableTop + 1.0 ? g : kTableTop + 1.0;
  const int i = static_cast<int>(std::nearbyint(g));
  const double* EP = t.EP;
  if (E <= EP[i]) {
    for (int j = i; j >= 0; --j) {
      if (EP[j] < E) {
        const double den = EP[j + 1] - EP[j];
        return den == 0.0 ? static_cast<double>(j) : j + (E - EP[j]) / den;
      }
    }
    return 0.0;
  }
  for (int j = i + 1; j < kTableRows; ++j) {
    if (E <= EP[j]) {
      const double den = EP[j] - EP[j - 1];
      return den == 0.0 ? static_cast<double>(j) : j + (E - EP[j]) / den;
    }
  }
  return kTableTop;
}

/// The common case of the inversion: the search from the previous temperature ends one row
/// down or one row up. Writes the result and returns true then; false sends the node to the
/// full search. Written with selects only, so that a loop over a row vectorises; the result
/// equals TemperatureFromEnthalpy bit for bit whenever it returns true.
inline bool TemperatureFromEnthalpyNear(const double* EP, double Guess, double E, double& T) {
  const double r = std::nearbyint(Guess);
  const bool inside = (r >= 1.0) & (r <= kTableTop) & (E > 0.0);
  const int i = inside ? static_cast<int>(r) : 1;
  const double lo = EP[i - 1];
  const double mid = EP[i];
  const double hi = EP[i + 1];
  const bool down = (E <= mid) & (lo < E);
  const bool up = (E > mid) & (E <= hi);
  const double base = down ? r - 1.0 : r + 1.0;
  const double num = down ? E - lo : E - hi;
  const double den = down ? mid - lo : hi - mid;
  T = base + num / den;
  return inside & (down | up);
}

/// Emissivity of the strand surface at T (°C).
inline double Emissivity(double T) {
  return 0.78828571429 + 0.0003375 * T - 0.0000004017857143 * T * T;
}

/// Radiation as a heat-transfer coefficient, W/(m²·K), of a surface at T towards Tm.
inline double RadiationCoefficient(double Tm, double T) {
  if (!(T > Tm)) return 0.0;
  const double a = (T + 273.15) / 100.0;
  const double b = (Tm + 273.15) / 100.0;
  const double a2 = a * a;
  const double b2 = b * b;
  return 5.67 * Emissivity(T) * (a2 * a2 - b2 * b2) / (T - Tm);
}

/// Exponent of the temperature difference in natural convection.
inline constexpr double kConvectionExponent = 0.333;

/// Natural convection, W/(m²·K), of a surface at T towards Tm.
inline double ConvectionCoefficient(double Tm, double T) {
  if (!(T > Tm)) return 0.0;
  return 0.84 * std::pow(T - Tm, kConvectionExponent);
}

/// A face temperature this close to its surroundings (K) divides an imposed flux by this
/// difference instead, so that the coefficient stays finite.
inline constexpr double kFluxMinDifference = 1.0;

/// Effective coefficient W, W/(m²·K), of a cooled face point: an imposed flux q > 0 as a
/// coefficient (at least the radiation), otherwise radiation plus the larger of α and natural
/// convection.
inline double FaceCoefficient(double Tm, double T, double q, double alpha) {
  if (q > 0.0) {
    double d = std::fabs(Tm - T);
    if (!(d >= kFluxMinDifference)) d = kFluxMinDifference;
    const double a = q / d;
    const double r = RadiationCoefficient(Tm, T);
    return a > r ? a : r;
  }
  const double r = RadiationCoefficient(Tm, T);
  // Natural convection stays below 0.84 · 2000^0.333 < 10.6 W/(m²·K) for any difference up to
  // 2000 K, so a larger α wins the comparison without the power being evaluated.
  if (alpha >= 10.6 && T - Tm <= 2000.0) return r + alpha;
  const double c = ConvectionCoefficient(Tm, T);
  return r + (alpha > c ? alpha : c);
}

/// Heat flow, W, into a face node through a face whose coefficient array value is `area`.
inline double FaceFlow(double area, double Tm, double T, double q, double alpha) {
  return area * FaceCoefficient(Tm, T, q, alpha) * (Tm - T);
}

/// Heat flow, W, through an interior face of coefficient v between a node at T and its
/// neighbour at Tn, positive into the node.
inline double ConductionFlow(const TTables& t, double v, double T, double Tn) {
  return v * Conductivity(t, (T + Tn) / 2.0) * (Tn - T);
}

}  // namespace TAVORA_KERNEL_ISA
}  // namespace tavora::kernel
