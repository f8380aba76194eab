// The heat balance of the strand: heat in with the steel at the meniscus, out through the faces
// (mould; secondary cooling by its heat-transfer coefficients and its imposed fluxes; radiation
// and natural convection) and with the steel at the machine end, and the change of the heat
// held, from two outputs of a run and its boundary maps, each face flow by the solver's own
// face rule. Whole strand (both halves of the half-width model), W.
#pragma once

#include <vector>

#include "verify/check_row.h"

namespace tavora {

struct TPlantRunResult;

struct TEnergyBalance {
  double In = 0;           ///< enthalpy at the casting temperature × speed × cross-section
  double Mould = 0;        ///< through the faces inside the mould (from the meniscus to its exit)
  double SprayAlpha = 0;   ///< below the mould: the heat-transfer-coefficient part (sprays)
  double SprayFlux = 0;    ///< below the mould: the imposed-flux part (rollers)
  double Radiation = 0;    ///< below the mould: radiation and natural convection
  double End = 0;          ///< enthalpy carried out at the end of the modelled length
  double Stored = 0;       ///< rate of change of the heat held between the two outputs
  double Out() const { return Mould + SprayAlpha + SprayFlux + Radiation + End; }
  /// In − out − stored: what no term explains (the clamp at the casting temperature included).
  double Residual() const { return In - Out() - Stored; }
};

/// The balance of the run's last two outputs: face flows and the end flow averaged over both,
/// the change of the heat held between them.
TEnergyBalance BalanceOf(const TPlantRunResult& run);

/// The table rows: the terms for information, the residual judged against `tolerance` (a
/// fraction of the heat in).
std::vector<TCheckRow> BalanceRows(const TEnergyBalance& b, double tolerance);

}  // namespace tavora
