#include "views/simulation.h"

#include <algorithm>
#include <cmath>

#include "app/setting.h"
#include "caster/heat.h"
#include "results/temperature_file.h"

namespace tavora {

const std::vector<std::string>& CastingModeChoices() {
  static const std::vector<std::string> choices = {"No casting", "Preparation", "Dummy bar",
                                                   "Casting", "Tail Out"};
  return choices;
}

const std::vector<std::string>& CalculationModeChoices() {
  static const std::vector<std::string> choices = {"Stacionary", "Transient", "Transient File"};
  return choices;
}

const std::vector<TPaceChoice>& PaceChoices() {
  static const std::vector<TPaceChoice> choices = {{TPace::RealTime, "Real time"},
                                                   {TPace::CatchUp, "Catch-up"},
                                                   {TPace::Fast, "As fast as possible"}};
  return choices;
}

namespace {
int Choice(int value, int previous, std::size_t count) {
  return value >= 0 && static_cast<std::size_t>(value) < count ? value : previous;
}
double Period(double value, double previous) {
  return std::isfinite(value) && value >= 0 ? value : previous;
}
}  // namespace

TSimulationControls LimitControls(TSimulationControls c, const TSimulationControls& previous) {
  c.TimeStep = std::isfinite(c.TimeStep) ? std::clamp(c.TimeStep, kTimeStepMin, kTimeStepMax)
                                         : previous.TimeStep;
  c.TimeInput = Period(c.TimeInput, previous.TimeInput);
  c.TimeOutput = Period(c.TimeOutput, previous.TimeOutput);
  c.CatchUpTime = Period(c.CatchUpTime, previous.CatchUpTime);
  c.CastingMode = Choice(c.CastingMode, previous.CastingMode, CastingModeChoices().size());
  c.CalculationMode =
      Choice(c.CalculationMode, previous.CalculationMode, CalculationModeChoices().size());
  return c;
}

namespace {
// Choice indices of the casting-mode list.
enum { kNoCasting, kPreparation, kDummyBar, kCasting, kTailOut };
// The operation mode that puts the solver into the phase of each choice: no strand shown (0)
// before casting, the dummy-bar (2), plain (3) and tail-out (7) phases.
constexpr int kOperationModeOfChoice[] = {0, 0, 2, 3, 7};
}  // namespace

int ShownCastingMode(const THeat& heat) {
  switch (heat.OperationMode) {
    case 0:
    case 11:
      return heat.CastingMode == kPreparation ? kPreparation : kNoCasting;
    case 2:
      return kDummyBar;
    case 7:
      return kTailOut;
    default:  // 3, and the codes that keep the phase a run starts in: plain casting
      return kCasting;
  }
}

TSimulationControls LoadControls(const ToSetting& setting, const THeat& heat) {
  TSimulationControls c;
  c.TimeStep = setting.TimeStep;
  c.TimeInput = setting.TimeInput;
  c.TimeOutput = setting.TimeOutput;
  c.CastingMode = ShownCastingMode(heat);
  c.CalculationMode = setting.CalcultionMode;
  c.TransientFile = setting.CalculationTransientFile;
  c.Pace = setting.Pace;
  c.CatchUpTime = setting.CatchUpTime;
  return c;
}

void StoreControls(const TSimulationControls& c, ToSetting& setting, THeat& heat) {
  setting.TimeStep = c.TimeStep;
  setting.TimeInput = c.TimeInput;
  setting.TimeOutput = c.TimeOutput;
  // Only a changed choice reaches the solver, so that storing an untouched panel does not turn
  // a phase-keeping operation mode into another code.
  if (c.CastingMode != ShownCastingMode(heat) && c.CastingMode >= kNoCasting &&
      c.CastingMode <= kTailOut)
    heat.OperationMode = kOperationModeOfChoice[c.CastingMode];
  heat.CastingMode = c.CastingMode;
  setting.CalcultionMode = c.CalculationMode;
  setting.CalculationTransientFile = c.TransientFile;
  setting.Pace = c.Pace;
  setting.CatchUpTime = c.CatchUpTime;
}

namespace {
/// Temperatures at or below it are no output of the solver, °C.
constexpr double kUnwrittenTemperature = 1;
}  // namespace

TStrandChart StrandChart(const TFieldSnapshot& field, double cast_length, double level) {
  TStrandChart chart;
  chart.CastLength = cast_length;
  if (!field.HasField()) return chart;
  chart.x.reserve(field.nz);
  chart.y.reserve(field.nz);
  bool written = false;
  for (int k = 0; k < field.nz; ++k) {
    chart.x.push_back(k * field.dz + level);
    chart.y.push_back(field.T(0, 0, k));
    written = written || chart.y.back() > kUnwrittenTemperature;
  }
  // Arrays allocated by a start but not yet written by the solver's first output hold zeros: no
  // strand is that cold, and a flat line at 0 °C would read as a result.
  if (!written) chart.x.clear(), chart.y.clear();
  return chart;
}

}  // namespace tavora
