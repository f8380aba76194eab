// One evaluation of the strand's quality at an output, published whole for the views, the API,
// the result workbook and the per-heat log (readers keep it as long as they need it).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "quality/indicators.h"
#include "quality/quality_settings.h"
#include "quality/soft_reduction.h"
#include "quality/solid_fraction.h"

namespace tavora {

struct TQualityState {
  int Output = 0;        ///< the store's calculation number
  double RunTime = 0;    ///< simulated time of the run, s
  double CastLength = 0; ///< mm
  double CastSpeed = 0;  ///< m/min
  int Heat = 0;
  int SteelId = 0;
  TQualitySettings Settings;
  double TroughLow = 0, TroughHigh = 0;  ///< the band in use, °C
  TQualityPlant Plant;
  TFractionProfile Profile;
  TSoftReductionPlan Plan;
  std::vector<TIndicator> Indicators;

  /// Per group: -1 nothing judged, 0 every judged indicator inside, else the count crossed.
  std::array<int, 5> GroupState() const;
};

}  // namespace tavora
