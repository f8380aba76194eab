// Speed advice: the highest casting speed within the plant's range that keeps the metallurgical
// length inside the limit at the end of the horizon, found by bisection with a few forecasts.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "forecast/forecast.h"

namespace tavora {

class TInitData;

/// The speeds the plant's cooling is set up for: the smallest and largest speed points of the
/// zones' cooling curves, inside the range where the cooling control works (0.01 … 2 m/min);
/// 0.3 … 2 m/min when no curve has a point. Reads the plant under the model lock.
void PlantSpeedRange(TInitData& d, double& lowest, double& highest);

struct TSpeedAdvice {
  bool Ok = false;  ///< the search ran to its end
  bool Cancelled = false;
  std::string Error;
  bool Found = false;              ///< some speed of the range keeps the length inside the limit
  double Speed = 0;                ///< the advice, m/min (rounded down to 0.01)
  double Lowest = 0, Highest = 0;  ///< the range searched, m/min
  double Limit = 0;                ///< mm from the meniscus
  double Metallurgical = 0;        ///< metallurgical length at the end of the horizon at Speed, mm
  int Forecasts = 0;
  double Output = 0;  ///< the sampling interval of the search's forecasts, s
};

/// Sampling interval of the search's forecasts, s: the speed is applied from the start, so only
/// the end of each horizon matters, and fewer analyses make each forecast quicker.
inline constexpr double kAdviceOutput = 30;
/// Bisection steps after the two ends of the range.
inline constexpr int kAdviceSteps = 4;

/// `base` gives the horizon, the casting temperature, the cooling and the limit; its speed is
/// replaced by the candidates (as a step at the start). Never throws.
TSpeedAdvice AdviseSpeed(const TForecastStart& start, const TForecastPlan& base, double lowest,
                         double highest, const std::atomic<bool>* cancel = nullptr,
                         const std::function<void(double)>& progress = {});

}  // namespace tavora
