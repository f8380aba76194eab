// The plain sweep (no vector unit assumed), and the choice of the variant at run time.
#include "solver/step_sweep_body.h"

namespace tavora {

void SweepPlain(const TSweepArgs& a, int z0, int z1, double* plane, const double* below,
                const TSweepScratch& s) {
  // Instantiates the shared sweep body with NoVec; the plane routine below does the same.
  SweepBody<NoVec>(a, z0, z1, plane, below, s);
}

void PlanePlain(const TSweepArgs& a, int z, double* out) { PlaneBody<NoVec>(a, z, out); }

bool SweepSupported(TSweepKind kind) {
  switch (kind) {
    case TSweepKind::Plain:
      return true;
    case TSweepKind::Avx2:
      return __builtin_cpu_supports("avx2");
    case TSweepKind::Avx512:
      // The AVX-512 variant also requires AVX2, so a processor without it never gets the AVX-512
      // pair.
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
             __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx2");
  }
  // Reached only for a value outside the enumerators, which then counts as unsupported.
  return false;
}

TSweepKind WidestSweep() {
  // The processor is probed once, on the first call. The order tried is AVX-512, then AVX2, then
  // plain.
  static const TSweepKind widest = SweepSupported(TSweepKind::Avx512) ? TSweepKind::Avx512
                                   : SweepSupported(TSweepKind::Avx2) ? TSweepKind::Avx2
                                                                      : TSweepKind::Plain;
  return widest;
}

const TSweepFunctions& SweepFunctions(TSweepKind kind) {
  static const TSweepFunctions kinds[3] = {
      {SweepPlain, PlanePlain}, {SweepAvx2, PlaneAvx2}, {SweepAvx512, PlaneAvx512}};
  // An unsupported request falls back to the widest supported variant. For example, asking for
  // Avx512 on a processor with only AVX2 gives the AVX2 pair. The kind indexes the table, so its
  // order must match the enumerators' values.
  if (!SweepSupported(kind)) kind = WidestSweep();
  return kinds[static_cast<int>(kind)];
}

const char* SweepName(TSweepKind kind) {
  switch (kind) {
    case TSweepKind::Avx2:
      return "AVX2";
    case TSweepKind::Avx512:
      return "AVX-512";
    // Every other value, including Plain, is named plain.
    default:
      return "plain";
  }
}

}  // namespace tavora
