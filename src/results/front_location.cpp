/*
 * Places solidification fronts between mesh nodes. LineCrossing interpolates where a line of node
 * temperatures first drops below a threshold, DepthAt turns where a front passes successive nodes
 * into a depth, and LiquidCoreEnd extrapolates where the core closes.
 */
#include "results/front_location.h"

#include <algorithm>
#include <cmath>

namespace tavora {

double LineCrossing(const double* line, int nz, double dz, double Tx, double none) {
  for (int k = 1; k < nz; ++k) {
    if (!(line[k] < Tx)) continue;
    const double d = line[k - 1] - line[k];
    // Reachable only at k = 1 with line[0] already below Tx, because a later equal pair would have
    // returned one slice earlier; it also avoids dividing by zero.
    if (d == 0) return (k - 1) * dz;
    // Example: line[2] = 1500, line[3] = 1480, Tx = 1490 and dz = 10 give a fraction of 0.5 and
    // (0.5 + 2) · 10 = 25 mm.
    return (std::clamp((line[k - 1] - Tx) / d, 0.0, 1.0) + (k - 1)) * dz;
  }
  return none;
}

double DepthAt(const std::vector<double>& passes, double spacing, double b, double cap) {
  if (passes.empty() || !(passes[0] <= b)) return 0.0;
  for (std::size_t n = 1; n < passes.size(); ++n) {
    if (passes[n] <= b) continue;
    const double z0 = passes[n - 1];
    const double z1 = passes[n];
    const double part = z1 > z0 ? (b - z0) / (z1 - z0) : 1.0;
    const double x0 = (n - 1) * spacing;
    const double x1 = n * spacing;
    // Example: spacing 10 at n = 2 gives x0 = 10 and x1 = 20, and part 0.5 gives sqrt(100 + 0.5 ·
    // 300) ≈ 15.8 mm rather than the linear 15.
    return std::min(std::sqrt(x0 * x0 + part * (x1 * x1 - x0 * x0)), cap);
  }
  return cap;
}

double LiquidCoreEnd(double centre, double upper, double lower) {
  const double neighbours = (upper + lower) / 2;
  return centre > neighbours ? centre + (centre - neighbours) / 2 : centre;
}

}  // namespace tavora
