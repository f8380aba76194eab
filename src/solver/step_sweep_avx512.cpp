// The sweep for AVX-512 (eight nodes per vector). Built with this unit's own target options and
// run only where the processor has the unit (see SweepFunctions).
#define TAVORA_KERNEL_ISA avx512

#include <immintrin.h>

#include <cstdint>

#include "solver/power_vector.h"
#include "solver/step_sweep_body.h"

namespace tavora {
namespace {

struct V8 {
  using D = __m512d;
  using M = __mmask8;
  static constexpr int kWidth = 8;
  static constexpr bool kPower = true;

  static D Load(const double* p) { return _mm512_loadu_pd(p); }
  static void Store(double* p, D v) { _mm512_storeu_pd(p, v); }
  static D Set(double v) { return _mm512_set1_pd(v); }
  static D Add(D a, D b) { return _mm512_add_pd(a, b); }
  static D Sub(D a, D b) { return _mm512_sub_pd(a, b); }
  static D Mul(D a, D b) { return _mm512_mul_pd(a, b); }
  static D Div(D a, D b) { return _mm512_div_pd(a, b); }
  static D Abs(D a) { return _mm512_abs_pd(a); }
  static D Negate(D a) {
    return _mm512_castsi512_pd(
        _mm512_xor_si512(_mm512_castpd_si512(a), _mm512_set1_epi64(INT64_MIN)));
  }
  static D AndBits(D a, D b) {
    return _mm512_castsi512_pd(_mm512_and_si512(_mm512_castpd_si512(a), _mm512_castpd_si512(b)));
  }
  static M Lt(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ); }
  static M Le(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_LE_OQ); }
  static M Gt(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ); }
  static M Ge(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_GE_OQ); }
  static M And(M a, M b) { return a & b; }
  static M Or(M a, M b) { return a | b; }
  static M Not(M a) { return static_cast<M>(~a); }
  static int Bits(M a) { return a; }
  /// b where the mask is set, a elsewhere.
  static D Select(M m, D a, D b) { return _mm512_mask_blend_pd(m, a, b); }
  // What the power needs besides (see power_vector.h).
  using I = __m512i;
  static D Fma(D a, D b, D c) { return _mm512_fmadd_pd(a, b, c); }
  static D Fms(D a, D b, D c) { return _mm512_fmsub_pd(a, b, c); }
  static D Fnma(D a, D b, D c) { return _mm512_fnmadd_pd(a, b, c); }
  static I ICast(D a) { return _mm512_castpd_si512(a); }
  static D DCast(I a) { return _mm512_castsi512_pd(a); }
  static I ISet(std::int64_t v) { return _mm512_set1_epi64(v); }
  static I IAdd(I a, I b) { return _mm512_add_epi64(a, b); }
  static I ISub(I a, I b) { return _mm512_sub_epi64(a, b); }
  static I IAnd(I a, I b) { return _mm512_and_si512(a, b); }
  template <int n>
  static I ISrl(I a) { return _mm512_srli_epi64(a, n); }
  template <int n>
  static I ISra(I a) { return _mm512_srai_epi64(a, n); }
  template <int n>
  static I ISll(I a) { return _mm512_slli_epi64(a, n); }
  static I IMasked(M m, I a) { return _mm512_maskz_mov_epi64(m, a); }
  static M IIsZero(I a) { return _mm512_cmpeq_epi64_mask(a, _mm512_setzero_si512()); }
  static D IToD(I a) { return _mm512_cvtepi64_pd(a); }
  static I DToI(D a) { return _mm512_cvtpd_epi64(a); }
  /// Entry `row` (0 … 15 per lane) of a 16-entry table on a 64-byte boundary.
  static D Lookup16(const double* table, I row) {
    return _mm512_permutex2var_pd(_mm512_load_pd(table), row, _mm512_load_pd(table + 8));
  }
  /// x^p where `want` is set (see power_vector.h); `undecided` lanes need std::pow.
  static D Power(D x, double p, M want, M& undecided) {
    return power::Pow<V8>(x, p, want, undecided);
  }
  static D Round(D a) {
    return _mm512_roundscale_pd(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  }

  /// The row indices of a vector of whole (or truncated) temperatures.
  struct Rows {
    alignas(32) int i[8];
  };
  static Rows Indices(__m256i v) {
    Rows r;
    _mm256_store_si256(reinterpret_cast<__m256i*>(r.i), v);
    return r;
  }

  /// K[i] + f · (K[i + 1] − K[i]) per lane, with the pair K[i], K[i + 1] of each lane in one
  /// load (cheaper than gathers) and transposed into the two rows.
  static D Conductivity(const double* K, D T) {
    const D c =
        _mm512_min_pd(_mm512_max_pd(T, _mm512_setzero_pd()), _mm512_set1_pd(kernel::kTableTop));
    const __m256i iv = _mm512_cvttpd_epi32(c);
    const D f = _mm512_sub_pd(c, _mm512_cvtepi32_pd(iv));
    const Rows r = Indices(iv);
    auto pair = [&](int l) { return _mm_loadu_pd(K + r.i[l]); };
    auto four = [&](int a, int b, int c2, int d) {
      const __m256d lo = _mm256_insertf128_pd(_mm256_castpd128_pd256(pair(a)), pair(b), 1);
      const __m256d hi = _mm256_insertf128_pd(_mm256_castpd128_pd256(pair(c2)), pair(d), 1);
      return _mm512_insertf64x4(_mm512_castpd256_pd512(lo), hi, 1);
    };
    const D even = four(0, 2, 4, 6);
    const D odd = four(1, 3, 5, 7);
    const D k0 = _mm512_unpacklo_pd(even, odd);
    const D k1 = _mm512_unpackhi_pd(even, odd);
    return _mm512_add_pd(k0, _mm512_mul_pd(f, _mm512_sub_pd(k1, k0)));
  }

  /// Rows i − 1, i, i + 1 of the enthalpy table per lane (i whole), from one load of four rows
  /// per lane.
  static void Rows3(const double* EP, D rows, D& lo, D& mid, D& hi) {
    const Rows r = Indices(_mm512_cvttpd_epi32(rows));
    auto quad = [&](int l) { return _mm256_loadu_pd(EP + r.i[l] - 1); };
    auto two = [&](int a, int b) {
      return _mm512_insertf64x4(_mm512_castpd256_pd512(quad(a)), quad(b), 1);
    };
    const D p = two(0, 2), q = two(1, 3), s = two(4, 6), t = two(5, 7);
    // Per 128-bit lane: (row a, row b) of one column; lanes ordered 0 2 | 4 6.
    const D u0 = _mm512_unpacklo_pd(p, q), v0 = _mm512_unpacklo_pd(s, t);  // columns 0 and 2
    const D u1 = _mm512_unpackhi_pd(p, q), v1 = _mm512_unpackhi_pd(s, t);  // columns 1 and 3
    lo = _mm512_shuffle_f64x2(u0, v0, 0x88);
    hi = _mm512_shuffle_f64x2(u0, v0, 0xDD);
    mid = _mm512_shuffle_f64x2(u1, v1, 0x88);
  }
};

}  // namespace

void SweepAvx512(const TSweepArgs& a, int z0, int z1, double* plane, const double* below,
                 const TSweepScratch& s) {
  SweepBody<V8>(a, z0, z1, plane, below, s);
}

void PlaneAvx512(const TSweepArgs& a, int z, double* out) { PlaneBody<V8>(a, z, out); }

int PowerAvx512(const double* x, double p, double* out, int n) {
  return power::PowArray<V8>(x, p, out, n);
}

}  // namespace tavora
