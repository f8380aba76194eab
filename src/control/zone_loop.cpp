/*
 * Works out a zone's flow limits, cuts a wanted set-point to a largest step and to those limits,
 * and runs a per-zone PID around TRTPID. After Sample, a caller passes the value it actually used
 * to Applied, so that a change made by a later limiter undoes that sample's integration.
 */
#include "control/zone_loop.h"

#include <algorithm>
#include <cmath>

#include "cooling/cooling_zone.h"

namespace tavora {

TFlowLimits ZoneFlowLimits(const TCoolingZone& zone) {
  TFlowLimits lim;
  lim.Low = std::max({zone.MinFlow, zone.ChK_Min_O, 0.0});
  double high = 0;
  for (double h : {zone.MaxFlow, zone.ChK_Max_O})
    if (h > 0) high = high > 0 ? std::min(high, h) : h;
  if (!(high > 0)) {
    double largest = zone.Flow();
    for (int i = 0; i < TCoolingZone::kCurvePoints; ++i)
      if (zone.GetChC_V(i) > 0) largest = std::max(largest, zone.GetChC_Flow(i));
    high = 2 * largest;
  }
  // High is never below Low, so Range() is never negative.
  lim.High = std::max(high, lim.Low);
  return lim;
}

TLimitedSetPoint LimitSetPoint(double wanted, double current, const TFlowLimits& lim,
                               double max_change) {
  TLimitedSetPoint out;
  double flow = wanted;
  if (std::isfinite(current) && max_change >= 0) {
    const double moved = std::clamp(wanted, current - max_change, current + max_change);
    out.Slowed = moved != wanted;
    flow = moved;
  }
  if (flow <= lim.Low) {
    flow = lim.Low;
    // AtLimit is set only when the wanted value itself is at or past the limit, not when the rate
    // cut alone left the flow there.
    if (wanted <= lim.Low) out.AtLimit = -1;
  } else if (flow >= lim.High) {
    flow = lim.High;
    if (wanted >= lim.High) out.AtLimit = 1;
  }
  out.Flow = flow;
  return out;
}

double TZoneLoop::Sample(double measured, double target, double feedforward, double current,
                         double low, double high, double max_change, double dt,
                         const TLoopGains& g) {
  // A non-positive dt is taken as 1 s, so the rate stays finite.
  const double period = dt > 0 ? dt : 1.0;
  const double rate = std::max(max_change, 0.0) / period;
  // The coefficients follow the sample period; the filter's and the output's memory stay.
  const double lastmv = pid_.lastmv, last = pid_.lastPIDValue;
  pid_.RTSetPIDParameters(0, target, feedforward, g.Kp, g.Ti > 0 ? 1.0 / g.Ti : 0.0, g.Td, low,
                          high, rate, period, g.Filter);
  if (primed_) {
    pid_.lastmv = lastmv;
    pid_.lastPIDValue = last;
  } else {
    // Bumpless start: the sum is chosen so that this sample's output is the value in force.
    pid_.RTResetErrorTerms();
    pid_.lastmv = measured;
    pid_.lastPIDValue = current;
    const double e = target - measured;
    // Solved so that feedforward + kp·e + kd·e/6 + ki·sumerror equals current; with no integral
    // gain the sum stays 0.
    pid_.sumerror = pid_.ki != 0 ? (current - feedforward - pid_.kp * e - pid_.kd * e / 6) / pid_.ki
                                 : 0.0;
    primed_ = true;
  }
  sum_before_ = pid_.sumerror;
  const double before = pid_.lastPIDValue;
  double u = pid_.RTCalcPID(measured, target);
  // A sample cut by the rate limit integrates nothing either (the clamps already stop it).
  if (std::abs(u - before) >= rate * period * (1 - 1e-9) && u > low && u < high)
    pid_.sumerror = sum_before_;
  asked_ = u;
  return u;
}

void TZoneLoop::Applied(double value) {
  // The comparison uses a relative tolerance, so rounding noise in the applied value does not undo
  // the integration.
  if (!primed_ || std::abs(value - asked_) <= 1e-9 * std::max(1.0, std::abs(value))) return;
  pid_.sumerror = sum_before_;
  pid_.lastPIDValue = value;
}

}  // namespace tavora
