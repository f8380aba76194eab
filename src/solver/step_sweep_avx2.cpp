// The sweep for AVX2 (four nodes per vector). Built with this unit's own target options and run
// only where the processor has the unit (see SweepFunctions).
#define TAVORA_KERNEL_ISA avx2

#include <immintrin.h>

#include "solver/step_sweep_body.h"

namespace tavora {
namespace {

struct V4 {
  using D = __m256d;
  using M = __m256d;  // all bits of a lane set where true
  static constexpr int kWidth = 4;
  static constexpr bool kPower = false;

  static D Load(const double* p) { return _mm256_loadu_pd(p); }
  static void Store(double* p, D v) { _mm256_storeu_pd(p, v); }
  static D Set(double v) { return _mm256_set1_pd(v); }
  static D Add(D a, D b) { return _mm256_add_pd(a, b); }
  static D Sub(D a, D b) { return _mm256_sub_pd(a, b); }
  static D Mul(D a, D b) { return _mm256_mul_pd(a, b); }
  static D Div(D a, D b) { return _mm256_div_pd(a, b); }
  static D Abs(D a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }
  static D Negate(D a) { return _mm256_xor_pd(a, _mm256_set1_pd(-0.0)); }
  static D AndBits(D a, D b) { return _mm256_and_pd(a, b); }
  static M Lt(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
  static M Le(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_LE_OQ); }
  static M Gt(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
  static M Ge(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
  static M And(M a, M b) { return _mm256_and_pd(a, b); }
  static M Or(M a, M b) { return _mm256_or_pd(a, b); }
  static M Not(M a) { return _mm256_xor_pd(a, _mm256_castsi256_pd(_mm256_set1_epi64x(-1))); }
  static int Bits(M a) { return _mm256_movemask_pd(a); }
  /// b where the mask is set, a elsewhere.
  static D Select(M m, D a, D b) { return _mm256_blendv_pd(a, b, m); }
  static D Round(D a) { return _mm256_round_pd(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }

  struct Rows {
    alignas(16) int i[4];
  };
  static Rows Indices(__m128i v) {
    Rows r;
    _mm_store_si128(reinterpret_cast<__m128i*>(r.i), v);
    return r;
  }

  /// K[i] + f · (K[i + 1] − K[i]) per lane, with the pair K[i], K[i + 1] of each lane in one
  /// load (cheaper than gathers) and transposed into the two rows.
  static D Conductivity(const double* K, D T) {
    const D c =
        _mm256_min_pd(_mm256_max_pd(T, _mm256_setzero_pd()), _mm256_set1_pd(kernel::kTableTop));
    const __m128i iv = _mm256_cvttpd_epi32(c);
    const D f = _mm256_sub_pd(c, _mm256_cvtepi32_pd(iv));
    const Rows r = Indices(iv);
    const D p02 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(K + r.i[0])),
                                       _mm_loadu_pd(K + r.i[2]), 1);
    const D p13 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(K + r.i[1])),
                                       _mm_loadu_pd(K + r.i[3]), 1);
    const D k0 = _mm256_unpacklo_pd(p02, p13);
    const D k1 = _mm256_unpackhi_pd(p02, p13);
    return _mm256_add_pd(k0, _mm256_mul_pd(f, _mm256_sub_pd(k1, k0)));
  }

  /// Rows i − 1, i, i + 1 of the enthalpy table per lane (i whole), from one load of four rows
  /// per lane.
  static void Rows3(const double* EP, D rows, D& lo, D& mid, D& hi) {
    const Rows r = Indices(_mm256_cvttpd_epi32(rows));
    const D r0 = _mm256_loadu_pd(EP + r.i[0] - 1);
    const D r1 = _mm256_loadu_pd(EP + r.i[1] - 1);
    const D r2 = _mm256_loadu_pd(EP + r.i[2] - 1);
    const D r3 = _mm256_loadu_pd(EP + r.i[3] - 1);
    const D a01 = _mm256_unpacklo_pd(r0, r1);  // lo0 lo1 hi0 hi1
    const D b01 = _mm256_unpackhi_pd(r0, r1);  // mid0 mid1 · ·
    const D a23 = _mm256_unpacklo_pd(r2, r3);
    const D b23 = _mm256_unpackhi_pd(r2, r3);
    lo = _mm256_permute2f128_pd(a01, a23, 0x20);
    hi = _mm256_permute2f128_pd(a01, a23, 0x31);
    mid = _mm256_permute2f128_pd(b01, b23, 0x20);
  }
};

}  // namespace

void SweepAvx2(const TSweepArgs& a, int z0, int z1, double* plane, const double* below,
               const TSweepScratch& s) {
  SweepBody<V4>(a, z0, z1, plane, below, s);
}

void PlaneAvx2(const TSweepArgs& a, int z, double* out) { PlaneBody<V4>(a, z, out); }

}  // namespace tavora
