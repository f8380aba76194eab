// Temperature field and surface temperature (views 13 and 14): two contour maps along the strand
// with 14 shared levels.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/number_format.h"
#include "results/temperature_file.h"
#include "views/result_charts.h"
#include "views/view_plant.h"

namespace tavora {

using nlohmann::json;

// Worked example: tcast 1550, lowest 850, TS 1450, TL 1510 give m 850, low 800, high 1400 and step
// 60, so the levels are 800, 860 … 1340, 1400, 1450, 1510, 1550. trunc rounds towards zero, so a
// negative m of −50 gives low 0. With no field, lowest is infinity and m is tcast.
std::array<double, 14> ContourLevels(double tcast, double lowest, double ts, double tl) {
  const double m = std::min(tcast, lowest);
  const double low = 100 * std::trunc(m / 100);
  const double high = 100 * std::trunc(ts / 100);
  const double step = (high - low) / 10;
  std::array<double, 14> levels{};
  levels[0] = low;
  for (int n = 1; n <= 9; ++n) levels[n] = high - (10 - n) * step;
  levels[10] = high;
  levels[11] = ts;
  levels[12] = tl;
  levels[13] = tcast;
  return levels;
}

std::array<std::string, 14> ContourColours() {
  std::array<std::string, 14> colours;
  // u runs in steps of 1/13; n = 6 (u ≈ 0.46) gives #ff1400, n = 7 (u ≈ 0.54) gives #eb0014.
  for (int n = 0; n < 14; ++n) {
    // Yellow (255, 255, 0) to red (255, 0, 0) over the first half, red to blue (0, 0, 255) over
    // the second.
    const double u = n / 13.0;
    const int r = u <= 0.5 ? 255 : static_cast<int>(std::lround(255 * (1 - u) * 2));
    const int g = u <= 0.5 ? static_cast<int>(std::lround(255 * (1 - 2 * u))) : 0;
    const int b = u <= 0.5 ? 0 : static_cast<int>(std::lround(255 * (2 * u - 1)));
    colours[n] = Format("#%02x%02x%02x", r, g, b);
  }
  return colours;
}

namespace {

struct TMap {
  std::vector<double> x, y;
  std::vector<std::vector<double>> z;  ///< [row y][column x]
};

// Thickness × length at width node i0: rows j × dh.
TMap ThicknessMap(const TFieldSnapshot& f, int i0) {
  TMap m;
  for (int k = 0; k < f.nz; ++k) m.x.push_back(k * f.dz);
  for (int j = 0; j < f.nh; ++j) {
    m.y.push_back(j * f.dh);
    std::vector<double> row(f.nz);
    for (int k = 0; k < f.nz; ++k) row[k] = f.T(i0, j, k);
    m.z.push_back(std::move(row));
  }
  return m;
}

// Width × length at layer j0, the half width mirrored: rows −(nw − 1) × dw … (nw − 1) × dw.
TMap WidthMap(const TFieldSnapshot& f, int j0) {
  TMap m;
  for (int k = 0; k < f.nz; ++k) m.x.push_back(k * f.dz);
  // 2 × nw − 1 rows that read node |r|, so the centre column appears once; nw = 3 reads i 2, 1, 0,
  // 1, 2.
  for (int r = -(f.nw - 1); r <= f.nw - 1; ++r) {
    const int i = std::abs(r);
    m.y.push_back(r * f.dw);
    std::vector<double> row(f.nz);
    for (int k = 0; k < f.nz; ++k) row[k] = f.T(i, j0, k);
    m.z.push_back(std::move(row));
  }
  return m;
}

double Lowest(const TMap& m) {
  // An empty map yields infinity, so it never lowers the minimum taken with the other map or with
  // TCast.
  double lowest = std::numeric_limits<double>::infinity();
  for (const auto& row : m.z)
    for (const double t : row) lowest = std::min(lowest, t);
  return lowest;
}

json MapJson(const std::string& title, const TMap& m) {
  json z = json::array();
  for (const auto& row : m.z) z.push_back(Rounded(row, 1));
  return {{"title", title}, {"x", Rounded(m.x)}, {"y", Rounded(m.y)}, {"z", z}};
}

}  // namespace

json TemperatureMaps(const TFieldSnapshot& f, const TViewPlant& p, bool surface) {
  TMap thickness, width;
  // Without a field both maps stay empty and serialise with empty x, y and z arrays, while the
  // levels still come from the plant values.
  if (f.HasField()) {
    thickness = ThicknessMap(f, surface ? f.nw - 1 : 0);
    width = WidthMap(f, surface ? 0 : MiddleLayer(f.nh));
  }
  // One lowest temperature across both maps, so the two maps share the same 14 levels and colours.
  const double lowest = std::min(Lowest(thickness), Lowest(width));
  const auto levels = ContourLevels(p.TCast, lowest, p.TS, p.TL);
  const auto colours = ContourColours();
  json out = ChartFrame(p);
  out["tag"] = "-F-";
  out["levels"] = levels;
  out["colours"] = colours;
  out["widthTitle"] = ViewText("Width") + " [mm]";
  out["thicknessTitle"] = ViewText("Thickness") + " [mm]";
  out["maps"] = {MapJson(ViewText("Thickness") + " [mm]", thickness),
                 MapJson(ViewText("Width") + " [mm]", width)};
  out["output"] = f.NumberCalculation;
  return out;
}

}  // namespace tavora
