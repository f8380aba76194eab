// What the main window shows besides its views: the left menu with its categories and entries,
// the address of each view, the views that the refresh timer redraws, and the processor display.
#pragma once

#include <string>
#include <vector>

namespace tavora {

class TCpuLoad;

/// View numbers of the main window (FActivePanelIndex); −1 for entries that open nothing.
enum TViewNumber : int {
  kViewNone = -1,
  kViewHome = 0,
  kViewMessage = 1,
  kViewHelp = 2,
  kViewSetting = 3,
  kViewExcel = 4,
  kViewSlab = 5,
  kViewSteel = 6,
  kViewMould = 7,
  kViewHeat = 8,
  kViewSecondary = 9,
  kViewSimulation = 10,
  kViewCaster = 11,
  kViewTemperatureHistory = 12,
  kViewTemperatureField = 13,
  kViewSurfaceTemperature = 14,
  kViewThreeBand = 15,
  kViewBoundary = 16,
  kViewNozzles = 17,
  kViewNineCurves = 18,
  kViewCone = 19,
  kViewLiquidusSolidus = 20,
  kViewInterval = 21,
  kViewZoneHeat = 22,
  kViewCrossSections = 23,
  kViewTable = 24,
  kViewLoadHeats = 25,
  kViewForecast = 26,  ///< the look-ahead of the live run (our own view)
  kViewQuality = 40,        ///< quality indicators along the strand (our own view)
  kViewSoftReduction = 41,  ///< the soft-reduction window and the segments (our own view)
  kViewSweeps = 45,         ///< the parameter studies in the output folder (our own view)
};

struct TMenuEntry {
  std::string Caption;   ///< English caption (the dictionary's key)
  int View = kViewNone;  ///< view opened; kViewNone: "Exit" or an entry that does nothing
  std::string Hint;      ///< hint of the entry's action (English)
};

struct TMenuCategory {
  std::string Caption;
  std::vector<TMenuEntry> Entries;
};

/// The left menu, categories and entries in their order ("Main" first).
const std::vector<TMenuCategory>& MainMenu();

/// Address of a view: "/#/" + the entry's English caption in lower case, spaces and slashes as
/// dashes ("Liquidus/Solidus" -> "liquidus-solidus"); returned without the "/#/".
std::string ViewAddress(const std::string& caption);

/// True for the views whose data the refresh timer redraws while a simulation runs.
bool RefreshedByTimer(int view);

/// The processor display: the largest load of all values of the last two samples × 100, 0 when
/// that lies outside 0 … 100 or no value exists.
double ProcessorDisplayLoad(const TCpuLoad& load);
/// The same display from a plain list of loads (fractions 0 … 1).
double ProcessorDisplayLoad(const std::vector<double>& loads);
/// "CPU: " followed by `load` formatted with "%5.1f %%".
std::string ProcessorText(double load);

}  // namespace tavora
