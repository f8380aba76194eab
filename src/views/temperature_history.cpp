// Temperature history (view 12): six temperature lines along the strand and the shell.
#include <cmath>

#include "results/field_measures.h"
#include "results/temperature_file.h"
#include "views/result_charts.h"
#include "views/view_plant.h"

namespace tavora {

using nlohmann::json;

namespace {

// The shell: layer j's thickness j × dh drawn where the solidification front passes that layer
// (level + the distance of the front, or of the layer's end of solidification for a field
// analysed without its fronts), from the small-radius face to the middle layer; a layer that
// the front does not reach inside the machine ends the line.
json ShellLine(const TFieldSnapshot& f, const TViewPlant& p) {
  std::vector<double> x, y;
  if (f.HasField())
    for (int j = 0; j <= MiddleLayer(f.nh); ++j) {
      const bool front = static_cast<std::size_t>(j) < f.FrontSR.size();
      const double solid_at = front ? f.FrontSR[j] : f.Interval(0, j)[0];
      if (!(solid_at < p.Length)) break;
      x.push_back(p.Level + solid_at);
      y.push_back(j * f.dh);
    }
  return Series("Sheel", x, y);
}

}  // namespace

json TemperatureHistory(const TFieldSnapshot& f, const TViewPlant& p) {
  const std::vector<double> x = StrandPositions(f, p.Level);
  const int mid = MiddleLayer(f.nh), side = f.nw - 1, lr = f.nh - 1;
  struct Line {
    const char* name;
    int i, j;
  };
  const Line lines[] = {{"SC", 0, 0},      {"SR", side, 0}, {"CC", 0, mid},
                        {"RC", side, mid}, {"LC", 0, lr},   {"LR", side, lr}};
  json series = json::array();
  for (const auto& l : lines) {
    json s = Series(l.name, x, StrandLine(f, l.i, l.j));
    s["node"] = {l.i, l.j};
    series.push_back(s);
  }
  json out = ChartFrame(p);
  out["tag"] = "-K-";
  out["series"] = series;
  out["shell"] = ShellLine(f, p);
  out["shellTitle"] = ViewText("Shell") + " [mm]";
  out["shellRange"] = {0, f.Height / 2};
  out["foot"] = ExtendedFoot(f, p);
  out["accuracy"] = AccuracyNote(f);
  out["output"] = f.NumberCalculation;
  return out;
}

}  // namespace tavora
