/*
 * Builds the report section on mesh convergence of the plant. ConvergenceSection runs the plant
 * twice more, on about half and about double the default number of nodes through the thickness. It
 * orders the three runs coarse, default, fine. Figures reads six summary measures from each run's
 * final sample and fits each with Extrapolate. Table and Plot lay those fits out against the runs'
 * node counts and spacings, and each figure's Row becomes a judged row. Every helper indexes
 * `runs` by position, so that coarse-default-fine order must hold.
 */
#include <fmt/format.h>

#include <chrono>
#include <cmath>

#include "verify/mesh_convergence.h"
#include "verify/verify_plot.h"
#include "verify/verify_sections.h"

namespace tavora {

namespace {

/// The figures the summary prints, with the targets of the default mesh.
std::vector<TConvergenceFigure> Figures(const TPlantSample& a, const TPlantSample& b,
                                        const TPlantSample& c) {
  struct Quantity {
    const char* name;
    const char* unit;
    // Member pointer into TFieldMeasures, so one loop reads the same measure from all three
    // samples.
    double TFieldMeasures::*member;
    // Target for the default mesh is max(relative · |converged|, floor). For example, 0.05 and 0.5
    // mm against a 12 mm converged shell allow 0.6 mm.
    double relative, floor;
    int digits;
  };
  const Quantity quantities[] = {
      {"shell at mould exit, SR", "mm", &TFieldMeasures::ShellSR, 0.05, 0.5, 2},
      {"shell at mould exit, LR", "mm", &TFieldMeasures::ShellLR, 0.05, 0.5, 2},
      {"liquid-pool length", "mm", &TFieldMeasures::PoolMax, 0.02, 0, 0},
      {"metallurgical length", "mm", &TFieldMeasures::MetallurgicalMax, 0.01, 0, 0},
      {"surface at unbending point", "°C", &TFieldMeasures::UnBending, 0.01, 0, 1},
      {"surface at end of cage", "°C", &TFieldMeasures::EndCage, 0.01, 0, 1},
  };
  std::vector<TConvergenceFigure> figures;
  for (const Quantity& s : quantities) {
    TConvergenceFigure f;
    f.Name = s.name;
    f.Unit = s.unit;
    // F1 comes from the coarse run and F3 from the fine one, the order Extrapolate expects.
    f.F1 = a.*s.member, f.F2 = b.*s.member, f.F3 = c.*s.member;
    f.Relative = s.relative, f.Floor = s.floor, f.Digits = s.digits;
    f.Fit = Extrapolate(f.F1, f.F2, f.F3);
    figures.push_back(f);
  }
  return figures;
}

// One markdown row per figure, then a line on each run's steady state; runs[1] is the default
// mesh, whose spacing dh the header shows.
std::string Table(const std::vector<TConvergenceFigure>& figures, const TPlantRunResult* runs[3]) {
  std::string t = fmt::format(
      "| figure | {} nodes | {} nodes (default, dh {:.2f} mm) | {} nodes | order p | converged | "
      "default's distance |\n|---|---:|---:|---:|---:|---:|---:|\n",
      runs[0]->nh, runs[1]->nh, runs[1]->dh, runs[2]->nh);
  for (const auto& f : figures) {
    // Default minus converged. For example, 15.2 mm against a converged 14.8 mm gives +0.40 mm,
    // printed as +2.70 % of the converged value.
    const double distance = f.F2 - f.Fit.Extrapolated;
    t += fmt::format("| {} ({}) | {} | {} | {} | {} | {} | {} ({:+.2f} %) |\n", f.Name, f.Unit,
                     Figure(f.F1, f.Digits), Figure(f.F2, f.Digits), Figure(f.F3, f.Digits),
                     f.Fit.Monotone ? Figure(f.Fit.Order, 2) : "not monotone: finest value",
                     Figure(f.Fit.Extrapolated, f.Digits), Figure(distance, f.Digits),
                     100 * distance / f.Fit.Extrapolated);
  }
  t += "\nSteady state of each run: ";
  // Final().Time is the simulated time of a run's last sample, where it stopped whether steady or
  // not.
  for (int i = 0; i < 3; ++i)
    t += fmt::format("{}{} nodes {} after {:.0f} s ({:.0f} s of computing)", i ? "; " : "",
                     runs[i]->nh, runs[i]->Steady ? "steady" : "NOT steady", runs[i]->Final().Time,
                     runs[i]->Wall);
  return t + ".\n";
}

// Each figure's three values as percent away from its own converged value, plotted against the
// node spacing of the run that gave them, so figures in mm and °C share one axis.
std::string Plot(const TVerifyContext& c, const std::vector<TConvergenceFigure>& figures,
                 const TPlantRunResult* runs[3]) {
  TLineChart chart;
  chart.Title = "Distance to the converged value against the node spacing";
  chart.XLabel = "node spacing through the thickness, mm";
  chart.YLabel = "figure - converged, % of converged";
  const TRgb colours[] = {kPlotBlue, kPlotOrange, kPlotGreen, kPlotRed, kPlotPurple, kPlotGrey};
  int n = 0;
  for (const auto& f : figures) {
    // The palette repeats after six colours; the six quantities each get their own.
    TPlotSeries s{f.Name, colours[n++ % 6], {}, {}, true, true};
    const double values[3] = {f.F1, f.F2, f.F3};
    for (int i = 0; i < 3; ++i) {
      s.X.push_back(runs[i]->dh);
      s.Y.push_back(100 * (values[i] - f.Fit.Extrapolated) / f.Fit.Extrapolated);
    }
    chart.Series.push_back(s);
  }
  return WritePlot(c, "convergence.png", ChartPng(chart));
}

}  // namespace

// `standard` is the default-mesh run already done; `plant` is only handed to RunPlant for the two
// extra meshes.
TReportSection ConvergenceSection(const TVerifyContext& c, TInitData& plant,
                                  const TPlantRunResult& standard) {
  const auto began = std::chrono::steady_clock::now();
  // The default mesh between one twice as coarse and one twice as fine through the thickness.
  std::vector<TPlantRunResult> others;
  // For an odd count n these halve and double the spacing exactly. For example, 41 nodes (40
  // intervals) gives 21 (20 intervals) and 81 (80 intervals).
  for (int nh : {(standard.nh + 1) / 2, 2 * standard.nh - 1}) {
    if (c.Progress) c.Progress(fmt::format("the plant on {} nodes through the thickness", nh));
    TPlantRunOptions o;
    o.Nh = nh;
    o.UntilSteady = true;
    // Both extra runs go on to steady state, stopping at six simulated hours if they never get
    // there.
    o.MaxTime = 6 * 3600;
    o.Progress = c.Progress;
    others.push_back(RunPlant(plant, o));
  }
  // Coarse, default, fine: the order Table and Plot rely on.
  const TPlantRunResult* runs[3] = {&others[0], &standard, &others[1]};
  const auto figures = Figures(others[0].Final(), standard.Final(), others[1].Final());
  TReportSection s;
  s.Title = "Mesh convergence of the plant";
  s.Text = fmt::format(
      "The plant ({}) at {:.2f} m/min from molten steel to steady state on three meshes refined "
      "by two through the thickness ({}, {} (the default) and {} nodes; {} x {} across the width "
      "and along the strand), each figure as the program's summary measures it. Observed order p = "
      "ln((f1 - f2)/(f2 - f3))/ln 2, converged value f3 + (f3 - f2)/(2^p - 1); a sequence that "
      "is not monotone gives no order and the finest value stands for the converged one.\n\n"
      "Targets for the default mesh: shell within 5 % or 0.5 mm, liquid pool within 2 %, "
      "metallurgical length and surface temperatures within 1 % of the converged values.",
      standard.Plant, standard.Speed, others[0].nh, standard.nh, others[1].nh, standard.nw,
      standard.nz);
  for (const auto& f : figures) s.Rows.push_back(f.Row());
  s.Extra = Table(figures, runs);
  s.Plots.push_back({Plot(c, figures, runs), "convergence"});
  // The section's time includes both extra plant runs.
  s.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  return s;
}

}  // namespace tavora
