// Nine temperature curves (view 18): lines along the strand at a 3 × 3 grid of the cross-section.
#include "results/temperature_file.h"
#include "views/result_charts.h"
#include "views/view_plant.h"

namespace tavora {

using nlohmann::json;

json NineCurves(const TFieldSnapshot& f, const TViewPlant& p) {
  const std::vector<double> x = StrandPositions(f, p.Level);
  // First digit: thickness position; second: width position.
  const int js[3] = {0, MiddleLayer(f.nh), f.nh - 1};
  const int is[3] = {0, (f.nw - 1) / 2, f.nw - 1};
  json series = json::array();
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) {
      json s =
          Series(std::to_string(a + 1) + std::to_string(b + 1), x, StrandLine(f, is[b], js[a]));
      s["node"] = {is[b], js[a]};
      series.push_back(s);
    }
  json out = ChartFrame(p);
  out["tag"] = "-K2-";
  out["series"] = series;
  out["foot"] = ExtendedFoot(f, p);
  out["output"] = f.NumberCalculation;
  return out;
}

}  // namespace tavora
