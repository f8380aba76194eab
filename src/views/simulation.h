// The simulation panel's data: the controls that mirror the settings and the heat (load and
// store, with the limits of the fields) and the live chart of the cast length and the surface
// temperature along the strand.
#pragma once

#include <string>
#include <vector>

#include "solver/pace.h"

namespace tavora {

class ToSetting;
class THeat;
struct TFieldSnapshot;

/// Limits of the time-step field, s.
inline constexpr double kTimeStepMin = 0.01;
inline constexpr double kTimeStepMax = 2.0;

struct TSimulationControls {
  double TimeStep = 0.5;    ///< s
  double TimeInput = 20;    ///< s
  double TimeOutput = 20;   ///< s
  int CastingMode = 0;      ///< 0 "No casting" … 4 "Tail Out"
  int CalculationMode = 0;  ///< 0 "Stacionary", 1 "Transient", 2 "Transient File"
  std::string TransientFile;
  TPace Pace = TPace::CatchUp;  ///< of a live run against the wall clock
  double CatchUpTime = 0;       ///< stated catch-up, simulated s (0: until the steady state)
};

/// The pace choices in the order the panel lists them, with their captions.
struct TPaceChoice {
  TPace Pace;
  std::string Caption;
};
const std::vector<TPaceChoice>& PaceChoices();

/// The captions of the two choices, in index order.
const std::vector<std::string>& CastingModeChoices();
const std::vector<std::string>& CalculationModeChoices();

/// The controls' values as the fields would hold them: the time step within its limits, the
/// choices within their lists (a value outside one keeps `previous`), periods and the catch-up
/// time not below zero.
TSimulationControls LimitControls(TSimulationControls c, const TSimulationControls& previous);

/// The casting-mode choice of the phase the solver runs in: the heat's operation mode (handed to
/// the solver at start and at every output), not its separately kept casting-mode field.
/// "Preparation" and "No casting" both show no strand; the casting-mode field tells them apart.
int ShownCastingMode(const THeat& heat);

/// *load*: the three times, the calculation mode, the transient file and the pace from the
/// settings, the casting mode as the run uses it (ShownCastingMode).
TSimulationControls LoadControls(const ToSetting& setting, const THeat& heat);
/// *store*: the reverse of LoadControls (after LimitControls). A casting mode other than the
/// shown one also sets the operation mode of that phase, so the choice is what the run does.
void StoreControls(const TSimulationControls& c, ToSetting& setting, THeat& heat);

/// The chart: a bar at the cast length and the temperature of the first cross-section node
/// (0, 0) of every slice k, drawn at k × dz + level.
struct TStrandChart {
  double CastLength = 0;  ///< mm
  std::vector<double> x;  ///< mm
  std::vector<double> y;  ///< °C
};
TStrandChart StrandChart(const TFieldSnapshot& field, double cast_length, double level);

}  // namespace tavora
