// The nozzle-type editor's data: the values of a chosen type, its characteristic (water flow
// against pressure, one curve per air pressure) and its heat-transfer characteristic at an
// operating point of the editor's own. The types themselves are shown only, never changed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "views/editor.h"

namespace tavora {

class TInitData;
class TNozzle;

/// The editor's "Actual Input": the operating point of "Calculation".
struct TNozzleInput {
  double WaterFlow = 10;         ///< l/min through one nozzle
  double CastingSpeed = 1.0;     ///< m/min
  double AirFlow = 0;            ///< shown with the point; the correlation does not take it
  double WaterTemperature = 15;  ///< °C
};

struct TNozzleSeries {
  std::string Name;
  std::vector<double> x, y;
};

/// The two charts of one type: flow [l/min] against water pressure per air curve, and the
/// heat-transfer coefficient [W/(m²K)] through the nozzle axis along and across the strand
/// [mm from the axis].
struct TNozzleCharts {
  std::vector<TNozzleSeries> Characteristic;
  std::vector<TNozzleSeries> HeatTransfer;
};

/// The operating point a type holds, as the editor first shows it.
TNozzleInput InputOf(const TNozzle& nozzle);

/// Rebuilds the characteristic and the map of a copy of `nozzle` on the mesh spacings (across,
/// along; mm) at the operating point `input`, and returns its charts. Throws when the map cannot
/// be built (no area, a casting speed not above 0, a spacing not above 0).
TNozzleCharts NozzleCalculation(const TNozzle& nozzle, const TNozzleInput& input, double dx,
                                double dz);

/// Nozzles of type `index` (from 0) in the rows of every face of the container's layout.
int NozzlesOfType(const TInitData& data, int index);

/// The nozzle-type editor: shows the types, never writes them.
std::unique_ptr<TEditor> MakeNozzleEditor();

}  // namespace tavora
