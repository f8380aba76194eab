// The text of one face's two boundary files (coefficients with the surroundings temperature,
// and the imposed flux), kept row by row between assemblies.
#pragma once

#include <string>
#include <vector>

namespace tavora {

using T1Ddouble = std::vector<double>;
using T2Ddouble = std::vector<std::vector<double>>;

/// m[iz][i], or 0 where the map has no such value.
double MapValue(const T2Ddouble& m, int iz, int i);

class TFaceText {
 public:
  /// Which of the two texts differ from what Update last produced.
  struct TChanged {
    bool alfa = false;
    bool flux = false;
  };

  /// Brings the texts up to the maps of `nz` rows by `across` values at the spacing `dz` (mm).
  /// Only rows whose values changed (bit for bit) are formatted again: formatting the numbers
  /// is most of the cost of writing the files, and most rows stay the same from one pass to the
  /// next.
  TChanged Update(const T2Ddouble& alfa, const T2Ddouble& flux, const T1Ddouble& tok, int nz,
                  int across, double dz);

  /// The coefficient file: a head line of the row and value counts, then per row its position,
  /// the values and the surroundings temperature.
  std::string AlfaText() const { return Join(alfa_rows_); }
  /// The flux file: the same head line, then per row its position and the values.
  std::string FluxText() const { return Join(flux_rows_); }

 private:
  std::string Join(const std::vector<std::string>& rows) const;

  int nz_ = -1, across_ = -1;
  double dz_ = 0;
  std::string head_;
  std::vector<std::string> alfa_rows_, flux_rows_;
  /// Per row the bit patterns the texts were made from: `across` coefficients, the
  /// surroundings temperature, `across` fluxes.
  std::vector<double> values_;
};

}  // namespace tavora
