// Mesh convergence of a figure on three meshes refined by a factor 2 (coarse f1, medium f2,
// fine f3): the observed order, the extrapolated value, and the default mesh's (the medium one's)
// distance to it.
#pragma once

#include <string>
#include <vector>

#include "verify/check_row.h"

namespace tavora {

struct TRichardson {
  double Order = 0;         ///< observed order p (NaN when the sequence does not converge)
  double Extrapolated = 0;  ///< f3 + (f3 − f2) / (2^p − 1), or f3 when it does not converge
  bool Monotone = false;    ///< the differences keep their sign and shrink
};

/// The extrapolation of f1, f2, f3. A sequence whose differences change sign or grow gives no
/// order; the finest value then stands for the converged one.
TRichardson Extrapolate(double f1, double f2, double f3);

/// One figure of the study with its target against the extrapolated value.
struct TConvergenceFigure {
  std::string Name, Unit;
  double F1 = 0, F2 = 0, F3 = 0;
  double Relative = 0, Floor = 0;  ///< target: max(relative · |converged|, floor)
  int Digits = 1;
  TRichardson Fit;
  /// The default (medium) mesh's figure against the converged one.
  TCheckRow Row() const;
};

}  // namespace tavora
