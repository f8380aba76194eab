/*
 * Fits a weighted least-squares polynomial by building polynomials orthogonal on the points with a
 * three-term recurrence, keeping both their power-form coefficients and their values at the
 * points. Each degree's fit is the previous degree's fit plus the projection of Y onto the new
 * orthogonal polynomial, so the fits accumulate row by row in a table. The variance of each row
 * decides when raising the degree stops, and the chosen row is copied into Coef.
 */
#include "solver/fit_polynomial.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace tavora {

namespace {

constexpr int kTerms = kFitMaxDegree + 1;
using Poly = std::array<double, kTerms>;  // power form, index = power

// Evaluates from the highest power down; powers above the polynomial's degree are zero and add
// nothing.
double Horner(const Poly& p, double x) {
  double v = 0.0;
  for (int j = kTerms - 1; j >= 0; --j) v = v * x + p[j];
  return v;
}

double Divide(double a, double b, const char* what) {
  if (b == 0.0) throw FitError(std::string("Polynomial fit: division by zero in ") + what);
  return a / b;
}

}  // namespace

void FitPolynomial(std::span<const double> X, std::span<const double> Y, int N, int M,
                   std::span<const double> W, std::span<double> Coef, int& Degree,
                   double& Variance, double& StdError) {
  if (N < 0 || X.size() < static_cast<std::size_t>(N) || Y.size() < static_cast<std::size_t>(N) ||
      W.size() < static_cast<std::size_t>(N)) {
    throw FitError("Polynomial fit: fewer values than points");
  }
  if (Coef.size() < static_cast<std::size_t>(kTerms)) {
    throw FitError("Polynomial fit: the coefficient array must hold 11 values");
  }
  int K = std::min(M, kFitMaxDegree);

  // Fitted polynomial of each degree (power form) and its variance.
  std::array<Poly, kTerms> table{};
  std::array<double, kTerms> S{};
  auto variance = [&](int k) {
    double sum = 0.0;
    for (int i = 0; i < N; ++i) {
      const double r = Y[i] - Horner(table[k], X[i]);
      sum += W[i] * r * r;
    }
    // Divides by the N − k − 1 degrees of freedom; with N = 4 and k = 3 this is zero and throws
    // FitError, so a degree up to M needs M + 2 points.
    S[k] = Divide(sum, static_cast<double>(N - k - 1), "the variance");
  };
  // The two most recent orthogonal polynomials, their values at the points and their norms.
  Poly p_prev{}, p_cur{};
  std::vector<double> v_prev(N), v_cur(N);
  double d_prev = 0.0, d_cur = 0.0;
  auto project = [&](const std::vector<double>& v, double& d) {
    double dd = 0.0, cy = 0.0;
    for (int i = 0; i < N; ++i) {
      dd += W[i] * v[i] * v[i];
      cy += W[i] * Y[i] * v[i];
    }
    d = dd;
    // The coefficient is Σ w·y·v / Σ w·v², the weighted projection of Y; d keeps the norm Σ w·v²
    // for the next recurrence step.
    return Divide(cy, dd, "the norm of an orthogonal polynomial");
  };

  double sw = 0.0, swx = 0.0;
  for (int i = 0; i < N; ++i) {
    sw += W[i];
    swx += W[i] * X[i];
  }
  // alpha0 is the weighted mean of X, which makes x − alpha0 orthogonal to the constant
  // polynomial.
  const double alpha0 = Divide(swx, sw, "the sum of the weights");
  p_prev[0] = 1.0;
  p_cur[0] = -alpha0;
  p_cur[1] = 1.0;
  for (int i = 0; i < N; ++i) {
    v_prev[i] = 1.0;
    v_cur[i] = X[i] - alpha0;
  }
  const double c0 = project(v_prev, d_prev);
  const double c1 = project(v_cur, d_cur);
  for (int j = 0; j < kTerms; ++j) {
    table[0][j] = c0 * p_prev[j];
    table[1][j] = table[0][j] + c1 * p_cur[j];
  }
  variance(0);
  variance(1);

  K = std::min(K, N - 1);
  Degree = 1;
  for (int k = 2; k <= K; ++k) {
    double sxv = 0.0;
    for (int i = 0; i < N; ++i) sxv += W[i] * X[i] * v_cur[i] * v_cur[i];
    const double alpha = Divide(sxv, d_cur, "the recurrence");
    const double beta = Divide(d_cur, d_prev, "the recurrence");
    Poly p_next{};
    for (int j = 0; j < kTerms; ++j) {
      // Moving each coefficient up one index multiplies by x; p_cur has degree k − 1, so index k ≤
      // 10 stays inside the array.
      const double shifted = j > 0 ? p_cur[j - 1] : 0.0;
      p_next[j] = shifted - alpha * p_cur[j] - beta * p_prev[j];
    }
    std::vector<double> v_next(N);
    for (int i = 0; i < N; ++i) v_next[i] = Horner(p_next, X[i]);
    double d_next = 0.0;
    const double ck = project(v_next, d_next);
    for (int j = 0; j < kTerms; ++j) table[k][j] = table[k - 1][j] + ck * p_next[j];
    p_prev = p_cur;
    p_cur = p_next;
    v_prev.swap(v_cur);
    v_cur.swap(v_next);
    d_prev = d_cur;
    d_cur = d_next;

    Degree = k;
    variance(k);
    // When the variance falls by no more than 1e-9, the new degree is dropped; e.g. S[2] = 0.5 and
    // S[3] = 0.5 keeps degree 2.
    if (S[k - 1] - S[k] <= 1e-9) {
      Degree = k - 1;
      break;
    }
  }

  for (int j = 0; j <= Degree; ++j) Coef[j] = table[Degree][j];
  for (int j = Degree + 1; j < kTerms; ++j) Coef[j] = 0.0;
  Variance = S[Degree];
  const int f = N - Degree - 1;
  StdError = std::sqrt(S[Degree] / (f <= 0 ? 1 : f));
}

}  // namespace tavora
