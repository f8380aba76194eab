/*
 * Works out the plant's speed range from the cooling curves and searches it for the highest speed
 * whose forecast keeps the metallurgical length inside the limit at the end of the horizon.
 * AdviseSpeed forecasts the highest speed first, then the lowest, then up to kAdviceSteps
 * bisection midpoints. Each candidate is applied as a step from the start. A failed or cancelled
 * forecast ends the search with Ok left false.
 */
#include "forecast/speed_advice.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "app/init_data.h"
#include "cooling/cooling_zone.h"
#include "cooling/secondary_cooling.h"

namespace tavora {

namespace {
constexpr double kControlLowest = 0.01, kControlHighest = 2.0;  // m/min
}

void PlantSpeedRange(TInitData& d, double& lowest, double& highest) {
  // Zero means no point seen yet, so the first positive point sets lowest.
  lowest = highest = 0;
  std::lock_guard lock(d.ModelLock);
  if (d.VoSecondaryCooling) {
    const TSecondaryCooling& cooling = *d.VoSecondaryCooling;
    for (int j = 0; j < cooling.NCircle(); ++j) {
      const TCoolingZone* zone = cooling.GetZone(j);
      if (!zone) continue;
      for (int i = 0; i < TCoolingZone::kCurvePoints; ++i) {
        const double v = zone->GetChC_V(i);
        // Curve points that are zero, negative or NaN are skipped.
        if (!(v > 0)) continue;
        lowest = lowest > 0 ? std::min(lowest, v) : v;
        highest = std::max(highest, v);
      }
    }
  }
  lowest = std::clamp(lowest, kControlLowest, kControlHighest);
  highest = std::clamp(highest, kControlLowest, kControlHighest);
  // If clamping collapses the range, for example when every point is 2.5 m/min and both ends clamp
  // to 2.0, the fixed 0.3 … 2 range is used.
  if (!(highest > lowest)) lowest = 0.3, highest = kControlHighest;
}

TSpeedAdvice AdviseSpeed(const TForecastStart& start, const TForecastPlan& base, double lowest,
                         double highest, const std::atomic<bool>* cancel,
                         const std::function<void(double)>& progress) {
  TSpeedAdvice advice;
  advice.Lowest = lowest;
  advice.Highest = highest;
  advice.Output = kAdviceOutput;
  if (!(lowest > 0) || !(highest >= lowest)) {
    advice.Error = "the speed range is empty";
    return advice;
  }
  // The total is the most forecasts the search can run. The third forecast (done = 2) at half way
  // reports (2 + 0.5) / 6 ≈ 0.42. An early end simply stops the bar.
  const int total = 2 + kAdviceSteps;
  // The metallurgical length at the end of the horizon at speed v; false when the forecast did
  // not run (the reason is kept).
  auto end_length = [&](double v, double& length) {
    TForecastPlan plan = base;
    plan.Speed = v;
    plan.Ramp = 0;
    // Advice forecasts never sample more often than kAdviceOutput.
    plan.Output = std::max(base.Output, kAdviceOutput);
    const int done = advice.Forecasts;
    auto part = [&](double f) {
      if (progress) progress((done + f) / total);
    };
    const TForecastResult r = RunForecast(start, plan, cancel, part);
    ++advice.Forecasts;
    advice.Limit = r.Limit;
    advice.Cancelled = r.Cancelled;
    if (!r.Ok || r.Samples.empty()) {
      // A cancel leaves Error empty; Cancelled tells the caller why the search stopped.
      if (!r.Cancelled) advice.Error = r.Error.empty() ? "a forecast failed" : r.Error;
      return false;
    }
    length = r.Samples.back().MetallurgicalMax;
    return true;
  };

  double at_high = 0, at_low = 0;
  if (!end_length(highest, at_high)) return advice;
  // The highest speed already keeps the length inside the limit, so no search is needed.
  if (at_high < advice.Limit) {
    advice.Found = true;
    advice.Speed = highest;
    advice.Metallurgical = at_high;
    advice.Ok = true;
    return advice;
  }
  if (!end_length(lowest, at_low)) return advice;
  // Even the lowest speed reaches the limit. The search has finished (Ok) but Found stays false.
  if (at_low >= advice.Limit) {
    advice.Speed = lowest;
    advice.Metallurgical = at_low;
    advice.Ok = true;
    return advice;
  }
  // The length grows with the speed: keep a speed inside the limit (lo) and one beyond (hi).
  double lo = lowest, hi = highest, at_lo = at_low;
  // Each step halves the bracket: a 0.3 … 2 range, 1.7 wide, ends 0.10625 wide after 4 steps.
  for (int step = 0; step < kAdviceSteps; ++step) {
    const double mid = (lo + hi) / 2;
    double length = 0;
    if (!end_length(mid, length)) return advice;
    if (length < advice.Limit)
      lo = mid, at_lo = length;
    else
      hi = mid;
  }
  advice.Found = true;
  // The advice is rounded down to 0.01 m/min. The 1e-9 keeps 1.25, which may come out as
  // 124.99999… when multiplied by 100, at 1.25 rather than 1.24. The max keeps the result no lower
  // than lowest.
  advice.Speed = std::max(lowest, std::floor(lo * 100 + 1e-9) / 100);
  advice.Metallurgical = at_lo;
  advice.Ok = true;
  return advice;
}

}  // namespace tavora
