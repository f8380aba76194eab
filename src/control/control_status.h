// What the cooling control did at an output, as readers (the API, the views, the result
// workbook, the log) take it: one immutable record per output.
#pragma once

#include <string>
#include <vector>

namespace tavora {

struct TZoneControlStatus {
  int Zone = 0;             ///< zone number, from 1
  std::string Name;
  double Target = 0;        ///< demanded zone-end surface temperature, °C (0: none)
  double Computed = 0;      ///< computed zone-end surface temperature, °C
  double SetPoint = 0;      ///< the flow the mode set, after the limits, l/min
  double Flow = 0;          ///< the zone's actual flow, l/min
  double Curve = 0;         ///< the curve flow at the zone's speed, l/min
  double Low = 0, High = 0; ///< the set-point limits, l/min
  int AtLimit = 0;          ///< −1 at the lower, +1 at the upper limit, 0 inside
  double Start = 0, End = 0;  ///< the zone's extent along the caster, mm (0, 0: no nozzles)
};

struct TControlStatus {
  std::string Mode = "plant";  ///< the mode of this output
  bool FallBack = false;       ///< the set-points are the curves' because outputs stopped
  std::string FallBackReason;
  int Output = 0;              ///< outputs the control has seen in this run
  double Time = 0;             ///< simulated time of the run, s
  double Speed = 0;            ///< casting speed, m/min
  std::string SpeedRange = "inside";  ///< the speed against the curves: inside, above, below
  double MetallurgicalLength = 0;     ///< mm from the meniscus
  double LengthTarget = 0;            ///< mm (length mode)
  double TargetShift = 0;             ///< shift of the zone targets by the length loop, K
  std::vector<TZoneControlStatus> Zones;

  /// Zone numbers whose set-point sits at a limit.
  std::vector<int> ZonesAtLimit() const;
};

/// One output of the control's history (for the charts of set-points over time).
struct TControlSample {
  double Time = 0;  ///< s
  double Speed = 0;  ///< m/min
  std::vector<double> SetPoint, Flow, Computed, Target;
};

}  // namespace tavora
