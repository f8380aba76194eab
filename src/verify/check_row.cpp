/*
 * Judges check rows: an informative row always passes, any other passes when its difference is
 * finite and within Tolerance, and AllPass needs every row to pass.
 */
#include "verify/check_row.h"

#include <algorithm>
#include <cmath>

namespace tavora {

bool TCheckRow::Pass() const {
  if (Informative) return true;
  const double d = Difference();
  return std::isfinite(d) && std::fabs(d) <= Tolerance;
}

TCheckRow RelativeRow(std::string check, std::string unit, double computed, double reference,
                      double relative, double floor, int digits) {
  TCheckRow row;
  row.Check = std::move(check);
  row.Unit = std::move(unit);
  row.Computed = computed;
  row.Reference = reference;
  // Reference 200, relative 0.01 and floor 0.5 give tolerance 2; reference 0 falls back to the
  // floor.
  row.Tolerance = std::max(relative * std::fabs(reference), floor);
  row.Digits = digits;
  return row;
}

bool AllPass(const std::vector<TCheckRow>& rows) {
  return std::all_of(rows.begin(), rows.end(), [](const TCheckRow& r) { return r.Pass(); });
}

}  // namespace tavora
