// Heat removed per zone (view 22): surface temperatures per cooling zone against the demanded
// ones, the zones' heat lost and flows.
#include <algorithm>
#include <limits>

#include "platform/number_format.h"
#include "results/temperature_file.h"
#include "views/result_charts.h"
#include "views/view_plant.h"

namespace tavora {

using nlohmann::json;

// The zone arrays are indexed by a zone's position in p.Zones, not by its Number.
json ZoneHeat(const TFieldSnapshot& f, const TViewPlant& p) {
  const TZoneSurface surface = ZoneSurfaceTemperatures(f, p);
  // n is at most both the plant's zone count and kFieldZones, so p.Zones[z] is in range even
  // without a field.
  const std::size_t n = surface.Mean.size();
  std::vector<double> zones, target, lost, flow;
  std::string temperatures = ViewText("Temperature");
  std::string flows = ViewText("Flow");
  for (std::size_t z = 0; z < n; ++z) {
    zones.push_back(p.Zones[z].Number);
    // Zones without a demanded temperature (0) show none.
    const double demanded = f.LimitSurfaceTemperatureSegment[z];
    // A NaN target becomes null through Rounded, so no demanded point is drawn.
    target.push_back(demanded > 0 ? demanded : std::numeric_limits<double>::quiet_NaN());
    // Dividing by 1e6 puts the value on the MJ axis, e.g. 2.5e6 becomes 2.5.
    lost.push_back(f.HeatLost[z] / 1e6);
    flow.push_back(p.Zones[z].Flow);
    // Zone number and mean without decimals, e.g. zone 3 at 912.6 gives " 3:913".
    temperatures += Format(" %d:%.0f", p.Zones[z].Number, surface.Mean[z]);
    flows += Format(" %d:%.0f", p.Zones[z].Number, p.Zones[z].Flow);
  }
  return {{"tag", "-SS-"},
          {"title", ViewText("Heat lost")},
          {"subtitle", HeatLine(p)},
          {"zoneTitle", ViewText("Zone")},
          {"temperatureTitle", ViewText("Temperature") + " [°C]"},
          {"lostTitle", ViewText("Heat lost") + " [MJ]"},
          {"mean", Series(ViewText("Average"), zones, surface.Mean)},
          {"faces",
           {Series(ViewText("Small radius"), zones, surface.SR),
            Series(ViewText("Large radius"), zones, surface.LR),
            Series(ViewText("Side"), zones, surface.Side)}},
          {"demanded", Series(ViewText("Demanded"), zones, target)},
          {"lost", Series(ViewText("Heat lost"), zones, lost)},
          {"flow", Rounded(flow)},
          {"foot", {temperatures + " °C", flows + " l/min"}},
          {"temperatureRange", {p.Tminimal, p.Tmaximal}},
          {"output", f.NumberCalculation}};
}

}  // namespace tavora
