// One line of the verification table: a computed figure against its reference, and whether the
// difference lies within the tolerance stated for it.
#pragma once

#include <string>
#include <vector>

namespace tavora {

struct TCheckRow {
  std::string Check;     ///< what is compared, with where or when
  std::string Unit;      ///< of the four figures
  double Computed = 0;
  double Reference = 0;
  double Tolerance = 0;  ///< largest |computed − reference| that passes, in Unit
  int Digits = 1;        ///< decimals shown
  bool Informative = false;  ///< shown for context, not judged

  double Difference() const { return Computed - Reference; }
  /// NaN figures never pass.
  bool Pass() const;
};

/// A row judged against max(relative · |reference|, floor).
TCheckRow RelativeRow(std::string check, std::string unit, double computed, double reference,
                      double relative, double floor, int digits);

/// true when every judged row passes.
bool AllPass(const std::vector<TCheckRow>& rows);

}  // namespace tavora
