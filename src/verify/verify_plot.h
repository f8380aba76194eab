// Line charts (of the verification report, of the sweeps) as PNG pictures or SVG documents, drawn
// on the views' picture canvas.
#pragma once

#include <string>
#include <vector>

#include "views/picture.h"

namespace tavora {

struct TPlotSeries {
  std::string Name;
  TRgb Colour;
  std::vector<double> X, Y;
  bool Markers = false;  ///< a small box at each point (and no line when Line is false)
  bool Line = true;
};

struct TLineChart {
  std::string Title, XLabel, YLabel;
  std::vector<TPlotSeries> Series;
};

/// The chart as PNG bytes, `width` × `height` pixels. Points that are not finite are left out.
std::string ChartPng(const TLineChart& chart, int width = 800, int height = 460);
/// The same chart as an SVG document.
std::string ChartSvg(const TLineChart& chart, int width = 800, int height = 460);

/// Colours that tell series apart.
inline constexpr TRgb kPlotBlue{31, 119, 180}, kPlotOrange{255, 127, 14}, kPlotGreen{44, 160, 44},
    kPlotRed{214, 39, 40}, kPlotGrey{110, 110, 110}, kPlotPurple{148, 103, 189};

}  // namespace tavora
