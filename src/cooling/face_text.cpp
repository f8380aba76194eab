/*
 * Keeps the formatted text of the two boundary files row by row and reformats only what changed.
 * Update packs each row's coefficients, surroundings temperature and fluxes into one buffer and
 * compares it bit for bit with the copy kept in values_. A row is rewritten only when its part
 * differs, and a change of row count, width or spacing rebuilds everything. AlfaText and FluxText
 * then put the shared head line in front of the kept rows.
 */
#include "cooling/face_text.h"

#include <fmt/format.h>

#include <cstring>
#include <iterator>

#include "platform/number_format.h"

namespace tavora {

double MapValue(const T2Ddouble& m, int iz, int i) {
  // Negative or out-of-range indexes give 0, so a short or ragged map reads as zeros rather than
  // failing.
  if (iz < 0 || i < 0 || static_cast<size_t>(iz) >= m.size()) return 0.0;
  const auto& row = m[static_cast<size_t>(iz)];
  return static_cast<size_t>(i) < row.size() ? row[static_cast<size_t>(i)] : 0.0;
}

namespace {

// Bit patterns, not values: -0.0 and 0.0 are written differently, and a NaN equals itself here.
bool SameBits(const double* a, const double* b, size_t n) {
  return std::memcmp(a, b, n * sizeof(double)) == 0;
}

}  // namespace

TFaceText::TChanged TFaceText::Update(const T2Ddouble& alfa, const T2Ddouble& flux,
                                      const T1Ddouble& tok, int nz, int across, double dz) {
  TChanged changed;
  // The spacing is compared by bits, like the row values, so the kept rows are judged by the same
  // rule.
  const bool reshaped = nz != nz_ || across != across_ || std::memcmp(&dz, &dz_, sizeof dz) != 0;
  if (reshaped) {
    nz_ = nz, across_ = across, dz_ = dz;
    head_.clear();
    fmt::format_to(std::back_inserter(head_), "{:>10}{:>10}\n", nz, across);
    alfa_rows_.assign(static_cast<size_t>(nz), std::string());
    flux_rows_.assign(static_cast<size_t>(nz), std::string());
    changed = {true, true};
  }
  const size_t a = static_cast<size_t>(across);
  // Row layout in values_: `across` coefficients, then the surroundings temperature at index a,
  // then `across` fluxes. For across 4 that is a stride of 9: 0…3 coefficients, 4 temperature, 5…8
  // fluxes.
  const size_t stride = 2 * a + 1;
  values_.resize(static_cast<size_t>(nz) * stride);
  std::vector<double> row(stride);
  for (int iz = 0; iz < nz; ++iz) {
    for (int i = 0; i < across; ++i) {
      row[static_cast<size_t>(i)] = MapValue(alfa, iz, i);
      row[a + 1 + static_cast<size_t>(i)] = MapValue(flux, iz, i);
    }
    row[a] = static_cast<size_t>(iz) < tok.size() ? tok[static_cast<size_t>(iz)] : 0.0;
    double* kept = values_.data() + static_cast<size_t>(iz) * stride;
    // The coefficient text also prints the surroundings temperature, so its comparison covers a+1
    // values.
    const bool new_alfa = reshaped || !SameBits(kept, row.data(), a + 1);
    const bool new_flux = reshaped || !SameBits(kept + a + 1, row.data() + a + 1, a);
    // An unchanged row keeps both its text and its kept values.
    if (!new_alfa && !new_flux) continue;
    std::memcpy(kept, row.data(), stride * sizeof(double));
    // The row position is index times spacing; for iz 3 and dz 50 it is 150.
    const double z = iz * dz;
    if (new_alfa) {
      std::string& text = alfa_rows_[static_cast<size_t>(iz)];
      text.clear();
      AppendFixed(text, z, 3, 10);
      for (size_t i = 0; i < a; ++i) AppendFixed(text, row[i], 3, 10);
      AppendFixed(text, row[a], 1, 10);
      text.push_back('\n');
      changed.alfa = true;
    }
    if (new_flux) {
      std::string& text = flux_rows_[static_cast<size_t>(iz)];
      text.clear();
      AppendFixed(text, z, 3, 10);
      for (size_t i = 0; i < a; ++i) AppendFixed(text, row[a + 1 + i], 1, 16);
      text.push_back('\n');
      changed.flux = true;
    }
  }
  return changed;
}

// The total size is summed first, so the result is allocated once.
std::string TFaceText::Join(const std::vector<std::string>& rows) const {
  size_t size = head_.size();
  for (const auto& r : rows) size += r.size();
  std::string out;
  out.reserve(size);
  out += head_;
  for (const auto& r : rows) out += r;
  return out;
}

}  // namespace tavora
