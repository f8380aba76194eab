/*
 * Runs the command-line forecast on the started model: it checks that the model and any named
 * caster workbook loaded, builds a plan from the options, takes the start from a state file, runs
 * the forecast and, if asked, the speed advice, then prints a table and saves a workbook. Exit
 * status 2 means the model did not start or the options are wrong, 1 means an input could not be
 * read, the run failed or the workbook was not written, 130 means ForecastCancel stopped a run,
 * and 0 means success.
 */
#include "forecast/forecast_command.h"

#include <filesystem>

#include "app/init_data.h"
#include "app/setting.h"
#include "caster/heat.h"
#include "caster/input_data.h"
#include "control/cooling_mode.h"
#include "forecast/forecast.h"
#include "forecast/forecast_report.h"
#include "forecast/speed_advice.h"
#include "platform/workbook.h"
#include "results/field_files.h"

namespace tavora {

// Both the forecast and the advice search poll this flag, so one signal ends whichever is running.
// Nothing here resets it.
std::atomic<bool> ForecastCancel{false};

namespace {
constexpr double kTableEvery = 60;  // s between printed rows
}

int RunForecastCommand(const TForecastOptions& options, std::ostream& out, std::ostream& err) {
  if (!InitData || !InitData->VoHeat) {
    err << "tavora: the model could not be started (see the log)\n";
    return 2;
  }
  if (!options.caster.empty() && (!InputData || !InputData->InitXLSXYes())) {
    err << "tavora: caster workbook " << options.caster << " could not be read (see the log)\n";
    return 1;
  }
  TForecastPlan plan;
  plan.Horizon = options.horizon;
  plan.Speed = options.speed;
  plan.Ramp = options.ramp;
  plan.TCast = options.tcast;
  plan.Limit = options.limit;
  // An explicit --cooling wins, then the settings' mode, then "plant".
  const std::string mode_name =
      !options.cooling.empty() ? options.cooling : (Setting ? Setting->CoolingMode : "plant");
  const std::optional<TCoolingMode> mode = ParseCoolingMode(mode_name);
  if (!mode) {
    err << "tavora: unknown cooling mode \"" << mode_name << "\" (" << kCoolingModeNames << ")\n";
    return 2;
  }
  // --curve overrides the mode. Otherwise "plant" holds the flows and any other mode closes its
  // loops; for example, "plant" without --curve gives Hold.
  plan.Cooling = options.curve                 ? TForecastCooling::Curve
                 : *mode == TCoolingMode::Plant ? TForecastCooling::Hold
                                                : TForecastCooling::Control;
  plan.Mode = *mode;
  plan.Threads = 2;  // no live run shares the cores here
  if (const std::string wrong = plan.Check(); !wrong.empty()) {
    err << "tavora: " << wrong << "\n";
    return 2;
  }
  const std::string state =
      options.state.empty() ? EnthalpyStateFileName(InitData.get()).string() : options.state;
  TForecastStart start;
  try {
    start = StartFromStateFile(*InitData, state);
  } catch (const std::exception& e) {
    err << "tavora: " << e.what()
        << (options.state.empty() ? " (run a study first, or name one with --state)" : "") << "\n";
    return 1;
  }

  const TForecastResult result = RunForecast(start, plan, &ForecastCancel);
  if (result.Cancelled) {
    err << "tavora: forecast interrupted; nothing written\n";
    return 130;
  }
  if (!result.Ok) {
    err << "tavora: forecast failed: " << result.Error << "\n";
    return 1;
  }
  TSpeedAdvice advice;
  if (options.advice) {
    double lowest = 0, highest = 0;
    PlantSpeedRange(*InitData, lowest, highest);
    advice = AdviseSpeed(start, plan, lowest, highest, &ForecastCancel);
    if (advice.Cancelled) {
      err << "tavora: forecast interrupted; nothing written\n";
      return 130;
    }
  }
  // A null pointer tells the printer and the workbook builder to leave the advice out.
  const TSpeedAdvice* shown = options.advice ? &advice : nullptr;
  PrintForecast(result, plan, shown, kTableEvery, out);
  const std::filesystem::path folder = Setting && !Setting->DirOutput.empty()
                                           ? std::filesystem::path(Setting->DirOutput)
                                           : std::filesystem::current_path();
  try {
    std::filesystem::create_directories(folder);
    // The file name comes from the output folder and the current heat number.
    const auto file = ForecastWorkbookName(folder, InitData->VoHeat->NuHeat);
    BuildForecastWorkbook(result, plan, shown).Save(file, false);
    out << "Written: " << file.string() << "\n";
  } catch (const std::exception& e) {
    err << "tavora: forecast workbook not written: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace tavora
