// The mould editor's shown values: what the heat balance and the oscillation give (face heats,
// mean fluxes and coefficients, water temperature rises, level, negative-strip time, mark depth,
// powder consumption and the heat the powder takes).
#pragma once

#include <array>
#include <memory>

#include "views/editor.h"

namespace tavora {

class TMould;

/// Per face in the order SR, LR, left, right.
struct TMouldShown {
  double Level = 0;              ///< mm below the mould top
  double Tstrip = 0;             ///< s
  double Dmarks = 0;             ///< mm
  double Qpowder = 0;            ///< kg/m²
  double HeatPowder = 0;         ///< heat the powder takes, W (of the last heat balance)
  std::array<double, 4> Dt{};    ///< water temperature rise, K
  std::array<double, 4> Q{};     ///< face heat, W
  std::array<double, 4> Flux{};  ///< mean heat flux, W/m²
  std::array<double, 4> HTC{};   ///< mean heat-transfer coefficient, W/(m²K)
  double Qoverall = 0;           ///< W
  bool Distribution = false;     ///< the maps have been computed
};

/// The oscillation quantities are computed afresh (and stored in the mould), the heat-balance
/// values are those of the last computation.
TMouldShown MouldShown(TMould& mould);

/// The mould editor ("Mold"): pages "Basic", "Distribution", powder and breakout thermocouples.
std::unique_ptr<TEditor> MakeMouldEditor();

}  // namespace tavora
