/*
 * Builds the report section that runs the solver against the closed-form solidification with a
 * freezing range. It picks the case, with a smaller one for the quick suite, and runs
 * RunStefanCheck on it. It then fills the section's prose with the case's own numbers, copies the
 * outcome's rows, and adds one plot of the temperature profiles. ProfilePlot draws each profile
 * time as a closed-form line plus solver markers in a shared colour.
 */
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "verify/stefan_check.h"
#include "verify/verify_plot.h"
#include "verify/verify_sections.h"

namespace tavora {

namespace {

// The quick suite narrows the spacing, shortens the depth, raises the face coefficient and keeps
// two times; the full suite uses the case's defaults unchanged.
TStefanCase SuiteCase(bool quick) {
  TStefanCase c;
  if (quick) {
    c.Spacing = 0.002;
    c.Depth = 0.3;
    c.FaceCoefficient = 5e5;
    c.Times = {60, 240};
  }
  return c;
}

std::string ProfilePlot(const TVerifyContext& c, const TStefanOutcome& o, double reach) {
  TLineChart chart;
  chart.Title = "Solidification with a freezing range: solver (points) and closed form (lines)";
  chart.XLabel = "depth below the cooled face, mm";
  chart.YLabel = "temperature, °C";
  const TRgb colours[] = {kPlotBlue, kPlotOrange, kPlotGreen, kPlotPurple};
  std::size_t n = 0;
  for (const auto& p : o.Profiles) {
    // The colours repeat every four profiles, so a fifth time would be drawn in blue again.
    const TRgb colour = colours[n++ % 4];
    TPlotSeries exact{fmt::format("closed form, {:.0f} s", p.Time), colour, {}, {}, false, true};
    TPlotSeries solver{fmt::format("solver, {:.0f} s", p.Time), colour, {}, {}, true, false};
    // Stops at the first node deeper than `reach`; positions go from metres to millimetres to
    // match the axis label.
    for (std::size_t i = 0; i < p.X.size() && p.X[i] <= reach; ++i) {
      exact.X.push_back(p.X[i] * 1e3);
      exact.Y.push_back(p.Reference[i]);
      // Only every other node gets a solver marker so the boxes do not overlap, while the
      // closed-form line uses every node.
      if (i % 2 == 0) {
        solver.X.push_back(p.X[i] * 1e3);
        solver.Y.push_back(p.Computed[i]);
      }
    }
    chart.Series.push_back(exact);
    chart.Series.push_back(solver);
  }
  // The returned name is relative to the report and becomes the plot's link.
  return WritePlot(c, "stefan-profiles.png", ChartPng(chart));
}

}  // namespace

TReportSection StefanSection(const TVerifyContext& c) {
  // The section's Wall time spans the run, the text and the plot writing.
  const auto began = std::chrono::steady_clock::now();
  const TStefanCase k = SuiteCase(c.Quick);
  if (c.Progress) c.Progress("closed-form solidification through the solver");
  const TStefanOutcome o = RunStefanCheck(k);
  TReportSection s;
  s.Title = "Solver against closed-form solidification with a freezing range";
  const TStefanProblem& p = k.Problem;
  // The node count is lround(Depth / Spacing) + 1, so the quick case's 0.3 m at 0.002 m gives 151
  // nodes.
  s.Text = fmt::format(
      "The solver's own step on a one-dimensional mesh (2 nodes across the width, {} nodes {:.0f} "
      "mm apart through a depth of {:.0f} mm, three slices 500 m long, no casting speed), the "
      "upper broad face cooled towards {:.0f} °C with α = {:.0e} W/(m²·K), every other face "
      "adiabatic, time step {:.5f} s. Material: k = {} W/(m·K), ρ = {} kg/m³, c = {} J/(kg·K), "
      "latent heat {:.0f} kJ/kg released linearly between the solidus {} °C and the liquidus "
      "{} °C; melt at {} °C. Reference: the similarity solution of the solid, mushy and liquid "
      "regions (front constants μ = {:.4e}, ν = {:.4e} m/√s). At the last time 4 √(α t) is {:.0f} mm: "
      "the liquidus front plus that lies inside the depth, so the melt is semi-infinite.\n\n"
      "Tolerances: the fronts within {:.0f} % or {:.1f} mm, the temperatures within {:.0f} K: "
      "the mesh's own error is a fraction of a node spacing, while a latent heat off by half or "
      "a conductivity off by a factor two moves the fronts by 10 % to 40 %.",
      std::lround(k.Depth / k.Spacing) + 1, k.Spacing * 1e3, k.Depth * 1e3, p.Face,
      k.FaceCoefficient, o.Step, p.Conductivity, p.Density, p.HeatCapacity, p.LatentHeat / 1e3,
      p.Solidus, p.Liquidus, p.Initial, o.Mu, o.Nu, o.Penetration * 1e3, k.FrontRelative * 100,
      k.FrontAbsolute * 1e3, k.TemperatureTolerance);
  s.Rows = o.Rows;
  // The largest time is used whatever order Times lists them in.
  const double last = *std::max_element(k.Times.begin(), k.Times.end());
  // The plot reaches 2.5 times the liquidus front 2 ν √t at the largest time; for the quick case's
  // 240 s that is 5 ν · √240 ≈ 77.5 ν metres.
  s.Plots.push_back({ProfilePlot(c, o, 2.5 * 2 * o.Nu * std::sqrt(last)), "temperature profiles"});
  s.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  return s;
}

}  // namespace tavora
