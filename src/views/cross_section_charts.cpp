// Liquidus and solidus isolines (view 20) and the solidification interval (view 21): what the
// store derives per cross-section node, drawn over the cross-section.
#include <cstdlib>

#include "results/temperature_file.h"
#include "views/result_charts.h"
#include "views/view_plant.h"

namespace tavora {

using nlohmann::json;

namespace {

// One isoline chart: the distance where each node of a line across the strand reaches the
// solidus ([0]) and the liquidus ([1]), drawn at level + distance against the node's position.
json Isolines(const std::string& tag, const std::string& title,
              const std::vector<std::array<int, 2>>& nodes, const std::vector<double>& across,
              const TFieldSnapshot& f, const TViewPlant& p) {
  std::vector<double> ts, tl;
  for (const auto& n : nodes) {
    ts.push_back(p.Level + f.Interval(n[0], n[1])[0]);
    tl.push_back(p.Level + f.Interval(n[0], n[1])[1]);
  }
  return {{"tag", tag},
          {"acrossTitle", title},
          {"series", {Series("Ts", ts, across), Series("Tl", tl, across)}}};
}

}  // namespace

json LiquidusSolidus(const TFieldSnapshot& f, const TViewPlant& p) {
  std::vector<std::array<int, 2>> width_nodes, thickness_nodes;
  std::vector<double> width, thickness;
  if (f.HasField()) {
    for (int r = -(f.nw - 1); r <= f.nw - 1; ++r) {
      width_nodes.push_back({std::abs(r), MiddleLayer(f.nh)});
      width.push_back(r * f.dw);
    }
    for (int j = 0; j < f.nh; ++j) {
      thickness_nodes.push_back({0, j});
      thickness.push_back(j * f.dh);
    }
  }
  json out = ChartFrame(p);
  out["charts"] = {
      Isolines("-M1-", ViewText("Width") + " [mm]", width_nodes, width, f, p),
      Isolines("-M2-", ViewText("Thickness") + " [mm]", thickness_nodes, thickness, f, p)};
  out["output"] = f.NumberCalculation;
  return out;
}

json SolidificationInterval(const TFieldSnapshot& f, const TViewPlant& p) {
  std::vector<double> x, y;
  json z = json::array();
  if (f.HasField()) {
    for (int r = -(f.nw - 1); r <= f.nw - 1; ++r) x.push_back(r * f.dw);
    for (int j = 0; j < f.nh; ++j) {
      y.push_back(j * f.dh);
      std::vector<double> row;
      for (int r = -(f.nw - 1); r <= f.nw - 1; ++r) row.push_back(f.Interval(std::abs(r), j)[2]);
      z.push_back(Rounded(row, 1));
    }
  }
  return {{"tag", "-In-"},
          {"title", HeatLine(p)},
          {"x", Rounded(x)},
          {"y", Rounded(y)},
          {"z", z},
          {"widthTitle", ViewText("Width") + " [mm]"},
          {"thicknessTitle", ViewText("Thickness") + " [mm]"},
          {"timeTitle", ViewText("Time") + " [s]"},
          {"output", f.NumberCalculation}};
}

}  // namespace tavora
