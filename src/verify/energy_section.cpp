#include <fmt/format.h>

#include <chrono>

#include "platform/safe_files.h"
#include "verify/energy_balance.h"
#include "verify/verify_plot.h"
#include "verify/verify_sections.h"

namespace tavora {

namespace {

/// Quick: long enough for the mould region to settle (the steel passes the mould in under a
/// minute), short enough for the suite.
constexpr double kQuickRun = 240;
/// The balance closes to what the solver's arithmetic leaves: a steady strand to round-off, a
/// strand still filling to the second-order error of averaging the flows of two outputs.
constexpr double kSteadyTolerance = 0.001, kFillingTolerance = 0.005;

std::string HistoryPlot(const TVerifyContext& c, const TPlantRunResult& run) {
  TLineChart chart;
  chart.Title = fmt::format("Lengths during the run ({} x {} x {} nodes)", run.nw, run.nh, run.nz);
  chart.XLabel = "simulated time, s";
  chart.YLabel = "length from the meniscus, mm";
  TPlotSeries pool{"liquid pool", kPlotBlue, {}, {}};
  TPlotSeries met{"metallurgical length", kPlotOrange, {}, {}};
  for (const auto& s : run.Samples) {
    pool.X.push_back(s.Time), pool.Y.push_back(s.PoolMax);
    met.X.push_back(s.Time), met.Y.push_back(s.MetallurgicalMax);
  }
  chart.Series = {pool, met};
  return WritePlot(c, "run-lengths.png", ChartPng(chart));
}

}  // namespace

std::string WritePlot(const TVerifyContext& c, const std::string& name, const std::string& bytes) {
  WriteFileWhole(c.Folder / name, bytes);
  return (c.Folder.filename() / name).string();
}

TPlantRunResult ReferenceRun(const TVerifyContext& c, TInitData& plant) {
  TPlantRunOptions o;
  o.Progress = c.Progress;
  if (c.Quick) {
    o.MaxTime = kQuickRun;
  } else {
    // The passage time is the plant's; the run learns it and waits for it.
    o.UntilSteady = true;
    o.MaxTime = 6 * 3600;
  }
  if (c.Progress) c.Progress(c.Quick ? "the plant for a short run" : "the plant to steady state");
  return RunPlant(plant, o);
}

TReportSection EnergySection(const TVerifyContext& c, const TPlantRunResult& run) {
  const auto began = std::chrono::steady_clock::now();
  TReportSection s;
  s.Title = "Energy balance of the strand";
  const TEnergyBalance b = BalanceOf(run);
  const double tolerance = run.Steady ? kSteadyTolerance : kFillingTolerance;
  s.Rows = BalanceRows(b, tolerance);
  s.Text = fmt::format(
      "The plant ({}) at {:.2f} m/min on {} x {} x {} nodes, from molten steel, {:.0f} s of "
      "casting{}. Heat in: the enthalpy at the casting temperature ({:.1f} °C) times speed times "
      "cross-section. Out: every face node's flow by the solver's own face rule from the last two "
      "outputs' temperatures and the solver's boundary maps, split into the mould (meniscus to "
      "mould exit), the secondary cooling's heat-transfer coefficients (sprays) and imposed "
      "fluxes (rollers), and radiation with natural convection; and the enthalpy the strand "
      "carries out at the machine end. Stored: the change of the heat held between the two "
      "outputs. Whole strand (twice the modelled half width). The residual holds whatever no term "
      "explains: the clamp that keeps every node at or below the casting temperature, and the "
      "difference between the flows at the outputs and their mean over the steps between them.\n\n"
      "Tolerance: {:.1f} % of the heat in{}.",
      run.Plant, run.Speed, run.nw, run.nh, run.nz, run.Final().Time,
      run.Steady ? ", steady" : " (the strand still filling)", run.TCast, 100 * tolerance,
      run.Steady ? " for a steady strand" : " while the strand fills, where the flows still change between outputs");
  s.Plots.push_back({HistoryPlot(c, run), "lengths during the run"});
  s.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  return s;
}

}  // namespace tavora
