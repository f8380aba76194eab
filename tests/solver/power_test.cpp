// The vectorised power of the AVX-512 sweep against the C library's pow, bit for bit, over the
// temperature differences natural convection sees and far beyond.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "solver/step_kernel.h"
#include "solver/step_sweep.h"

namespace tavora::test {
namespace {

struct PowerCase {
  const char* name;
  double p;
  std::vector<double> x;
};

std::vector<double> Uniform(double lo, double hi, int n, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(lo, hi);
  std::vector<double> v(static_cast<std::size_t>(n));
  for (double& x : v) x = u(rng);
  return v;
}

// Drawing the base-2 logarithm evenly and then raising 2 to it spreads the draws about equally
// over every binade, so 0x1p-20 to 0x1p30 gives each of its 50 binades a similar share.
std::vector<double> LogUniform(double lo, double hi, int n, unsigned seed) {
  std::vector<double> v = Uniform(std::log2(lo), std::log2(hi), n, seed);
  for (double& x : v) x = std::exp2(x);
  return v;
}

/// Whole numbers, powers of two and their neighbours: exact and near-exact results.
std::vector<double> Special() {
  std::vector<double> v;
  // 3000 whole numbers, then each power of two from 2^-20 to 2^30 with its neighbours below and
  // above: 3000 + 51 × 3 = 3153 values.
  for (int k = 1; k <= 3000; ++k) v.push_back(k);
  for (int e = -20; e <= 30; ++e) {
    const double x = std::ldexp(1.0, e);
    v.insert(v.end(), {x, std::nextafter(x, 0.0), std::nextafter(x, 1e300)});
  }
  return v;
}

// Every case runs one exponent over its whole batch, and each result must equal std::pow's bit for
// bit. The comparison uses memcmp rather than ==, so a zero of the other sign or a different NaN
// pattern also counts as a difference. Only the first three differing values are printed, in
// hexfloat so the last bits show.
TEST(VectorPower, EqualsTheLibraryPowBitForBit) {
  if (!SweepSupported(TSweepKind::Avx512)) GTEST_SKIP() << "AVX-512 not on this processor";
  const double conv = kernel::kConvectionExponent;
  const PowerCase cases[] = {
      {"surface minus surroundings", conv, Uniform(0.0, 2000.0, 1 << 20, 1)},
      {"whole accepted range", conv, LogUniform(0x1p-20, 0x1p30, 1 << 19, 2)},
      {"whole numbers and powers of two", conv, Special()},
      {"square root", 0.5, LogUniform(0x1p-20, 0x1p30, 1 << 17, 3)},
      {"inverse cube", -3.0, LogUniform(0x1p-20, 0x1p30, 1 << 17, 4)},
      {"third, rounded", 1.0 / 3.0, Special()},
  };
  for (const PowerCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> out(c.x.size());
    // The returned count is the number of values handed to the library. The test still checks
    // every element of out against std::pow.
    const int left = PowerAvx512(c.x.data(), c.p, out.data(), static_cast<int>(c.x.size()));
    int differing = 0;
    for (std::size_t i = 0; i < c.x.size(); ++i) {
      const double want = std::pow(c.x[i], c.p);
      if (std::memcmp(&want, &out[i], sizeof want) != 0 && ++differing <= 3)
        ADD_FAILURE() << std::hexfloat << c.x[i] << "^" << c.p << ": " << out[i] << " instead of "
                      << want;
    }
    EXPECT_EQ(differing, 0);
    // Only values near a rounding midpoint are left to the library: about a fifth.
    EXPECT_LT(left, static_cast<int>(c.x.size() * 3 / 10)) << left << " of " << c.x.size();
  }
}

// Zeros of both signs, negatives, infinities, NaN and a subnormal sit in one batch of 16 with
// in-range values. 0x1p-21 and 0x1p31 lie one binade past the bounds the range cases use.
TEST(VectorPower, LeavesValuesOutsideItsRangeToTheLibrary) {
  if (!SweepSupported(TSweepKind::Avx512)) GTEST_SKIP() << "AVX-512 not on this processor";
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> x = {0.0,     -0.0,    -1.0, 0x1p-21, 0x1p31,
                                 1e300,   inf,     std::nan(""), 5e-324, -inf,
                                 0x1p-20, 0x1p30,  1.0,  2.0,     0.5, 1000.0};
  std::vector<double> out(x.size());
  PowerAvx512(x.data(), kernel::kConvectionExponent, out.data(), static_cast<int>(x.size()));
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double want = std::pow(x[i], kernel::kConvectionExponent);
    EXPECT_EQ(std::memcmp(&want, &out[i], sizeof want), 0) << x[i];
  }
}

}  // namespace
}  // namespace tavora::test
