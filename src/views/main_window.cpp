/*
 * Holds the main window's fixed parts: a menu table built once and returned by reference, the
 * mapping from an entry caption to a view address, the set of views the refresh timer redraws, and
 * the processor display. The TCpuLoad form of the display gathers every processor's usage into a
 * list and defers to the list form, which takes the maximum and checks its range.
 */
#include "views/main_window.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/cpu_load.h"
#include "platform/number_format.h"

namespace tavora {

// The table is a function-local static, so it is built on the first call and each later call
// returns the same vector; entries with kViewNone open no view.
const std::vector<TMenuCategory>& MainMenu() {
  static const std::vector<TMenuCategory> menu = {
      {"Main",
       {{"Home", kViewHome, "Show home panel"},
        {"Simulation", kViewSimulation, "Start and stop of fimulation"},
        {"Exit", kViewNone, "Exit"}}},
      {"Input",
       {{"Slab", kViewSlab, "Slab"},
        {"Steels", kViewSteel, "Steels"},
        {"Heat", kViewHeat, "Heat"},
        {"Mold", kViewMould, "Mold"},
        {"Secondary", kViewSecondary, "Secondary"},
        {"Caster", kViewCaster, "Caster"},
        {"Boundary", kViewBoundary, "Boundary"}}},
      {"Output",
       {{"Temperature history", kViewTemperatureHistory, "Temperature history"},
        {"Temperature field", kViewTemperatureField, "Temperature field"},
        {"Surface temperature", kViewSurfaceTemperature, "Surface temperature"},
        {"3 band graph", kViewThreeBand, "3 band graph"},
        {"9 temperature curve", kViewNineCurves, "9 temperature curve"},
        {"Cone", kViewCone, "Cone"},
        {"Liquidus/Solidus", kViewLiquidusSolidus, "Liquidus/Solidus"},
        {"Time of solidification", kViewInterval, "Time of solidification"},
        {"Secondary cooling", kViewZoneHeat, "Secondary cooling"},
        {"Cross sections", kViewCrossSections, "Cross sections"},
        {"Quality", kViewQuality, "Quality indicators along the strand"},
        {"Soft reduction", kViewSoftReduction, "Soft-reduction window and segments"}}},
      {"Tools",
       {{"Nozzles", kViewNozzles, "Nozzles"},
        {"Graph of Heat", kViewNone, "Graph of Heat"},
        {"Table", kViewTable, "Table"},
        {"Compare", kViewNone, "Compare"},
        {"Load Heats", kViewLoadHeats, "Load Heats"},
        {"Forecast", kViewForecast, "Forecast of the strand after a change of casting"},
        {"Sweeps", kViewSweeps, "Parameter studies in the output folder: plots and tables"}}},
  };
  return menu;
}

// Each space or slash becomes a dash and every other character is lowered byte by byte:
// "Temperature history" gives "temperature-history", "3 band graph" gives "3-band-graph".
std::string ViewAddress(const std::string& caption) {
  std::string address;
  for (const char c : caption)
    address += (c == ' ' || c == '/')
                   ? '-'
                   : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return address;
}

// Linear search over fourteen view numbers; a view not listed, such as an input editor, is not
// redrawn by the timer.
bool RefreshedByTimer(int view) {
  static constexpr int refreshed[] = {kViewSimulation,
                                      kViewTemperatureHistory,
                                      kViewTemperatureField,
                                      kViewSurfaceTemperature,
                                      kViewThreeBand,
                                      kViewNineCurves,
                                      kViewCone,
                                      kViewLiquidusSolidus,
                                      kViewInterval,
                                      kViewZoneHeat,
                                      kViewCrossSections,
                                      kViewForecast,
                                      kViewQuality,
                                      kViewSoftReduction};
  return std::find(std::begin(refreshed), std::end(refreshed), view) != std::end(refreshed);
}

double ProcessorDisplayLoad(const std::vector<double>& loads) {
  if (loads.empty()) return 0;
  // Only the busiest value counts, turned from a fraction into per cent: loads {0.2, 0.75} show
  // 75.
  const double load = *std::max_element(loads.begin(), loads.end()) * 100;
  // A NaN fails both comparisons, so it needs its own test; 1.3 (130) or −0.1 also show 0 rather
  // than an impossible load.
  return (load < 0 || load > 100 || std::isnan(load)) ? 0 : load;
}

double ProcessorDisplayLoad(const TCpuLoad& load) {
  std::vector<double> loads;
  // One value per processor as TCpuLoad reports it; with no processors the list stays empty and
  // the display is 0.
  for (int i = 0; i < load.CpuCount(); ++i) loads.push_back(load.CpuUsage(i));
  return ProcessorDisplayLoad(loads);
}

// The width of five keeps the number's length steady as the load changes: 42 gives "CPU:  42.0 %".
std::string ProcessorText(double load) { return "CPU: " + Format("%5.1f %%", load); }

}  // namespace tavora
