/*
 * Computes the nozzle editor's charts on a copy of a nozzle, so the edited inputs never change the
 * nozzle itself. The copy takes the nozzle's parameters and the new inputs, is initialised, and is
 * then sampled into one flow curve per air pressure and two heat-transfer profiles through its
 * axis nodes. NozzlesOfType counts how many layout nozzles use one nozzle type.
 */
#include "views/nozzle_editor.h"

#include "app/init_data.h"
#include "caster/nozzle_layout.h"
#include "cooling/nozzle.h"
#include "platform/number_format.h"

namespace tavora {

TNozzleInput InputOf(const TNozzle& nozzle) {
  // The third member of the input is set to 0 here rather than taken from the nozzle.
  return {nozzle.FlowO, nozzle.CastingSpeedO, 0, nozzle.TemperatureWaterO};
}

TNozzleCharts NozzleCalculation(const TNozzle& nozzle, const TNozzleInput& input, double dx,
                                double dz) {
  TNozzle copy;
  static_cast<TNozzleParameters&>(copy) = nozzle;
  copy.Nozzle = nozzle.Nozzle;
  copy.FlowO = input.WaterFlow;
  copy.CastingSpeedO = input.CastingSpeed;
  copy.TemperatureWaterO = input.WaterTemperature;
  // The copy is initialised with the new inputs before any value below is read from it.
  copy.InitCharacteristic();
  copy.InitCalculation(dx, dz);
  copy.EvalueFlow();

  TNozzleCharts charts;
  for (int c = 0; c < TNozzleParameters::kCurves; ++c) {
    // Curve 0 is always drawn; a later curve only when its air pressure is positive (NaN fails the
    // test too), so unused slots are skipped.
    if (c > 0 && !(copy.PressureAir[c] > 0)) continue;
    TNozzleSeries s{Format("Air %g", copy.PressureAir[c]), {}, {}};
    for (int i = 0; i < TNozzleParameters::kPoints; ++i) {
      s.x.push_back(copy.GetPressure(i));
      s.y.push_back(copy.GetFlow(i, c));
    }
    charts.Characteristic.push_back(std::move(s));
  }
  TNozzleSeries along{"Along the strand", {}, {}}, across{"Across the strand", {}, {}};
  for (int j = 0; j < copy.NZ; ++j) {
    // Positions are offsets from the axis node in grid steps: with AxisZ 10 and dZ 5, node 12 lies
    // at 10.
    along.x.push_back((j - copy.AxisZ()) * copy.dZ);
    along.y.push_back(copy.GetHTC(copy.AxisX(), j));
  }
  for (int i = 0; i < copy.NX; ++i) {
    across.x.push_back((i - copy.AxisX()) * copy.dX);
    across.y.push_back(copy.GetHTC(i, copy.AxisZ()));
  }
  charts.HeatTransfer = {std::move(along), std::move(across)};
  return charts;
}

int NozzlesOfType(const TInitData& data, int index) {
  if (!data.VoNozzleLayout) return 0;
  int count = 0;
  for (TSideType side : {TSideType::SmallR, TSideType::LargeR, TSideType::Side})
    for (int r = 0; r < data.VoNozzleLayout->GetNuRow(side); ++r) {
      const TRowNozzle& row = data.VoNozzleLayout->GetNozzle(r, side);
      // Rows hold a one-based nozzle id while `index` is zero-based, so index 0 counts rows with
      // IDNozzle 1; every matching row on any of the three sides adds its NumberNozzle.
      if (row.IDNozzle == index + 1) count += row.NumberNozzle;
    }
  return count;
}

}  // namespace tavora
