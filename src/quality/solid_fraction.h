// The solid fraction of the strand along its length, from the steel's enthalpy: a node holds
// the fraction of the latent heat it has given up, (H(TL) − H(T)) / (H(TL) − H(TS)), between 0
// above the liquidus and 1 below the solidus. The soft-reduction window lies between two
// fractions on the centre line (width centre, middle of the thickness).
#pragma once

#include <functional>
#include <vector>

namespace tavora {

struct TFieldSnapshot;

/// The steel's enthalpy over its freezing range, tabulated once per output so that the field's
/// nodes need no call into the steel.
class TSolidFraction {
 public:
  TSolidFraction() = default;
  /// `enthalpy` is the steel's H(T) (any unit); TS below TL.
  TSolidFraction(const std::function<double(double)>& enthalpy, double TS, double TL,
                 int points = 101);
  /// The fraction at temperature T, 0 … 1.
  double At(double T) const;
  bool Valid() const { return TL_ > TS_ && !H_.empty(); }
  double TS() const { return TS_; }
  double TL() const { return TL_; }

 private:
  double TS_ = 0, TL_ = 0;
  std::vector<double> H_;  ///< H at equal steps from TS to TL
};

/// Along the strand, one value per slice.
struct TFractionProfile {
  std::vector<double> Position;  ///< mm from the mould top (slice k at k·dz + level)
  std::vector<double> Centre;    ///< centre line (i 0, middle of the thickness)
  std::vector<double> Section;   ///< mean over the whole cross-section's nodes
};

/// The profiles of a field; empty without one. The middle of an even count of layers is the
/// mean of the two layers beside it.
TFractionProfile FractionProfile(const TFieldSnapshot& field, const TSolidFraction& fs,
                                 double level);

/// Where `values` (rising along `position`, as a solid fraction does) first reaches `target`,
/// placed linearly between the slices; NaN when it never does. A profile that starts at or
/// above the target gives its first position.
double FirstReach(const std::vector<double>& position, const std::vector<double>& values,
                  double target);

/// The soft-reduction window, mm from the mould top; NaN for an end the strand does not reach.
struct TWindow {
  double Start = 0;
  double End = 0;
};
TWindow FindWindow(const TFractionProfile& profile, double fs_start, double fs_end);

}  // namespace tavora
