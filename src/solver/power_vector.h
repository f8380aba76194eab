// x^p on the lanes of a vector, rounded exactly as the C library's pow rounds it wherever that
// can be told for sure. The library's pow is not vectorisable as it stands, and natural
// convection needs it at every face node beyond the sprays in every step.
//
// How: log x and then exp(p · log x) are carried as pairs of doubles, to about 2^-62 of the
// result; the pair's nearest double is then the correctly rounded x^p unless the pair lies close
// to a midpoint between two doubles. The library's pow is within 0.54 of a unit in the last place
// of x^p, so where the exact value is more than 0.1 of a unit from every midpoint, the library
// returns the correctly rounded value too. Lanes closer than that, or with x outside
// [2^-20, 2^30], are reported as undecided, for std::pow.
//
// Written over the sweep's vector type V (the AVX-512 sweep uses it; on AVX2 the gathers its
// table lookups need made it no faster than the library), which brings, besides its
// arithmetic, fused multiply-adds (Fma a·b + c, Fms a·b − c, Fnma c − a·b), 64-bit integer lanes
// (I, with ICast, DCast, ISet, IAdd, ISub, IAnd, ISrl, ISra, ISll, IMasked, IIsZero), conversions
// of small whole numbers (IToD, DToI) and a 16-entry table lookup (Lookup16). Every operation is explicit, so
// the unit's -ffp-contract=off does not matter here and the fused multiply-adds are wanted.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "solver/power_tables.h"

