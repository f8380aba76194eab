#include "control/curve_flow.h"

#include <algorithm>
#include <vector>

#include "cooling/cooling_zone.h"

namespace tavora {

namespace {

struct Point {
  double v, q;
};

std::vector<Point> CurvePoints(const TCoolingZone& zone) {
  std::vector<Point> points;
  for (int i = 0; i < TCoolingZone::kCurvePoints; ++i)
    if (zone.GetChC_V(i) > 0) points.push_back({zone.GetChC_V(i), zone.GetChC_Flow(i)});
  std::sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.v < b.v; });
  return points;
}

double Linear(const std::vector<Point>& p, double v) {
  if (v <= p.front().v) return p.front().q;
  for (std::size_t i = 1; i < p.size(); ++i)
    if (v <= p[i].v) return p[i - 1].q + (p[i].q - p[i - 1].q) / (p[i].v - p[i - 1].v) * (v - p[i - 1].v);
  return p.back().q;
}

// Slope of the segment at one end of the curve, l/min per m/min (0 for a single point).
double EndSlope(const std::vector<Point>& p, bool last) {
  if (p.size() < 2) return 0;
  const Point& a = last ? p[p.size() - 2] : p[0];
  const Point& b = last ? p.back() : p[1];
  return b.v > a.v ? (b.q - a.q) / (b.v - a.v) : 0.0;
}

}  // namespace

TCurveFlow CurveFlowAt(TCoolingZone& zone, double v, double extrapolate) {
  TCurveFlow out;
  const std::vector<Point> points = CurvePoints(zone);
  if (points.empty()) {
    out.Flow = zone.Flow();
    out.Used = v;
    return out;
  }
  out.First = points.front().v;
  out.Last = points.back().v;
  const double reach = std::max(extrapolate, 0.0) * (out.Last - out.First);
  out.Range = v < out.First ? TCurveRange::Below : v > out.Last ? TCurveRange::Above
                                                                 : TCurveRange::Inside;
  const double inside = std::clamp(v, out.First, out.Last);
  out.Used = std::clamp(v, out.First - reach, out.Last + reach);

  // The zone's own parabola where it could be fitted (it fits lazily, once); a fit that failed
  // leaves all three coefficients 0, and the points themselves then give the flow.
  zone.SetFlowDleABCorig(inside);
  const bool parabola = !(zone.Aorig == 0 && zone.Borig == 0 && zone.Corig == 0);
  const auto law = [&](double s) {
    return parabola ? zone.Aorig + zone.Borig * s + zone.Corig * s * s : Linear(points, s);
  };
  double flow = law(inside);
  // Beyond an end the parabola would bend away; the end segment's slope carries on instead,
  // continuous with the law at the end.
  if (out.Used > out.Last) flow += EndSlope(points, true) * (out.Used - out.Last);
  if (out.Used < out.First) flow += EndSlope(points, false) * (out.Used - out.First);
  flow = std::max(flow, 0.0);
  if (zone.ChK_Max_O > zone.ChK_Min_O) flow = std::clamp(flow, zone.ChK_Min_O, zone.ChK_Max_O);
  out.Flow = flow;
  return out;
}

}  // namespace tavora
