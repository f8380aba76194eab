/*
 * Checks the 3-D run against an independent 2-D slice marched down the strand, and builds the
 * report section for it. The run's boundary files are written to the verify folder and read back.
 * A slice is then set up from the run's geometry, property tables and measuring stations, and
 * marched. Its shell and surface figures at the stations, and its pool lengths, are compared with
 * the run. Outside quick mode a second slice with half the width spacing is compared with the
 * first, and two plots set both models along the strand.
 */
#include <fmt/format.h>

#include <chrono>
#include <cmath>

#include "platform/safe_files.h"
#include "results/front_location.h"
#include "verify/boundary_files.h"
#include "verify/slice_model.h"
#include "verify/verify_plot.h"
#include "verify/verify_sections.h"

namespace tavora {

namespace {

/// Quick: the mould region only (the part of the strand a short run has settled), a little past
/// its exit.
constexpr double kQuickPastMould = 0.1;  // m
/// Node spacing through the thickness; across the width a coarser one, shown not to matter.
constexpr double kSpacing = 0.001, kWidthSpacing = 0.005, kFineWidthSpacing = 0.0025;

/// The run's boundary files, written as the program writes them and read back from the folder.
std::vector<TFaceMaps> BoundaryOf(const TVerifyContext& c, const TPlantRunResult& run) {
  const auto folder = c.Folder / "boundary";
  std::filesystem::create_directories(folder);
  for (const auto& [name, text] : run.BoundaryFiles) WriteFileWhole(folder / name, text);
  // The strand code is the fifth and sixth characters of the first file's name, so the run must
  // carry at least one boundary file; only that strand's files are read back.
  const std::string strand = run.BoundaryFiles[0].first.substr(4, 2);
  return ReadBoundaryFiles(folder, strand);
}

/// Slice k of the 3-D field nearest to `z` mm from the meniscus.
int SliceAt(const TPlantRunResult& run, double z) {
  // z in mm over the 3-D slice length dz in mm, rounded: z = 800, dz = 10 gives slice 80.
  return static_cast<int>(std::lround(z / run.dz));
}

struct TStations {
  double MouldExit, UnBending, EndCage;  ///< m from the meniscus
};

TStations StationsOf(const TPlantRunResult& run) {
  const TMeasurePoints& p = run.Points;
  // The measure points are in mm and Level is subtracted to count from the meniscus: MouldHeight
  // 900 with Level 100 gives a mould exit at 0.8 m.
  return {(p.MouldHeight - p.Level) / 1000, (p.EndRadius - p.Level) / 1000,
          (p.EndCage - p.Level) / 1000};
}

TSliceSetup SetupOf(const TVerifyContext& c, const TPlantRunResult& run,
                    std::vector<TFaceMaps> faces, double width_spacing) {
  const TStations st = StationsOf(run);
  TSliceSetup s;
  s.HalfWidth = run.xek;
  s.Thickness = run.yek;
  s.Spacing = kSpacing;
  s.WidthSpacing = width_spacing;
  s.Speed = run.Speed;
  s.TCast = run.TCast;
  s.Liquidus = run.Liquidus;
  s.Solidus = run.Solidus;
  s.Enthalpy = run.EnthalpyTable;
  s.Conductivity = run.ConductivityTable;
  s.Faces = std::move(faces);
  // Quick mode ends the march 0.1 m past the mould exit; otherwise it ends at the machine end,
  // converted from mm.
  s.Length = c.Quick ? st.MouldExit + kQuickPastMould : run.Points.MachineEnd() / 1000;
  s.Stations = {st.MouldExit};
  // The order mould exit, unbending point, end of cage is relied on by Compare, which reads
  // stations 0, 1 and 2.
  if (!c.Quick) s.Stations.insert(s.Stations.end(), {st.UnBending, st.EndCage});
  if (c.Progress)
    s.Progress = [&c](double f) { c.Progress(fmt::format("slice reference {:3.0f} %", 100 * f)); };
  return s;
}

/// The comparisons of the slice with the 3-D run.
std::vector<TCheckRow> Compare(const TPlantRunResult& run, const TSliceResult& r, bool quick) {
  const TStations st = StationsOf(run);
  const TSliceStation& exit = r.Stations.at(0);
  // The 3-D slice nearest the mould exit. T(0, 0, k) is its width-centre node on the small-radius
  // face, and T(0, nh - 1, k) the one on the large-radius face.
  const int k = SliceAt(run, st.MouldExit * 1000);
  std::vector<TCheckRow> rows;
  // The default mesh against a 1 mm section: the convergence targets, widened by what the
  // models leave out of each other (the slice has no conduction along the strand, the 3-D model
  // an upwind transport along slices of its own length).
  rows.push_back(RelativeRow("Slice: shell at mould exit, SR", "mm", run.Final().ShellSR,
                             exit.ShellSR, 0.075, 0.75, 1));
  rows.push_back(RelativeRow("Slice: shell at mould exit, LR", "mm", run.Final().ShellLR,
                             exit.ShellLR, 0.075, 0.75, 1));
  // Surface temperatures get 1.5 % relative with no absolute floor.
  rows.push_back(RelativeRow("Slice: surface at mould exit, SR", "°C", run.Last.T(0, 0, k),
                             exit.SurfaceSR, 0.015, 0, 1));
  rows.push_back(RelativeRow("Slice: surface at mould exit, LR", "°C",
                             run.Last.T(0, run.nh - 1, k), exit.SurfaceLR, 0.015, 0, 1));
  if (quick) return rows;
  rows.push_back(RelativeRow("Slice: surface at unbending point, SR", "°C", run.Final().UnBending,
                             r.Stations.at(1).SurfaceSR, 0.015, 0, 1));
  rows.push_back(RelativeRow("Slice: surface at end of cage, SR", "°C", run.Final().EndCage,
                             r.Stations.at(2).SurfaceSR, 0.015, 0, 1));
  // Pool and metallurgical lengths are set against the 3-D run's maxima, in mm.
  rows.push_back(RelativeRow("Slice: liquid-pool length", "mm", run.Final().PoolMax, r.Pool, 0.03,
                             0, 0));
  rows.push_back(RelativeRow("Slice: metallurgical length", "mm", run.Final().MetallurgicalMax,
                             r.Metallurgical, 0.015, 0, 0));
  return rows;
}

/// The coarse width spacing against one half as large: each figure must move by less than a
/// tenth of its comparison's tolerance.
std::vector<TCheckRow> WidthRows(const std::vector<TCheckRow>& coarse_rows,
                                 const std::vector<TCheckRow>& fine_rows) {
  std::vector<TCheckRow> rows;
  for (std::size_t i = 0; i < coarse_rows.size(); ++i) {
    // Each row is built on the coarse row, so both lists must hold the same checks in the same
    // order. This is why the fine slice is compared with quick false, as the coarse rows are in
    // this branch.
    TCheckRow r = coarse_rows[i];
    r.Check = fmt::format("Slice width spacing {:.1f} vs {:.1f} mm: {}", kWidthSpacing * 1e3,
                          kFineWidthSpacing * 1e3, r.Check.substr(7));
    // The figure compared is the coarse slice's reference value against the fine slice's, not
    // either against the 3-D run.
    r.Computed = coarse_rows[i].Reference;
    r.Reference = fine_rows[i].Reference;
    r.Tolerance = coarse_rows[i].Tolerance / 10;
    rows.push_back(r);
  }
  return rows;
}

std::string AlongPlot(const TVerifyContext& c, const TPlantRunResult& run, const TSliceResult& r,
                      bool surface) {
  TLineChart chart;
  chart.Title = surface ? "Surface temperature at the width centre" : "Shell at the width centre";
  chart.XLabel = "distance from the meniscus, m";
  chart.YLabel = surface ? "°C" : "mm";
  TPlotSeries sr{"slice reference, SR", kPlotBlue, r.Z, surface ? r.SurfaceSR : r.ShellSR};
  TPlotSeries lr{"slice reference, LR", kPlotGreen, r.Z, surface ? r.SurfaceLR : r.ShellLR};
  // These series start empty and take the 3-D run's points in the loop below.
  TPlotSeries sr3{"3-D run, SR", kPlotOrange, {}, {}, true, false};
  TPlotSeries lr3{"3-D run, LR", kPlotRed, {}, {}, true, false};
  // The 3-D points stop where the slice's track ends, so both curves cover the same length; an
  // empty track gives no 3-D points.
  const double end = r.Z.empty() ? 0 : r.Z.back();
  // k starts at 1, skipping the meniscus slice.
  for (int k = 1; k < run.nz && k * run.dz / 1000 <= end; ++k) {
    const double z = k * run.dz / 1000;
    // b is the slice position in mm, and half is half the thickness in mm (yek in m times 500).
    const double b = k * run.dz, half = run.yek * 500;
    sr3.X.push_back(z), lr3.X.push_back(z);
    sr3.Y.push_back(surface ? run.Last.T(0, 0, k) : DepthAt(run.FrontSR, run.dh, b, half));
    lr3.Y.push_back(surface ? run.Last.T(0, run.nh - 1, k) : DepthAt(run.FrontLR, run.dh, b, half));
  }
  chart.Series = {sr, lr, sr3, lr3};
  return WritePlot(c, surface ? "slice-surface.png" : "slice-shell.png", ChartPng(chart));
}

}  // namespace

TReportSection SliceSection(const TVerifyContext& c, const TPlantRunResult& run) {
  // The wall time covers both slice marches, the comparisons and the plots.
  const auto began = std::chrono::steady_clock::now();
  const std::vector<TFaceMaps> faces = BoundaryOf(c, run);
  const TSliceResult r = RunSlice(SetupOf(c, run, faces, kWidthSpacing));
  TReportSection s;
  s.Title = "Independent 2-D slice reference";
  // WidthRows reads these rows before the width rows are appended, so it sees only the comparisons
  // with the 3-D run.
  s.Rows = Compare(run, r, c.Quick);
  if (!c.Quick) {
    if (c.Progress) c.Progress("slice reference, width spacing halved");
    const TSliceResult fine = RunSlice(SetupOf(c, run, faces, kFineWidthSpacing));
    // The fine slice is compared with the same 3-D run only to obtain its reference values in the
    // same row order.
    const auto width = WidthRows(s.Rows, Compare(run, fine, false));
    s.Rows.insert(s.Rows.end(), width.begin(), width.end());
  }
  // The step count and step size come from the coarse slice's result, and dz is printed as the 3-D
  // slice length in mm.
  s.Text = fmt::format(
      "A cross-section of {} x {} nodes ({:.1f} mm through the thickness, {:.1f} mm across the "
      "half width) travels from the meniscus {} at {:.2f} m/min, {} explicit steps of {:.4f} s, "
      "without conduction along the strand. It reads the run's six boundary files as the program "
      "writes them (in `verify/boundary/`), interpolated to its nodes and position, and the "
      "run's property tables per whole degree; its face rule is written from the formulas, not "
      "taken from the solver. It is compared with the 3-D run of the energy balance ({} x {} x {} "
      "nodes).\n\n"
      "Tolerances: the convergence targets (shell 5 % or 0.5 mm, pool 2 %, metallurgical length "
      "and surface temperatures 1 %) widened by half for what each model leaves out (conduction "
      "along the strand, the 3-D model's upwind transport between slices {:.0f} mm long){}.",
      r.Nx, r.Ny, kSpacing * 1e3, kWidthSpacing * 1e3,
      c.Quick ? "to a little past the mould exit" : "to the machine end", run.Speed, r.Steps,
      r.Step, run.nw, run.nh, run.nz, run.dz,
      c.Quick ? "" : "; the width spacing is shown not to matter by a second section with half of "
                     "it, whose figures must agree to a tenth of those tolerances");
  s.Plots.push_back({AlongPlot(c, run, r, true), "surface temperature along the strand"});
  s.Plots.push_back({AlongPlot(c, run, r, false), "shell along the strand"});
  s.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  return s;
}

}  // namespace tavora