namespace tavora::power {

// ln 2 in two parts (their sum is ln 2 to about 1e-33).
constexpr double kLn2Hi = 0x1.62e42fefa39efp-1;
constexpr double kLn2Lo = 0x1.abc9e3b39803fp-56;

template <class V>
struct TPair {
  typename V::D hi, lo;
};

/// a · b exactly, as hi + lo.
template <class V>
inline TPair<V> TwoProd(typename V::D a, typename V::D b) {
  const auto p = V::Mul(a, b);
  return {p, V::Fms(a, b, p)};
}
/// a + b exactly, as hi + lo, for any magnitudes.
template <class V>
inline TPair<V> TwoSum(typename V::D a, typename V::D b) {
  const auto s = V::Add(a, b);
  const auto bb = V::Sub(s, a);
  return {s, V::Add(V::Sub(a, V::Sub(s, bb)), V::Sub(b, bb))};
}
/// a + b exactly, as hi + lo, when |a| ≥ |b| (or a is 0).
template <class V>
inline TPair<V> FastTwoSum(typename V::D a, typename V::D b) {
  const auto s = V::Add(a, b);
  return {s, V::Sub(b, V::Sub(s, a))};
}

/// log x as hi + lo (|lo| at most half a unit in the last place of hi), for normal positive x.
template <class V>
inline TPair<V> Log(typename V::D x, const TPowerTables& t) {
  const auto bits = V::ICast(x);
  const auto tmp = V::ISub(bits, V::ISet(static_cast<std::int64_t>(kLogOrigin)));
  const auto k = V::template ISra<52>(tmp);
  const auto row = V::IAnd(V::template ISrl<52 - kLogBits>(tmp), V::ISet(kLogEntries - 1));
  const auto top = V::IAnd(tmp, V::ISet(static_cast<std::int64_t>(0xfffULL << 52)));
  const auto m = V::DCast(V::ISub(bits, top));  // x = 2^k · m
  const auto invc = V::Lookup16(t.InvC, row);
  const auto logc_hi = V::Lookup16(t.LogCHi, row);
  const auto logc_lo = V::Lookup16(t.LogCLo, row);
  const auto kd = V::IToD(k);

  // r = m · invc − 1 exactly: rh + rl.
  const TPair<V> p = TwoProd<V>(m, invc);
  const auto rh = V::Sub(p.hi, V::Set(1.0));  // exact: p.hi lies near 1
  const auto rl = p.lo;
  // log1p(r) = rh + [rl − (rh² + 2·rh·rl)/2 + rh³/3 − rh⁴/4 + … + rh¹¹/11]; |r| < 0.032.
  const auto rh2 = V::Mul(rh, rh);
  auto poly = V::Set(1.0 / 11);
  for (const double c : {-1.0 / 10, 1.0 / 9, -1.0 / 8, 1.0 / 7, -1.0 / 6, 1.0 / 5, -1.0 / 4, 1.0 / 3})
    poly = V::Fma(poly, rh, V::Set(c));
  poly = V::Mul(poly, V::Mul(rh2, rh));
  const auto square = V::Fma(V::Set(2.0), V::Mul(rh, rl), rh2);
  const auto small = V::Add(V::Fnma(V::Set(0.5), square, rl), poly);

  // k · ln 2 + log c + rh, the large terms summed exactly.
  const TPair<V> kl = TwoProd<V>(kd, V::Set(kLn2Hi));
  const TPair<V> s1 = TwoSum<V>(kl.hi, logc_hi);
  const TPair<V> s2 = TwoSum<V>(s1.hi, rh);
  const auto low = V::Add(V::Add(V::Add(kl.lo, V::Mul(kd, V::Set(kLn2Lo))), logc_lo),
                          V::Add(V::Add(s1.lo, s2.lo), small));
  // Normalised, so that the low part is below half a unit of the high part (Exp relies on it).
  return TwoSum<V>(s2.hi, low);
}

/// exp(y.hi + y.lo) as the nearest double R and the rest e (R + e is the pair's value), both
/// still to be multiplied by 2^scale; for |y| below about 700.
template <class V>
inline void Exp(TPair<V> y, const TPowerTables& t, typename V::D& R, typename V::D& e,
                typename V::I& scale) {
  const auto kf = V::Round(V::Mul(y.hi, V::Set(kExpEntries / 0.6931471805599453)));
  const auto ki = V::DToI(kf);
  // rr = y − k · ln2/16: the product exactly, its difference to y.hi exact as the two are close.
  const TPair<V> kc = TwoProd<V>(kf, V::Set(kLn2Hi / kExpEntries));
  const auto rr = V::Sub(y.hi, kc.hi);
  const auto rr_lo = V::Sub(V::Sub(y.lo, kc.lo), V::Mul(kf, V::Set(kLn2Lo / kExpEntries)));
  // exp(rr) − 1 = rr + rr²/2 + … + rr⁸/8! (|rr| < 0.022), as q.hi + q.lo.
  auto poly = V::Set(1.0 / 40320);
  for (const double c : {1.0 / 5040, 1.0 / 720, 1.0 / 120, 1.0 / 24, 1.0 / 6, 0.5})
    poly = V::Fma(poly, rr, V::Set(c));
  const auto s = V::Mul(poly, V::Mul(rr, rr));
  const TPair<V> q = FastTwoSum<V>(rr, s);
  // exp(rr + rr_lo) − 1 ≈ q.hi + ql, with ql = q.lo + rr_lo · (1 + q.hi).
  const auto ql = V::Add(q.lo, V::Fma(rr_lo, q.hi, rr_lo));

  const auto j = V::IAnd(ki, V::ISet(kExpEntries - 1));
  scale = V::template ISra<kExpBits>(ki);
  const auto th = V::Lookup16(t.Exp2Hi, j);
  const auto tl = V::Lookup16(t.Exp2Lo, j);
  // (th + tl) · (1 + q.hi + ql) = th + th·q.hi + [tl + tl·q.hi + th·ql].
  const TPair<V> p = TwoProd<V>(th, q.hi);
  const TPair<V> s1 = FastTwoSum<V>(th, p.hi);
  const auto low =
      V::Add(V::Add(s1.lo, p.lo), V::Add(V::Fma(tl, q.hi, tl), V::Mul(th, ql)));
  const TPair<V> r = FastTwoSum<V>(s1.hi, low);
  R = r.hi;
  e = r.lo;
}

/// x^p per lane where `want` is set, as std::pow(x, p) gives it; `undecided` gets the wanted
/// lanes that must be left to std::pow. Other lanes of the result are unspecified. For
/// |p| ≤ 4.
template <class V>
inline typename V::D Pow(typename V::D x, double p, typename V::M want,
                         typename V::M& undecided) {
  const TPowerTables& t = PowerTables();
  const auto in_range = V::And(V::Ge(x, V::Set(0x1p-20)), V::Le(x, V::Set(0x1p30)));
  const auto go = V::And(want, in_range);
  const auto safe = V::Select(go, V::Set(1.0), x);
  const TPair<V> l = Log<V>(safe, t);
  const auto pv = V::Set(p);
  const auto yh = V::Mul(pv, l.hi);
  const TPair<V> y{yh, V::Fma(pv, l.lo, V::Fms(pv, l.hi, yh))};
  typename V::D R, e;
  typename V::I scale;
  Exp<V>(y, t, R, e, scale);
  // The spacing of doubles at R (the smaller one, below a power of two), and the test that the
  // pair lies within 0.4 of it from R, i.e. at least 0.1 from every midpoint.
  const auto rbits = V::ICast(R);
  const auto expo = V::IAnd(rbits, V::ISet(0x7ff0000000000000LL));
  const auto pow2 = V::IIsZero(V::IAnd(rbits, V::ISet(0x000fffffffffffffLL)));
  const auto ulp_bits = V::ISub(expo, V::ISet(52LL << 52));
  const auto ulp = V::DCast(V::ISub(ulp_bits, V::IMasked(pow2, V::ISet(1LL << 52))));
  const auto sure = V::Le(V::Abs(e), V::Mul(V::Set(0.4), ulp));
  undecided = V::And(want, V::Not(V::And(go, sure)));
  // R · 2^scale, exact in the accepted range.
  const auto two_scale = V::template ISll<52>(V::IAdd(scale, V::ISet(1023)));
  return V::Mul(R, V::DCast(two_scale));
}

/// std::pow(x[i], p) for n values through Pow<V>, the rest by std::pow (how a vector unit's
/// power is tested); returns how many values it left to std::pow.
template <class V>
int PowArray(const double* x, double p, double* out, int n) {
  const auto all = V::Not(V::Lt(V::Set(0.0), V::Set(0.0)));
  int left = 0;
  int i = 0;
  for (; i + V::kWidth <= n; i += V::kWidth) {
    typename V::M undecided;
    V::Store(out + i, Pow<V>(V::Load(x + i), p, all, undecided));
    const int bits = V::Bits(undecided);
    for (int l = 0; l < V::kWidth; ++l) {
      if (!(bits >> l & 1)) continue;
      out[i + l] = std::pow(x[i + l], p);
      ++left;
    }
  }
  for (; i < n; ++i, ++left) out[i] = std::pow(x[i], p);
  return left;
}

}  // namespace tavora::power
