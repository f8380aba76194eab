// x^p on eight lanes, rounded exactly as the C library's pow rounds it wherever that can be
// told for sure. The library's pow is not vectorisable as it stands, and natural convection
// needs it at every face node beyond the sprays in every step.
//
// How: log x and then exp(p · log x) are carried as pairs of doubles, to about 2^-62 of the
// result; the pair's nearest double is then the correctly rounded x^p unless the pair lies close
// to a midpoint between two doubles. The library's pow is within 0.54 of a unit in the last place
// of x^p, so where the exact value is more than 0.1 of a unit from every midpoint, the library
// returns the correctly rounded value too. Lanes closer than that, or with x outside
// [2^-20, 2^30], are reported as undecided, for std::pow.
//
// Include only in a unit built for AVX-512 (F, DQ); every operation is an explicit intrinsic,
// so the unit's -ffp-contract=off does not matter here and the fused multiply-adds are wanted.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "solver/power_tables.h"

namespace tavora::power {

namespace avx512 {

using D = __m512d;

struct DD {
  D hi, lo;
};

inline D Set(double v) { return _mm512_set1_pd(v); }
/// a · b exactly, as hi + lo.
inline DD TwoProd(D a, D b) {
  const D p = _mm512_mul_pd(a, b);
  return {p, _mm512_fmsub_pd(a, b, p)};
}
/// a + b exactly, as hi + lo, for any magnitudes.
inline DD TwoSum(D a, D b) {
  const D s = _mm512_add_pd(a, b);
  const D bb = _mm512_sub_pd(s, a);
  const D e = _mm512_add_pd(_mm512_sub_pd(a, _mm512_sub_pd(s, bb)), _mm512_sub_pd(b, bb));
  return {s, e};
}
/// a + b exactly, as hi + lo, when |a| ≥ |b| (or a is 0).
inline DD FastTwoSum(D a, D b) {
  const D s = _mm512_add_pd(a, b);
  return {s, _mm512_sub_pd(b, _mm512_sub_pd(s, a))};
}

// ln 2 in two parts (their sum is ln 2 to about 1e-33).
constexpr double kLn2Hi = 0x1.62e42fefa39efp-1;
constexpr double kLn2Lo = 0x1.abc9e3b39803fp-56;

/// Entry `row` (0 … 15 per lane) of a 16-entry table.
inline D Lookup(const double* table, __m512i row) {
  return _mm512_permutex2var_pd(_mm512_load_pd(table), row, _mm512_load_pd(table + 8));
}

/// log x as hi + lo (|lo| at most half a unit in the last place of hi), for normal positive x.
inline DD Log(D x, const TPowerTables& t) {
  const __m512i bits = _mm512_castpd_si512(x);
  const __m512i tmp = _mm512_sub_epi64(bits, _mm512_set1_epi64(static_cast<long long>(kLogOrigin)));
  const __m512i k = _mm512_srai_epi64(tmp, 52);
  const __m512i row =
      _mm512_and_si512(_mm512_srli_epi64(tmp, 52 - kLogBits), _mm512_set1_epi64(kLogEntries - 1));
  const __m512i top = _mm512_and_si512(tmp, _mm512_set1_epi64(static_cast<long long>(0xfffULL << 52)));
  const D m = _mm512_castsi512_pd(_mm512_sub_epi64(bits, top));  // x = 2^k · m
  const D invc = Lookup(t.InvC, row);
  const D logc_hi = Lookup(t.LogCHi, row);
  const D logc_lo = Lookup(t.LogCLo, row);
  const D kd = _mm512_cvtepi64_pd(k);

  // r = m · invc − 1 exactly: rh + rl.
  const DD p = TwoProd(m, invc);
  const D rh = _mm512_sub_pd(p.hi, Set(1.0));  // exact: p.hi lies near 1
  const D rl = p.lo;
  // log1p(r) = rh + [rl − (rh² + 2·rh·rl)/2 + rh³/3 − rh⁴/4 + … + rh¹¹/11]; |r| < 0.032.
  const D rh2 = _mm512_mul_pd(rh, rh);
  D poly = Set(1.0 / 11);
  poly = _mm512_fmadd_pd(poly, rh, Set(-1.0 / 10));
  poly = _mm512_fmadd_pd(poly, rh, Set(1.0 / 9));
  poly = _mm512_fmadd_pd(poly, rh, Set(-1.0 / 8));
  poly = _mm512_fmadd_pd(poly, rh, Set(1.0 / 7));
  poly = _mm512_fmadd_pd(poly, rh, Set(-1.0 / 6));
  poly = _mm512_fmadd_pd(poly, rh, Set(1.0 / 5));
  poly = _mm512_fmadd_pd(poly, rh, Set(-1.0 / 4));
  poly = _mm512_fmadd_pd(poly, rh, Set(1.0 / 3));
  poly = _mm512_mul_pd(poly, _mm512_mul_pd(rh2, rh));
  const D square = _mm512_fmadd_pd(Set(2.0), _mm512_mul_pd(rh, rl), rh2);
  const D small = _mm512_add_pd(_mm512_fnmadd_pd(Set(0.5), square, rl), poly);

  // k · ln 2 + log c + rh, the large terms summed exactly.
  const DD kl = TwoProd(kd, Set(kLn2Hi));
  const DD s1 = TwoSum(kl.hi, logc_hi);
  const DD s2 = TwoSum(s1.hi, rh);
  const D low = _mm512_add_pd(
      _mm512_add_pd(_mm512_add_pd(kl.lo, _mm512_mul_pd(kd, Set(kLn2Lo))), logc_lo),
      _mm512_add_pd(_mm512_add_pd(s1.lo, s2.lo), small));
  // Normalised, so that the low part is below half a unit of the high part (exp relies on it).
  return TwoSum(s2.hi, low);
}

/// exp(y.hi + y.lo) as the nearest double R and the rest e (R + e is the pair's value), both
/// still to be multiplied by 2^scale; for |y| below about 700.
inline void Exp(DD y, const TPowerTables& t, D& R, D& e, __m512i& scale) {
  const D kf = _mm512_roundscale_pd(_mm512_mul_pd(y.hi, Set(kExpEntries / 0.6931471805599453)),
                                    _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  const __m512i ki = _mm512_cvtpd_epi64(kf);
  // rr = y − k · ln2/16: the product exactly, its difference to y.hi exact as the two are close.
  const DD kc = TwoProd(kf, Set(kLn2Hi / kExpEntries));
  const D rr = _mm512_sub_pd(y.hi, kc.hi);
  const D rr_lo = _mm512_sub_pd(_mm512_sub_pd(y.lo, kc.lo), _mm512_mul_pd(kf, Set(kLn2Lo / kExpEntries)));
  // exp(rr) − 1 = rr + rr²/2 + … + rr⁸/8! (|rr| < 0.022), as q.hi + q.lo.
  D poly = Set(1.0 / 40320);
  poly = _mm512_fmadd_pd(poly, rr, Set(1.0 / 5040));
  poly = _mm512_fmadd_pd(poly, rr, Set(1.0 / 720));
  poly = _mm512_fmadd_pd(poly, rr, Set(1.0 / 120));
  poly = _mm512_fmadd_pd(poly, rr, Set(1.0 / 24));
  poly = _mm512_fmadd_pd(poly, rr, Set(1.0 / 6));
  poly = _mm512_fmadd_pd(poly, rr, Set(0.5));
  const D s = _mm512_mul_pd(poly, _mm512_mul_pd(rr, rr));
  const DD q = FastTwoSum(rr, s);
  // exp(rr + rr_lo) − 1 ≈ q.hi + ql, with ql = q.lo + rr_lo · (1 + q.hi).
  const D ql = _mm512_add_pd(q.lo, _mm512_fmadd_pd(rr_lo, q.hi, rr_lo));

  const __m512i j = _mm512_and_si512(ki, _mm512_set1_epi64(kExpEntries - 1));
  scale = _mm512_srai_epi64(ki, kExpBits);
  const D th = Lookup(t.Exp2Hi, j);
  const D tl = Lookup(t.Exp2Lo, j);
  // (th + tl) · (1 + q.hi + ql) = th + th·q.hi + [tl + tl·q.hi + th·ql].
  const DD p = TwoProd(th, q.hi);
  const DD s1 = FastTwoSum(th, p.hi);
  const D low = _mm512_add_pd(_mm512_add_pd(s1.lo, p.lo),
                              _mm512_add_pd(_mm512_fmadd_pd(tl, q.hi, tl), _mm512_mul_pd(th, ql)));
  const DD r = FastTwoSum(s1.hi, low);
  R = r.hi;
  e = r.lo;
}

}  // namespace avx512

/// x^p per lane where `want` is set, as std::pow(x, p) gives it; `undecided` gets the wanted
/// lanes that must be left to std::pow. Other lanes of the result are unspecified. For
/// |p| ≤ 4.
inline __m512d PowAvx512(__m512d x, double p, __mmask8 want, __mmask8& undecided) {
  using namespace avx512;
  const TPowerTables& t = PowerTables();
  const __mmask8 in_range = _mm512_cmp_pd_mask(x, Set(0x1p-20), _CMP_GE_OQ) &
                            _mm512_cmp_pd_mask(x, Set(0x1p30), _CMP_LE_OQ);
  const __mmask8 go = want & in_range;
  const D safe = _mm512_mask_blend_pd(go, Set(1.0), x);
  const DD l = Log(safe, t);
  const D pv = Set(p);
  const D yh = _mm512_mul_pd(pv, l.hi);
  const DD y{yh, _mm512_fmadd_pd(pv, l.lo, _mm512_fmsub_pd(pv, l.hi, yh))};
  D R, e;
  __m512i scale;
  Exp(y, t, R, e, scale);
  // The spacing of doubles at R (the smaller one, below a power of two), and the test that the
  // pair lies within 0.4 of it from R, i.e. at least 0.1 from every midpoint.
  const __m512i rbits = _mm512_castpd_si512(R);
  const __m512i expo = _mm512_and_si512(rbits, _mm512_set1_epi64(0x7ff0000000000000LL));
  const __mmask8 pow2 =
      _mm512_cmpeq_epi64_mask(_mm512_and_si512(rbits, _mm512_set1_epi64(0x000fffffffffffffLL)),
                              _mm512_setzero_si512());
  const __m512i ulp_bits = _mm512_sub_epi64(expo, _mm512_set1_epi64(52LL << 52));
  const D ulp = _mm512_castsi512_pd(
      _mm512_mask_sub_epi64(ulp_bits, pow2, ulp_bits, _mm512_set1_epi64(1LL << 52)));
  const D abs_e = _mm512_abs_pd(e);
  const __mmask8 sure = _mm512_cmp_pd_mask(abs_e, _mm512_mul_pd(Set(0.4), ulp), _CMP_LE_OQ);
  undecided = want & ~(go & sure);
  // R · 2^scale, exact in the accepted range.
  const __m512i two_scale = _mm512_slli_epi64(_mm512_add_epi64(scale, _mm512_set1_epi64(1023)), 52);
  return _mm512_mul_pd(R, _mm512_castsi512_pd(two_scale));
}

}  // namespace tavora::power
