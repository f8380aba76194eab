// The look-ahead forecast: a private copy of the plant and of the strand's enthalpy field,
// advanced for a horizon with the changes an operator is about to make (casting speed as a step
// or a ramp, casting temperature, zone water flows, the cooling curve), on the caller's thread,
// with a container, boundary assembly, stop signal and message sink of its own. The live model's
// objects, files, channels and messages are never touched.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/report_message.h"
#include "control/cooling_mode.h"
#include "results/field_measures.h"

namespace tavora {

class TInitData;

/// How the secondary cooling's zone flows behave during the forecast.
enum class TForecastCooling {
  Hold,   ///< the flows stay as they are now (and as `ZoneFlows` sets them)
  Curve,  ///< every zone follows its cooling curve at the forecast's speed
  Control,  ///< the cooling mode `Mode` sets the flows at every sample, its loops closed
};

/// What the operator wants to know about.
struct TForecastPlan {
  double Horizon = 1200;        ///< s
  std::optional<double> Speed;  ///< casting speed to go to, m/min (none: as now)
  double Ramp = 0;              ///< s over which the speed moves to `Speed` (0: a step)
  std::optional<double> TCast;  ///< casting temperature from now on, °C (none: as now)
  TForecastCooling Cooling = TForecastCooling::Hold;
  TCoolingMode Mode = TCoolingMode::Plant;  ///< the mode of `Control` (the live run's)
  /// Zone water flows set now: cooling loop number (from 1) and flow, l/min.
  std::vector<std::pair<int, double>> ZoneFlows;
  std::optional<double> Limit;  ///< length limit from the meniscus, mm (none: the machine end)
  /// s between samples (0: the plant's output interval, at least 10 s), see Step.
  double Output = 0;
  int Threads = 1;  ///< solver threads (2 only when no live run shares the cores)
  /// Solver time step, s; 0: the largest the explicit update allows at the plan's fastest speed
  /// (with a margin), which the steady state does not depend on. Either is taken down to 4, 2,
  /// 1, 0.5 or 0.25 s, and the sampling interval up to whole pairs of steps, so that the steps
  /// add up to every sample exactly.
  double Step = 0;

  /// The casting speed in effect at forecast time t, from `now`.
  double SpeedAt(double t, double now) const;
  /// Empty when the plan can be computed, else what is wrong with it.
  std::string Check() const;
};

/// One moment of the forecast.
struct TForecastSample : TFieldMeasures {
  double Time = 0;   ///< s from the start of the forecast
  double Speed = 0;  ///< m/min
  double TCast = 0;  ///< °C
};

/// A moment when a length reaches the limit (Rising) or falls back inside it.
struct TForecastCrossing {
  double Time = 0;       ///< s
  std::string Quantity;  ///< "metallurgical length" or "liquid pool"
  bool Rising = true;
};

struct TForecastResult {
  bool Ok = false;
  bool Cancelled = false;
  std::string Error;      ///< why it did not run (empty when Ok or cancelled)
  double MachineEnd = 0;  ///< mm from the meniscus
  double Limit = 0;       ///< mm from the meniscus
  double StartSpeed = 0, StartTCast = 0;
  double Step = 0, Output = 0;  ///< the time grid used, s
  int Splits = 1;               ///< parts each step was computed in (stability)
  double StableStep = 0;        ///< the stability limit found for the plan (0: not sought), s
  TMeasurePoints Points;        ///< where the plant's points lie
  std::vector<TForecastSample> Samples;
  std::vector<TForecastCrossing> Crossings;
  std::vector<TMessageEntry> Messages;  ///< what the private model said
  double Wall = 0;                      ///< s
};

/// Where a forecast starts: the plant as caster-workbook bytes and the strand's enthalpy.
struct TForecastStart {
  std::string Caster;  ///< .xlsx bytes
  int nw = 0, nh = 0, nz = 0;
  /// Volumetric enthalpy, J/m³, in the solver's order [(z · nh + y) · nw + x].
  std::vector<double> Enthalpy;
  std::string Source;  ///< "live run" or the state file's name
};

/// The live run's state, taken quickly: the plant under the model lock, the field from the
/// solver's latest published output. Throws std::runtime_error when no run has an output yet.
TForecastStart TakeLiveStart(TInitData& live);
/// The plant of `model` and the enthalpy of a state file (written for the same mesh). Throws
/// std::runtime_error naming the file when it cannot be used.
TForecastStart StartFromStateFile(TInitData& model, const std::string& file);

/// Runs one forecast on the calling thread. `cancel` (may be null) is polled at every output;
/// `progress` (may be empty) gets the fraction done. Never throws.
TForecastResult RunForecast(const TForecastStart& start, const TForecastPlan& plan,
                            const std::atomic<bool>* cancel = nullptr,
                            const std::function<void(double)>& progress = {});

/// The moments a length crosses `limit`, interpolated between samples.
std::vector<TForecastCrossing> FindCrossings(const std::vector<TForecastSample>& samples,
                                             double limit);

}  // namespace tavora
