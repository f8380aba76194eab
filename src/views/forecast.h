// What the Forecast view shows beside the forecast's curves: the live run's present values, from
// the store's published state and the heat.
#pragma once

#include <string>

#include "results/field_measures.h"

namespace tavora {

class TInitData;

struct TForecastLive {
  bool Running = false;         ///< a simulation runs and has an analysed output
  double Speed = 0, TCast = 0;  ///< m/min, °C
  TFieldMeasures Now;           ///< the live field's measures (when Running)
  TMeasurePoints Points;
  double SpeedLowest = 0, SpeedHighest = 0;  ///< the plant's range, m/min
  /// The live strand does not fill the machine (dummy bar still in, or tail out): a forecast
  /// computes the machine full of strand.
  bool PartlyFilled = false;
  std::string Accuracy;  ///< how close the figures of this mesh are to the converged ones
};

/// Takes the published field without waiting for the solver; the plant values under the model
/// lock (the caller must not hold it).
TForecastLive ForecastLive(TInitData& d, bool running);

}  // namespace tavora
