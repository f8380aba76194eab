// A zone's cooling curve at any casting speed: the curve's parabola inside its speed range,
// and outside it a bounded continuation instead of the held actual flow.
#pragma once

namespace tavora {

class TCoolingZone;

/// Where a speed lies against a curve.
enum class TCurveRange { Inside, Below, Above, NoCurve };

struct TCurveFlow {
  double Flow = 0;                         ///< l/min, within the set-point clamp
  TCurveRange Range = TCurveRange::NoCurve;
  double First = 0, Last = 0;              ///< the curve's first and last speed, m/min
  double Used = 0;                         ///< the speed the flow belongs to, m/min
};

/// The curve flow at speed v (m/min). Inside the curve's speeds: its least-squares parabola
/// (the piecewise-linear curve when no parabola can be fitted). Beyond either end the end
/// segment's slope continues the flow for `extrapolate` × the curve's speed span, and the flow
/// is held beyond that. Clamped to the zone's set-point clamp when it has one. A zone without
/// curve points keeps its actual flow.
TCurveFlow CurveFlowAt(TCoolingZone& zone, double v, double extrapolate);

}  // namespace tavora
