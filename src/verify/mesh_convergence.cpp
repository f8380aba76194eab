/*
 * Richardson extrapolation of three figures on meshes refined by two, and the row judging the
 * default mesh against the converged value.
 */
#include "verify/mesh_convergence.h"

#include <cmath>
#include <limits>

namespace tavora {

TRichardson Extrapolate(double f1, double f2, double f3) {
  TRichardson r;
  r.Order = std::numeric_limits<double>::quiet_NaN();
  r.Extrapolated = f3;
  const double d12 = f1 - f2, d23 = f2 - f3;
  if (!std::isfinite(d12) || !std::isfinite(d23)) return r;
  if (d23 == 0) {
    // Already converged on the medium mesh (or the two agree to the last digit).
    r.Monotone = true;
    r.Order = std::numeric_limits<double>::infinity();
    return r;
  }
  // For example, 10, 12, 12.5 gives d12 = −2 and d23 = −0.5, hence p = 2 and a converged value of
  // 12.5 + 0.5/3 = 12.667.
  if ((d12 > 0) != (d23 > 0) || std::fabs(d23) >= std::fabs(d12)) return r;
  r.Monotone = true;
  r.Order = std::log(d12 / d23) / std::log(2.0);
  r.Extrapolated = f3 + (f3 - f2) / (std::pow(2.0, r.Order) - 1);
  return r;
}

TCheckRow TConvergenceFigure::Row() const {
  return RelativeRow("Convergence: " + Name + ", default mesh vs converged", Unit, F2,
                     Fit.Extrapolated, Relative, Floor, Digits);
}

}  // namespace tavora
