// The sweep of the explicit enthalpy step over a block of slices, in one variant per vector unit
// (plain, AVX2, AVX-512), chosen at run time. Every variant rounds as the plain sweep does (the
// same IEEE operations in the same order, no fused multiply-add; on AVX-512, natural
// convection's power by a vector method that returns the C library's result bit for bit, see
// power_vector.h), so all give the same field bit for bit; they differ only in speed.
//
// Each slice is done in whole-slice passes: the flows through every x, y and z face from the old
// temperatures, then the new enthalpy and temperature of every node. Only the flow through the
// lower z-face is carried to the next slice.
#pragma once

#include <cstddef>

namespace tavora {

/// Vector units the sweep is built for, narrowest first.
enum class TSweepKind { Plain, Avx2, Avx512 };

/// What the sweep reads, gathered once per step: plain pointers only, so that the variants need
/// nothing but this header and the per-node arithmetic.
struct TSweepArgs {
  int n = 0, m = 0, kk = 0;    ///< nodes across the half width, the thickness, slices
  double* T = nullptr;         ///< °C, [(z · m + y) · n + x]
  double* E = nullptr;         ///< J/m³, same layout
  const double* K = nullptr;   ///< conductivity per whole degree (table column in use)
  const double* dK = nullptr;  ///< K[i + 1] − K[i]
  const double* EP = nullptr;  ///< volumetric enthalpy per whole degree, one spare row at the end
  double Tminimal = 600;
  // Mesh coefficients per slice kind (0: half cells at the meniscus and end, 1: interior), [y·n+x].
  const double* vx[2] = {nullptr, nullptr};
  const double* vy[2] = {nullptr, nullptr};
  const double* vytop[2] = {nullptr, nullptr};  ///< [x]
  const double* cc[2] = {nullptr, nullptr};
  const double* czin = nullptr;   ///< z-face coefficient towards an interior slice
  const double* czend = nullptr;  ///< z-face area at the meniscus and the end
  /// All bits set except at x = 0, where no flow enters from the x side (the centre plane).
  const double* xkeep = nullptr;
  // Boundary maps: broad faces [z · n + x], side face [z · m + y], surroundings per slice [z].
  const double *ALFXH = nullptr, *ALFXD = nullptr, *ALFY = nullptr;
  const double *QTOKXH = nullptr, *QTOKXD = nullptr, *QTOKY = nullptr;
  const double *TOMH = nullptr, *TOMD = nullptr, *TOMY = nullptr;
  double dt = 0, vps = 0, c = 0, tp = 0, EPnula = 0;
  /// When set (the step before an output), each slice's new T and E are copied there as well,
  /// while they are still in cache: the output's copy of the field then costs next to nothing.
  double* KeepT = nullptr;
  double* KeepE = nullptr;
};

/// Working rows of one thread, sized for one slice (allocated outside the step).
struct TSweepScratch {
  double* Y = nullptr;   ///< (m + 1) · n: [0, n) upper face, then each node's flow to y + 1
  double* X = nullptr;   ///< n · m + 1: [i + 1] each node's flow to x + 1 (side face at the end)
  double* Z = nullptr;   ///< n · m: each node's flow through its lower z-face
  double* En = nullptr;  ///< n · m: new enthalpy
  double* Tn = nullptr;  ///< n · m: new temperature
  int* Marked = nullptr;  ///< n · m: the nodes the update pass left (see UpdatePass)
  /// The side face gathered into rows of its own (temperature, area, flux, coefficient, flow),
  /// each SideRow(m) long, so that it is swept on the vector like the broad faces.
  double* Side = nullptr;
  static int SideRow(int m) { return (m + 7) / 8 * 8 + 8; }
};

/// Sweeps slices z0 … z1 − 1 (0-based). `plane` holds on entry the flow through the upper z-face
/// of slice z0 (as seen from above) and on exit that through the lower face of slice z1 − 1. When
/// `below` is given, the flow through the lower face of slice z1 − 1 is taken from it (computed
/// from the old field before the next block was swept).
using TSweepFn = void (*)(const TSweepArgs& a, int z0, int z1, double* plane, const double* below,
                          const TSweepScratch& s);
/// The flow through the lower z-face of interior slice z from the old field, into out (n · m).
using TPlaneFn = void (*)(const TSweepArgs& a, int z, double* out);

struct TSweepFunctions {
  TSweepFn Sweep = nullptr;
  TPlaneFn Plane = nullptr;
};

/// The variant's functions; a kind the machine cannot run falls back to the widest it can.
const TSweepFunctions& SweepFunctions(TSweepKind kind);
/// true when this processor runs the variant.
bool SweepSupported(TSweepKind kind);
/// The widest variant this processor runs.
TSweepKind WidestSweep();
/// "plain", "AVX2", "AVX-512".
const char* SweepName(TSweepKind kind);

// The variants, each in its own translation unit.
void SweepPlain(const TSweepArgs&, int, int, double*, const double*, const TSweepScratch&);
void PlanePlain(const TSweepArgs&, int, double*);
void SweepAvx2(const TSweepArgs&, int, int, double*, const double*, const TSweepScratch&);
void PlaneAvx2(const TSweepArgs&, int, double*);
void SweepAvx512(const TSweepArgs&, int, int, double*, const double*, const TSweepScratch&);
void PlaneAvx512(const TSweepArgs&, int, double*);
/// std::pow(x[i], p) for n values by the AVX-512 sweep's power (only where the processor has the
/// unit); returns how many of them it left to std::pow.
int PowerAvx512(const double* x, double p, double* out, int n);

}  // namespace tavora
