// Three-band graph (view 15): surface temperatures of both broad faces, the metallurgical and
// liquid lengths over the thickness, the zones' water flow per face, pyrometers and heat data.
#include <algorithm>

#include "platform/number_format.h"
#include "results/temperature_file.h"
#include "views/result_charts.h"
#include "views/view_plant.h"

namespace tavora {

using nlohmann::json;

namespace {

// Water flow of each zone on one face: the zone's flow in the share of its nozzles on that face,
// as a bar over the zone's extent on the face.
json FlowBars(const std::string& name, const TFieldSnapshot& f, const TViewPlant& p,
              const TZoneInts& nozzles, const TZoneDoubles& from, const TZoneDoubles& to) {
  std::vector<double> x, width, y;
  const std::size_t n = std::min<std::size_t>(p.Zones.size(), kFieldZones);
  for (std::size_t z = 0; z < n; ++z) {
    if (nozzles[z] <= 0 || f.NuTrysek[z] <= 0) continue;
    x.push_back((from[z] + to[z]) / 2);
    width.push_back(std::max(0.0, to[z] - from[z]));
    y.push_back(p.Zones[z].Flow * nozzles[z] / f.NuTrysek[z]);
  }
  json bars = Series(name, x, y);
  bars["width"] = Rounded(width);
  return bars;
}

json Pyrometers(const TFieldSnapshot& f, const TViewPlant& p) {
  json out = json::array();
  for (std::size_t ix = 0; ix < p.Pyrometers.size() && ix < kFieldPyrometers; ++ix)
    out.push_back({{"label", "P" + std::to_string(ix + 1)},
                   {"face", p.Pyrometers[ix].Face},
                   {"at", p.Pyrometers[ix].Position},
                   {"measured", f.MeasurePyrometerTemperature[ix]},
                   {"calculated", f.CalculatePyrometerTemperature[ix]}});
  return out;
}

}  // namespace

json ThreeBand(const TFieldSnapshot& f, const TViewPlant& p) {
  const std::vector<double> x = StrandPositions(f, p.Level);
  json out = ChartFrame(p);
  out["tag"] = "-3-";
  out["temperatures"] = {Series(ViewText("Temperature SR"), x, StrandLine(f, 0, 0)),
                         Series(ViewText("Temperature LR"), x, StrandLine(f, 0, f.nh - 1))};
  // Both lengths lie at mid-thickness, from the meniscus to where the pool ends.
  const double middle = f.Height / 2;
  const double ml = f.MetallurgicalLengthMax, ll = f.LiquidPoolLengthMax;
  out["lengths"] = {Series(Format("ML= %.0f mm", ml), {p.Level, p.Level + ml}, {middle, middle}),
                    Series(Format("LL= %.0f mm", ll), {p.Level, p.Level + ll}, {middle, middle})};
  out["thicknessRange"] = {0, f.Height};
  out["thicknessTitle"] = ViewText("Thickness") + " [mm]";
  out["flows"] = {
      FlowBars(ViewText("Water Flow SR"), f, p, f.NuTrysek_SR, f.COZmin_SR, f.COZmax_SR),
      FlowBars(ViewText("Water Flow LR"), f, p, f.NuTrysek_LR, f.COZmin_LR, f.COZmax_LR)};
  out["flowTitle"] = ViewText("Flow") + " [l/min]";
  out["pyrometers"] = Pyrometers(f, p);
  out["heat"] = {HeatLine(p), ViewText("Cast length") + Format(": %.2f m", p.CastLength / 1000),
                 ViewText("TCast") + Format(": %.1f °C", p.TCast)};
  out["output"] = f.NumberCalculation;
  return out;
}

}  // namespace tavora
