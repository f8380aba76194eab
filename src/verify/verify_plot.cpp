/*
 * Draws line charts on the picture canvas, into a pixel matrix encoded as PNG or into an SVG
 * document, both through the same DrawChart. DrawChart takes the finite data's ranges and rounds
 * them outward to tick multiples. It then maps data into the plot area inside fixed margins and
 * draws the title, grid, tick labels, axes, series and a legend below the axis with one row per
 * series.
 */
#include "verify/verify_plot.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "views/picture_canvas.h"

namespace tavora {

namespace {

// Margins in pixels; each series adds a legend row that shrinks the plot area's height.
constexpr int kLeft = 80, kRight = 20, kTop = 52, kBottom = 60, kLegendRow = 16;
constexpr TRgb kBlack{0, 0, 0}, kGrid{225, 225, 225};

// Starts as an empty range (lo +∞, hi −∞) so the first finite value sets both ends; non-finite
// values never widen it.
struct TRange {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  void Add(double v) {
    if (!std::isfinite(v)) return;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  void Settle() {
    // No finite value gives [0, 1]; a range of zero width is widened by 0.5 each way, so values
    // all equal to 3 give [2.5, 3.5].
    if (!(lo <= hi)) lo = 0, hi = 1;
    if (hi - lo < 1e-12 * std::max(1.0, std::fabs(hi))) lo -= 0.5, hi += 0.5;
  }
};

/// A tick spacing of 1, 2 or 5 times a power of ten giving about `count` ticks.
double TickStep(const TRange& r, int count) {
  // For a range of 0 to 37 with 8 ticks, raw is 4.625, p is 1 and the step is 5; for 0 to 1 with 6
  // ticks, raw ≈ 0.167, p is 0.1 and the step is 0.2.
  const double raw = (r.hi - r.lo) / count;
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * p >= raw) return m * p;
  return 10 * p;
}

std::string TickText(double v, double step) {
  // The decimals follow the step: a step of 0.2 gives one decimal and a step of 5 gives none,
  // clamped to 0 to 6.
  const int digits = std::clamp(static_cast<int>(-std::floor(std::log10(step))), 0, 6);
  // Values within a billionth of a step of zero print as 0, so accumulated rounding shows no
  // "-0.0".
  return fmt::format("{:.{}f}", std::fabs(v) < step * 1e-9 ? 0.0 : v, digits);
}

// The chart drawn on either kind of canvas, pixels or SVG.
void DrawChart(TPictureCanvas& canvas, const TLineChart& chart, int width, int height) {
  TRange xr, yr;
  for (const auto& s : chart.Series) {
    for (double x : s.X) xr.Add(x);
    for (double y : s.Y) yr.Add(y);
  }
  xr.Settle();
  yr.Settle();
  const double xs = TickStep(xr, 8), ys = TickStep(yr, 6);
  // The ends are moved out to multiples of the step, so 0 to 37 with step 5 becomes 0 to 40.
  xr.lo = std::floor(xr.lo / xs) * xs, xr.hi = std::ceil(xr.hi / xs) * xs;
  yr.lo = std::floor(yr.lo / ys) * ys, yr.hi = std::ceil(yr.hi / ys) * ys;
  const int legend = static_cast<int>(chart.Series.size()) * kLegendRow;
  const double pw = width - kLeft - kRight, ph = height - kTop - kBottom - legend;
  auto px = [&](double x) { return kLeft + (x - xr.lo) / (xr.hi - xr.lo) * pw; };
  // Pixel rows grow downwards, so y is measured up from the plot's bottom edge.
  auto py = [&](double y) { return kTop + ph - (y - yr.lo) / (yr.hi - yr.lo) * ph; };

  canvas.Text(width / 2.0, 8, chart.Title, kBlack, TAnchor::Centre, 14);
  // The half-step slack keeps the last tick despite rounding accumulated in the repeated
  // additions.
  for (double x = xr.lo; x <= xr.hi + xs / 2; x += xs) {
    canvas.Line(px(x), kTop, px(x), kTop + ph, kGrid);
    canvas.Text(px(x), kTop + ph + 6, TickText(x, xs), kBlack, TAnchor::Centre);
  }
  for (double y = yr.lo; y <= yr.hi + ys / 2; y += ys) {
    canvas.Line(kLeft, py(y), kLeft + pw, py(y), kGrid);
    canvas.Text(kLeft - 6, py(y) - 7, TickText(y, ys), kBlack, TAnchor::Right);
  }
  canvas.Line(kLeft, kTop, kLeft, kTop + ph, kBlack);
  canvas.Line(kLeft, kTop + ph, kLeft + pw, kTop + ph, kBlack);
  canvas.Text(kLeft + pw / 2, kTop + ph + 24, chart.XLabel, kBlack, TAnchor::Centre, 12);
  canvas.Text(8, kTop - 22, chart.YLabel, kBlack, TAnchor::Left, 12);
  int row = 0;
  for (const auto& s : chart.Series) {
    const std::size_t n = std::min(s.X.size(), s.Y.size());
    bool have = false;
    double x0 = 0, y0 = 0;
    for (std::size_t i = 0; i < n; ++i) {
      // A non-finite point is skipped and breaks the line, so the next finite point starts a new
      // segment.
      if (!std::isfinite(s.X[i]) || !std::isfinite(s.Y[i])) {
        have = false;
        continue;
      }
      const double x1 = px(s.X[i]), y1 = py(s.Y[i]);
      if (s.Line && have) canvas.Line(x0, y0, x1, y1, s.Colour, 2);
      // A 7 × 7 box centred on the point.
      if (s.Markers) canvas.Box(x1 - 3, y1 - 3, 7, 7, s.Colour, s.Colour);
      x0 = x1, y0 = y1, have = true;
    }
    // Legend rows start 44 px below the plot, under the x-axis label.
    const double ly = kTop + ph + 44 + row++ * kLegendRow;
    canvas.Line(kLeft, ly + 7, kLeft + 30, ly + 7, s.Colour, 3);
    canvas.Text(kLeft + 38, ly, s.Name, kBlack);
  }
}

}  // namespace

std::string ChartPng(const TLineChart& chart, int width, int height) {
  TPixelMatrix matrix(width, height);
  TPictureCanvas canvas(matrix);
  DrawChart(canvas, chart, width, height);
  return EncodePng(canvas.Finish());
}

std::string ChartSvg(const TLineChart& chart, int width, int height) {
  TPictureCanvas canvas(width, height);
  DrawChart(canvas, chart, width, height);
  return canvas.FinishSvg();
}

}  // namespace tavora
