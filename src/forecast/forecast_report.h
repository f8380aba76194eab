// The forecast as a table on a terminal and as a workbook ("Forecast" sheet of samples,
// "Crossings", "Plan" with the inputs and the speed advice).
#pragma once

#include <filesystem>
#include <ostream>

#include "forecast/forecast.h"
#include "forecast/speed_advice.h"

namespace tavora {

class Workbook;

/// Prints the plan's outcome: one row every `every` seconds (and the last), the crossings and,
/// when given, the speed advice.
void PrintForecast(const TForecastResult& r, const TForecastPlan& plan, const TSpeedAdvice* advice,
                   double every, std::ostream& out);

Workbook BuildForecastWorkbook(const TForecastResult& r, const TForecastPlan& plan,
                               const TSpeedAdvice* advice);

/// `folder` + "Forecast-" + heat + ".xlsx", or the next free name: an earlier forecast is never
/// replaced.
std::filesystem::path ForecastWorkbookName(const std::filesystem::path& folder, int heat);

}  // namespace tavora
