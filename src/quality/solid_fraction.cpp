/*
 * Turns the steel's enthalpy into solid fractions and finds the soft-reduction window.
 * TSolidFraction tabulates H over [TS, TL] once and maps each temperature to a fraction by linear
 * interpolation in that table. FractionProfile applies it to every node of a field snapshot to get
 * per-slice centre-line and cross-section values. FindWindow then places the window where the
 * centre-line fraction first reaches each target.
 */
#include "quality/solid_fraction.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "results/temperature_file.h"

namespace tavora {

TSolidFraction::TSolidFraction(const std::function<double(double)>& enthalpy, double TS,
                               double TL, int points)
    : TS_(TS), TL_(TL) {
  // Invalid input leaves H_ empty, so Valid() is false and At returns 0 for every temperature.
  if (!(TL > TS) || points < 2) return;
  H_.resize(static_cast<std::size_t>(points));
  // Equal temperature steps. For example, TS 1400, TL 1500 and 101 points give 1 K per step.
  for (int n = 0; n < points; ++n) H_[n] = enthalpy(TS + (TL - TS) * n / (points - 1));
  // A table that does not rise through the freezing range cannot say how much latent heat is
  // gone: fall back to a fraction linear in the temperature.
  if (!(H_.back() > H_.front()))
    for (int n = 0; n < points; ++n) H_[n] = n;
}

double TSolidFraction::At(double T) const {
  if (!Valid()) return 0;
  if (T >= TL_) return 0;
  if (T <= TS_) return 1;
  // u is the position in the table. For example, T 1450 in the range above gives u 50 exactly.
  const double u = (T - TS_) / (TL_ - TS_) * static_cast<double>(H_.size() - 1);
  // The min keeps n + 1 inside the table when u reaches its last index.
  const std::size_t n = std::min(static_cast<std::size_t>(u), H_.size() - 2);
  const double f = u - static_cast<double>(n);
  const double H = H_[n] + f * (H_[n + 1] - H_[n]);
  // With the linear fallback (H = n) this is 1 − u/(size − 1), so T 1450 gives 0.5.
  return std::clamp((H_.back() - H) / (H_.back() - H_.front()), 0.0, 1.0);
}

TFractionProfile FractionProfile(const TFieldSnapshot& field, const TSolidFraction& fs,
                                 double level) {
  TFractionProfile p;
  if (!field.HasField() || !fs.Valid()) return p;
  const int nz = field.nz, nw = field.nw, nh = field.nh;
  p.Position.resize(nz);
  p.Centre.resize(nz);
  p.Section.resize(nz);
  // For odd nh both indices are the middle layer (5 → 2 and 2); for even nh they are the two
  // layers beside it (6 → 2 and 3).
  const int upper = (nh - 1) / 2, lower = nh / 2;
  for (int k = 0; k < nz; ++k) {
    p.Position[k] = k * field.dz + level;
    p.Centre[k] = (fs.At(field.T(0, upper, k)) + fs.At(field.T(0, lower, k))) / 2;
    double sum = 0;
    for (int i = 0; i < nw; ++i)
      for (int j = 0; j < nh; ++j) sum += fs.At(field.T(i, j, k));
    // The section value is the plain mean of the fractions over all nw × nh nodes of the slice.
    p.Section[k] = sum / (static_cast<double>(nw) * nh);
  }
  return p;
}

double FirstReach(const std::vector<double>& position, const std::vector<double>& values,
                  double target) {
  const std::size_t n = std::min(position.size(), values.size());
  for (std::size_t k = 0; k < n; ++k) {
    // Slices below the target are skipped; the first slice at or above it ends the search.
    if (values[k] < target) continue;
    if (k == 0) return position[0];
    const double a = values[k - 1], b = values[k];
    // For example, 0.2 at 1000 mm and 0.4 at 1100 mm with target 0.3 give f 0.5, so the result is
    // 1050 mm. A flat step gives that slice's own position.
    const double f = b > a ? (target - a) / (b - a) : 1.0;
    return position[k - 1] + f * (position[k] - position[k - 1]);
  }
  return std::numeric_limits<double>::quiet_NaN();
}

TWindow FindWindow(const TFractionProfile& profile, double fs_start, double fs_end) {
  // Both ends come from the centre line; a NaN end makes PlanSoftReduction treat the window as
  // unknown.
  return {FirstReach(profile.Position, profile.Centre, fs_start),
          FirstReach(profile.Position, profile.Centre, fs_end)};
}

}  // namespace tavora
