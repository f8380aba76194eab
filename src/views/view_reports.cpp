/*
 * Maps each result view number to its opening and closing report, a code with two English texts.
 * Most chart views share the panel code and differ only in the panel's name, while the boundary
 * graph and the table have codes of their own.
 */
#include "views/view_reports.h"

#include <map>

#include "views/main_window.h"

namespace tavora {

namespace {
constexpr int kCodeTemperaturePanels = 223;
constexpr int kCodeBoundaryGraph = 110;
constexpr int kCodeTable = 820;

TViewReport Panel(const std::string& what) {
  return {kCodeTemperaturePanels, "The panel of " + what + " open",
          "The panel of " + what + " closed."};
}
}  // namespace

const TViewReport* ViewReport(int view) {
  // Built on the first call; the returned pointers point into this static map and stay valid until
  // program end.
  static const std::map<int, TViewReport> reports = {
      {kViewTemperatureHistory, Panel("temperature history")},
      {kViewTemperatureField, Panel("temperature field")},
      // The surface maps are a second instance of the temperature field's window.
      {kViewSurfaceTemperature, Panel("temperature field")},
      {kViewThreeBand, Panel("heat graph")},
      {kViewBoundary,
       {kCodeBoundaryGraph, "Graph of boundary condition along caster",
        "Graph of boundary condition along caster closed."}},
      {kViewNineCurves, Panel("temperature curve")},
      {kViewLiquidusSolidus, Panel("liquidus and solidus")},
      {kViewInterval, Panel("solidification interval")},
      {kViewZoneHeat, Panel("heat lost")},
      {kViewTable,
       {kCodeTable, "The panel of table of value open", "The panel of table of value closed."}},
  };
  const auto it = reports.find(view);
  // A view number not in the map gives nullptr.
  return it == reports.end() ? nullptr : &it->second;
}

}  // namespace tavora
