#include "solver/fit_polynomial.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace tavora {
namespace {

struct Fit {
  std::array<double, 11> coef{};
  int degree = -1;
  double variance = -1, std_error = -1;
};

Fit Fitted(const std::vector<double>& x, const std::vector<double>& y, int m,
        std::vector<double> w = {}) {
  if (w.empty()) w.assign(x.size(), 1.0);
  Fit f;
  f.coef.fill(99);  // whatever the caller held before
  FitPolynomial(x, y, static_cast<int>(x.size()), m, w, f.coef, f.degree, f.variance,
                f.std_error);
  return f;
}

void ExpectCoef(const Fit& f, std::vector<double> expected) {
  expected.resize(11, 0.0);
  for (int j = 0; j < 11; ++j) EXPECT_NEAR(f.coef[j], expected[j], 1e-9) << "power " << j;
}

TEST(FitPolynomialTest, ExactQuadraticThroughFourPoints) {
  const Fit f = Fitted({0, 1, 2, 3}, {1, 3, 7, 13}, 2);  // 1 + x + x²
  EXPECT_EQ(f.degree, 2);
  ExpectCoef(f, {1, 1, 1});
  EXPECT_NEAR(f.variance, 0, 1e-20);
  EXPECT_NEAR(f.std_error, 0, 1e-10);
}

TEST(FitPolynomialTest, DegreeStopsWhenTheVarianceNoLongerFalls) {
  // Degree 3 reduces the variance by 0: the quadratic stays.
  const Fit quad = Fitted({0, 1, 2, 3, 4}, {1, 3, 7, 13, 21}, 3);
  EXPECT_EQ(quad.degree, 2);
  ExpectCoef(quad, {1, 1, 1});
  // Five points on a line: the quadratic brings nothing.
  const Fit line = Fitted({0, 1, 2, 3, 4}, {2, 5, 8, 11, 14}, 2);
  EXPECT_EQ(line.degree, 1);
  ExpectCoef(line, {2, 3});
  // M = 0 and M = 1 give a straight line (least squares through three points).
  for (int m : {0, 1}) {
    SCOPED_TRACE(m);
    const Fit f = Fitted({0, 1, 2}, {0, 2, 1}, m);  // y = 0.5 + 0.5 x, residuals -0.5, 1, -0.5
    EXPECT_EQ(f.degree, 1);
    ExpectCoef(f, {0.5, 0.5});
    EXPECT_NEAR(f.variance, 1.5 / 1, 1e-12);  // Σr² / (N − 1 − 1)
    EXPECT_NEAR(f.std_error, std::sqrt(1.5), 1e-12);
  }
}

TEST(FitPolynomialTest, WeightsPullTheFit) {
  // A zero weight takes the third point out: the line runs through the other three.
  const Fit f = Fitted({0, 1, 2, 3}, {1, 2, 100, 4}, 1, {1, 1, 0, 1});
  EXPECT_EQ(f.degree, 1);
  ExpectCoef(f, {1, 1});
}

TEST(FitPolynomialTest, NoisyCubicIsRecovered) {
  std::vector<double> x, y;
  for (int i = 0; i < 12; ++i) {
    x.push_back(0.25 * i);
    y.push_back(2 - x.back() + 0.5 * x.back() * x.back() * x.back() + (i % 2 ? 1e-3 : -1e-3));
  }
  const Fit f = Fitted(x, y, 5);
  EXPECT_GE(f.degree, 3);
  EXPECT_NEAR(f.coef[0], 2, 1e-2);
  EXPECT_NEAR(f.coef[1], -1, 2e-2);
  EXPECT_NEAR(f.coef[3], 0.5, 2e-2);
}

TEST(FitPolynomialTest, FailuresGoToTheCaller) {
  // K = N − 1 = 3: the variance of degree 3 divides by 0.
  EXPECT_THROW(Fitted({0, 1, 2, 3}, {1, 3, 7, 13}, 3), FitError);
  EXPECT_THROW(Fitted({0, 1}, {1, 3}, 2), FitError);  // N ≤ 2 always fails
  EXPECT_THROW(Fitted({1}, {1}, 0), FitError);
  EXPECT_THROW(Fitted({}, {}, 2), FitError);
  EXPECT_THROW(Fitted({2, 2, 2, 2}, {1, 2, 3, 4}, 1), FitError);  // x does not vary
  EXPECT_THROW(Fitted({0, 1, 2}, {1, 2, 3}, 1, {0, 0, 0}), FitError);

  std::array<double, 10> short_coef{};
  const std::array<double, 4> x{0, 1, 2, 3}, y{1, 3, 7, 13}, w{1, 1, 1, 1};
  int degree = 0;
  double variance = 0, std_error = 0;
  EXPECT_THROW(FitPolynomial(x, y, 4, 2, w, short_coef, degree, variance, std_error), FitError);
  std::array<double, 11> coef{};
  EXPECT_THROW(FitPolynomial(x, y, 5, 2, w, coef, degree, variance, std_error), FitError);
}

}  // namespace
}  // namespace tavora
