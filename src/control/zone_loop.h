// The pieces every zone's set-point passes through: the zone's flow limits, the limiter of
// size and rate, and the loop that holds a zone-end surface temperature on its target.
#pragma once

#include "cooling/rtpid.h"

namespace tavora {

class TCoolingZone;

/// Set-point limits of a zone, l/min.
struct TFlowLimits {
  double Low = 0, High = 0;
  double Range() const { return High - Low; }
};

/// The zone's limits: its flow range (MinFlow, MaxFlow) narrowed by the set-point clamp
/// (ChK_Min_O, ChK_Max_O); an upper value that is not set gives way to the other, and with
/// neither the upper limit is twice the largest curve flow (or the actual flow).
TFlowLimits ZoneFlowLimits(const TCoolingZone& zone);

struct TLimitedSetPoint {
  double Flow = 0;   ///< l/min
  int AtLimit = 0;   ///< −1 / +1: held at the lower / upper limit, 0 inside
  bool Slowed = false;  ///< the change was cut to its largest size
};

/// `wanted` moved from `current` by at most `max_change` (l/min), then kept inside the limits
/// (a set-point outside them is never given, whatever the current flow).
TLimitedSetPoint LimitSetPoint(double wanted, double current, const TFlowLimits& lim,
                               double max_change);

/// Gains of one loop.
struct TLoopGains {
  double Kp = 0;      ///< output per unit of error (negative: a hotter surface wants more water)
  double Ti = 0;      ///< integral time, s (0: none)
  double Td = 0;      ///< derivative time, s
  double Filter = 0;  ///< filter constant of the measured value
};

/// A position-form PID (TRTPID) around a feed-forward: the output is feed-forward + PID, kept in
/// [low, high] and moved by at most max_change per sample. Integration stops whenever the output
/// is held, by a clamp, by the rate limit or by a limiter after the loop (see Applied): the loop
/// never winds up. The first sample after Reset starts from the value in force, without a bump.
class TZoneLoop {
 public:
  void Reset() { primed_ = false; }
  bool Primed() const { return primed_; }
  /// One sample of period dt (s); `current`: the value in force now.
  double Sample(double measured, double target, double feedforward, double current, double low,
                double high, double max_change, double dt, const TLoopGains& gains);
  /// The value actually applied; when a limiter after the loop changed it, this sample's
  /// integration is undone and the loop continues from the applied value.
  void Applied(double value);
  const TRTPID& Pid() const { return pid_; }

 private:
  TRTPID pid_;
  bool primed_ = false;
  double sum_before_ = 0;
  double asked_ = 0;
};

}  // namespace tavora
