// Weighted least-squares polynomial fit by polynomials orthogonal on the point set (Forsythe's
// three-term recurrence), with the result in power form.
#pragma once

#include <span>
#include <stdexcept>

namespace tavora {

/// A fit that cannot be computed: a division by zero (too few points for the degree searched,
/// weights that sum to zero, points that do not span the degree) or arrays too short.
class FitError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Highest degree the fit searches.
inline constexpr int kFitMaxDegree = 10;

/// Fits a polynomial of degree up to M (at most 10) to the N points (X[i], Y[i]) with weights
/// W[i]. The degree rises while it reduces the variance by more than 1e-9. Coef (11 values,
/// index = power) receives the coefficients, zero above Degree; Variance the weighted variance
/// of the fit, StdError its standard error. Throws FitError; a degree up to M needs at least
/// M + 2 points.
void FitPolynomial(std::span<const double> X, std::span<const double> Y, int N, int M,
                   std::span<const double> W, std::span<double> Coef, int& Degree,
                   double& Variance, double& StdError);

}  // namespace tavora
