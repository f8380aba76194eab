/*
 * Recomputes a heat from its channel log and reports how far the result strays from what the log
 * holds. RunReplayCommand turns the log into a transient series under the model lock and checks it
 * against the model. It then plays it as a study with the settings' folders pointed into a Replay
 * folder by TReplayFolders, and afterwards finds the Heat log that the study wrote. CompareLogs
 * pairs the rows of both logs by simulated time, quantity by quantity, through Compare.
 * WriteReplayReport turns the pairs into plots, a markdown report and a CSV, and the console gets
 * each quantity's largest difference against its tolerance.
 */
#include "transient/transient_replay.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numeric>

#include "app/dm_global.h"
#include "app/init_data.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "platform/safe_files.h"
#include "results/field_files.h"
#include "solver/slab.h"
#include "transient/channel_log.h"
#include "transient/transient_codes.h"
#include "transient/transient_study.h"
#include "verify/verify_plot.h"

namespace tavora {

namespace fs = std::filesystem;

// Compare fills Time, Logged and Recomputed together, so one index serves all three; with no rows
// the result is 0.
double TReplayQuantity::MaxDifference() const {
  double worst = 0;
  for (std::size_t i = 0; i < Time.size(); ++i)
    worst = std::max(worst, std::fabs(Recomputed[i] - Logged[i]));
  return worst;
}

// The mean of the absolute differences; the empty case returns 0 rather than dividing by zero.
double TReplayQuantity::MeanDifference() const {
  if (Time.empty()) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < Time.size(); ++i) sum += std::fabs(Recomputed[i] - Logged[i]);
  return sum / static_cast<double>(Time.size());
}

// worst starts below any absolute difference, so the first row is taken even when it matches
// exactly; on ties the earliest time is kept, and with no rows the result is 0.
double TReplayQuantity::TimeOfMax() const {
  double worst = -1, at = 0;
  for (std::size_t i = 0; i < Time.size(); ++i)
    if (std::fabs(Recomputed[i] - Logged[i]) > worst) {
      worst = std::fabs(Recomputed[i] - Logged[i]);
      at = Time[i];
    }
  return at;
}

namespace {

struct TQuantitySpec {
  const char* Log;
  const char* Title;
  const char* Unit;
  double Tolerance;  ///< absolute; for lengths, in slices of the mesh
  // When set, CompareLogs multiplies Tolerance by the mesh's slice length, so 2 with 5 mm slices
  // accepts 10 mm.
  bool Slices;
};

// The replayed conditions first (they show that the log was taken up), then the results. The
// lengths may differ by two slices of the mesh (where the isoline is found), the temperatures by
// 5 K, the shell growth constant by 0.05.
constexpr TQuantitySpec kQuantities[] = {
    {"Speed", "casting speed (replayed)", "m/min", 0.001, false},
    {"Tcast", "casting temperature (replayed)", "°C", 0.05, false},
    {"MetLenMax", "metallurgical length", "mm", 2, true},
    {"LiqLenMax", "liquid-pool length", "mm", 2, true},
    {"MetLenC", "metallurgical length, width centre", "mm", 2, true},
    {"LiqLenC", "liquid-pool length, width centre", "mm", 2, true},
    {"TUnbend", "surface temperature at the unbending point", "°C", 5, false},
    {"TEnd", "surface temperature at the end of the cage", "°C", 5, false},
    {"SolConst", "solidification constant (shell growth)", "-", 0.05, false},
};

// Shell channels are compared wherever both logs carry them.
bool IsShell(const std::string& name) {
  // rfind at position 0 is a prefix test: "Shell_3" and "CShell_3" match, "MyShell_3" does not.
  return name.rfind("Shell_", 0) == 0 || name.rfind("CShell_", 0) == 0;
}

TReplayQuantity Compare(const TChannelLog& a, const TChannelLog& b, const std::string& name,
                        std::string title, std::string unit, double tolerance) {
  TReplayQuantity q{name, std::move(title), std::move(unit), tolerance, {}, {}, {}};
  const auto ta = a.Values("CompTime"), tb = b.Values("CompTime");
  const auto va = a.Values(name), vb = b.Values(name);
  if (va.empty() || vb.empty()) return q;
  std::map<long long, std::size_t> rows;  // the recomputed rows by tenth of a second
  for (std::size_t i = 0; i < tb.size(); ++i)
    if (std::isfinite(tb[i])) rows[std::llround(tb[i] * 10)] = i;
  for (std::size_t i = 0; i < ta.size(); ++i) {
    if (!std::isfinite(ta[i])) continue;
    const auto found = rows.find(std::llround(ta[i] * 10));
    if (found == rows.end()) continue;
    const double x = va[i], y = vb[found->second];
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    q.Time.push_back(ta[i]);
    q.Logged.push_back(x);
    q.Recomputed.push_back(y);
  }
  return q;
}

// The settings' folders and the program's temporary folder point into the replay's own folder
// while it runs, so that its state file, boundary files and channel log stay apart from the
// program's.
class TReplayFolders {
 public:
  // The old values are saved before anything changes, and create_directories runs before the first
  // assignment. If it throws, the settings are still untouched, even though the destructor will
  // not run.
  explicit TReplayFolders(const fs::path& folder) {
    saved_ = {Setting->DirTmp, Setting->DirOutput, LogDirectory};
    const std::string temp = (folder / "Temp").string() + "/";
    fs::create_directories(folder / "Temp");
    Setting->DirTmp = temp;
    Setting->DirOutput = folder.string() + "/";
    LogDirectory = temp;
  }
  // Runs when the replay's scope ends, also when the study throws, so the program's folders come
  // back in every case.
  ~TReplayFolders() {
    Setting->DirTmp = saved_[0];
    Setting->DirOutput = saved_[1];
    LogDirectory = saved_[2];
  }
  // Copying is deleted so the saved folders are restored exactly once.
  TReplayFolders(const TReplayFolders&) = delete;
  TReplayFolders& operator=(const TReplayFolders&) = delete;

 private:
  std::array<std::string, 3> saved_;
};

// Regular files whose name starts with "Heat" and whose extension is exactly ".XLSX" (the
// comparison is case-sensitive). An unreadable folder gives an empty list instead of an exception,
// because the error_code overloads are used.
std::vector<fs::path> HeatLogs(const fs::path& folder) {
  std::vector<fs::path> logs;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file(ec) && name.rfind("Heat", 0) == 0 &&
        entry.path().extension() == ".XLSX")
      logs.push_back(entry.path());
  }
  return logs;
}

std::string Clock(double seconds) {
  // Rounded to whole seconds and hours are not wrapped: 3725.4 s gives "1:02:05", 90000 s gives
  // "25:00:00".
  const long s = std::lround(seconds);
  return fmt::format("{:d}:{:02d}:{:02d}", s / 3600, s / 60 % 60, s % 60);
}

// Only a quantity that has rows is found, so charts and tables skip those that matched nothing.
const TReplayQuantity* Find(const std::vector<TReplayQuantity>& qs, const std::string& name) {
  for (const auto& q : qs)
    if (q.Log == name && !q.Time.empty()) return &q;
  return nullptr;
}

// A chart of logged against recomputed values of the named quantities over time (min).
std::string ValuesChart(const std::vector<TReplayQuantity>& qs,
                        const std::vector<std::string>& names, const std::string& title,
                        const std::string& axis) {
  // The colours repeat after four quantities.
  static const TRgb colours[] = {kPlotBlue, kPlotGreen, kPlotPurple, kPlotGrey};
  TLineChart chart{title, "time [min]", axis, {}};
  std::size_t n = 0;
  for (const auto& name : names) {
    const TReplayQuantity* q = Find(qs, name);
    if (!q) continue;
    std::vector<double> minutes(q->Time.size());
    std::transform(q->Time.begin(), q->Time.end(), minutes.begin(),
                   [](double t) { return t / 60; });
    chart.Series.push_back({q->Title + ", logged", colours[n % 4], minutes, q->Logged, false, true});
    // The recomputed values as boxes at about 40 moments, so that the logged line shows beside.
    TPlotSeries boxes{q->Title + ", recomputed", n % 2 ? kPlotRed : kPlotOrange, {}, {}, true,
                      false};
    // About 40 boxes: 1000 rows give a step of 25; fewer than 40 rows give a step of 1, so every
    // row is shown.
    const std::size_t step = std::max<std::size_t>(1, minutes.size() / 40);
    for (std::size_t i = 0; i < minutes.size(); i += step) {
      boxes.X.push_back(minutes[i]);
      boxes.Y.push_back(q->Recomputed[i]);
    }
    chart.Series.push_back(std::move(boxes));
    ++n;
  }
  return ChartPng(chart);
}

// Plots recomputed minus logged, so a curve above zero means the recomputation came out higher.
std::string DifferenceChart(const std::vector<TReplayQuantity>& qs,
                            const std::vector<std::string>& names, const std::string& title,
                            const std::string& axis) {
  static const TRgb colours[] = {kPlotBlue, kPlotOrange, kPlotGreen, kPlotRed};
  TLineChart chart{title, "time [min]", axis, {}};
  std::size_t n = 0;
  for (const auto& name : names) {
    const TReplayQuantity* q = Find(qs, name);
    if (!q) continue;
    TPlotSeries s{q->Title, colours[n++ % 4], {}, {}, false, true};
    for (std::size_t i = 0; i < q->Time.size(); ++i) {
      s.X.push_back(q->Time[i] / 60);
      s.Y.push_back(q->Recomputed[i] - q->Logged[i]);
    }
    chart.Series.push_back(std::move(s));
  }
  return ChartPng(chart);
}

// One row for each quantity that has rows; a quantity outside its tolerance is marked in bold.
std::string SummaryTable(const std::vector<TReplayQuantity>& qs) {
  std::string md =
      "| quantity | unit | rows | largest difference | at | mean difference | tolerance | within |\n"
      "|---|---|---:|---:|---:|---:|---:|---|\n";
  for (const auto& q : qs) {
    if (q.Time.empty()) continue;
    md += fmt::format("| {} ({}) | {} | {} | {:.3g} | {} | {:.3g} | {:.3g} | {} |\n", q.Title,
                      q.Log, q.Unit, q.Time.size(), q.MaxDifference(), Clock(q.TimeOfMax()),
                      q.MeanDifference(), q.Tolerance, q.Within() ? "yes" : "**no**");
  }
  return md;
}

// Logged and recomputed values at about 30 moments spread over the heat.
std::string TimeTable(const std::vector<TReplayQuantity>& qs) {
  static const std::vector<std::string> names = {"Speed", "Tcast", "MetLenMax", "LiqLenMax",
                                                 "TUnbend", "TEnd"};
  // The rows follow MetLenMax's matched times, and without it there is no table. The other
  // quantities are read at the same position i; past the end of a shorter quantity the cells stay
  // blank.
  const TReplayQuantity* base = Find(qs, "MetLenMax");
  if (!base) return {};
  std::string md = "| time |";
  std::string rule = "|---:|";
  for (const auto& name : names)
    if (Find(qs, name)) {
      md += fmt::format(" {} logged | recomputed |", name);
      rule += "---:|---:|";
    }
  md += "\n" + rule + "\n";
  const std::size_t rows = base->Time.size();
  // About 30 rows: 900 matched times give a step of 30.
  const std::size_t step = std::max<std::size_t>(1, rows / 30);
  for (std::size_t i = 0; i < rows; i += step) {
    md += "| " + Clock(base->Time[i]) + " |";
    for (const auto& name : names)
      if (const TReplayQuantity* q = Find(qs, name))
        md += i < q->Time.size() ? fmt::format(" {:.1f} | {:.1f} |", q->Logged[i], q->Recomputed[i])
                                 : " | |";
    md += "\n";
  }
  return md;
}

// Only quantities with exactly as many rows as MetLenMax become columns, so every line has the
// same number of fields and shares base's time column.
std::string CsvOf(const std::vector<TReplayQuantity>& qs) {
  const TReplayQuantity* base = Find(qs, "MetLenMax");
  if (!base) return {};
  std::string csv = "time";
  for (const auto& q : qs)
    if (q.Time.size() == base->Time.size()) csv += "," + q.Log + " logged," + q.Log + " recomputed";
  csv += "\n";
  for (std::size_t i = 0; i < base->Time.size(); ++i) {
    csv += fmt::format("{:g}", base->Time[i]);
    for (const auto& q : qs)
      if (q.Time.size() == base->Time.size())
        csv += fmt::format(",{:.6g},{:.6g}", q.Logged[i], q.Recomputed[i]);
    csv += "\n";
  }
  return csv;
}

}  // namespace

// The fixed quantities come first, in the order of kQuantities, then every shell channel of the
// logged log that the recomputed one also has, each with a 1 mm tolerance. Quantities without
// shared rows are left out.
std::vector<TReplayQuantity> CompareLogs(const fs::path& logged, const fs::path& recomputed,
                                         double slice) {
  const TChannelLog a = ReadChannelLog(logged), b = ReadChannelLog(recomputed);
  std::vector<TReplayQuantity> out;
  for (const auto& spec : kQuantities) {
    // MetLenMax with a 10 mm slice: 2 × 10 = 20 mm accepted.
    const double tolerance = spec.Slices ? spec.Tolerance * slice : spec.Tolerance;
    auto q = Compare(a, b, spec.Log, spec.Title, spec.Unit, tolerance);
    if (!q.Time.empty()) out.push_back(std::move(q));
  }
  for (const auto& name : a.Names)
    if (IsShell(name) && b.Column(name) >= 0) {
      auto q = Compare(a, b, name, "shell " + name, "mm", 1.0);
      if (!q.Time.empty()) out.push_back(std::move(q));
    }
  return out;
}

// The plots are written first, since the report links them by relative path. Files of an earlier
// replay in the same folder are overwritten.
fs::path WriteReplayReport(const fs::path& folder, const std::string& log_name,
                           const std::vector<TReplayQuantity>& qs) {
  fs::create_directories(folder / "plots");
  const std::vector<std::pair<std::string, std::string>> plots = {
      {"lengths.png", ValuesChart(qs, {"MetLenMax", "LiqLenMax"}, "Lengths from the meniscus",
                                  "length [mm]")},
      {"surface.png", ValuesChart(qs, {"TUnbend", "TEnd"}, "Surface temperatures", "°C")},
      {"conditions.png", ValuesChart(qs, {"Speed"}, "Casting speed", "m/min")},
      {"length-differences.png",
       DifferenceChart(qs, {"MetLenMax", "LiqLenMax", "MetLenC", "LiqLenC"},
                       "Recomputed − logged lengths", "mm")},
      {"surface-differences.png",
       DifferenceChart(qs, {"TUnbend", "TEnd"}, "Recomputed − logged surface temperatures", "K")},
  };
  for (const auto& [name, png] : plots) WriteFileWhole(folder / "plots" / name, png);
  std::string md = fmt::format(
      "# Replay of {}\n\n"
      "The heat recomputed from molten steel with its logged casting conditions (speed, casting "
      "temperature, meniscus level, operation mode, and the zones' and mould's water where the "
      "log differs from the plant), against the values the log holds. Rows are matched by "
      "simulated time. Lengths may differ by two slices of the mesh, temperatures by 5 K.\n\n"
      "{}\n"
      "## Over time\n\n{}\n"
      "## Plots\n\n"
      "![lengths](plots/lengths.png)\n\n![length differences](plots/length-differences.png)\n\n"
      "![surface](plots/surface.png)\n\n![surface differences](plots/surface-differences.png)\n\n"
      "![speed](plots/conditions.png)\n\n"
      "Every compared value: `replay.csv`.\n",
      log_name, SummaryTable(qs), TimeTable(qs));
  WriteFileWhole(folder / "replay.csv", CsvOf(qs));
  const fs::path report = folder / "replay.md";
  WriteFileWhole(report, md);
  return report;
}

// Returns 2 when the model is not running. It returns 1 when the log cannot be read, does not fit
// the model, or leaves no channel log behind. Otherwise it returns the study's own status, which
// stays unchanged even when a difference lies outside its tolerance.
int RunReplayCommand(const TReplayOptions& options, std::ostream& out, std::ostream& err) {
  if (!InitData || !DMglobal || !Setting) {
    err << "tavora: the model could not be started (see the log)\n";
    return 2;
  }
  // A replay changes no setting; it often runs beside `tavora serve` in the same folder (started
  // from its archive view), whose settings it must not overwrite with those it read at its start.
  Setting->SaveOnExit = false;
  std::shared_ptr<TTransientSeries> series;
  try {
    const TChannelLog log = ReadChannelLog(options.log);
    // ChannelLogConditions reads the model, so the lock is held while the conditions are built.
    std::lock_guard lock(InitData->ModelLock);
    series = std::make_shared<TTransientSeries>(ChannelLogConditions(log, *InitData));
  } catch (const std::exception& e) {
    ReportMessage(kKindError, kCodeReplayLog, std::string("No replay: ") + e.what());
    return 1;
  }
  // Each problem is reported on its own, and nothing is played when any is found.
  const auto problems = TransientStudyProblems(*series, *InitData);
  if (!problems.empty()) {
    for (const auto& line : problems) ReportMessage(kKindError, kCodeReplayLog, line);
    err << "tavora: the log's conditions do not fit the model: no replay\n";
    return 1;
  }
  // Built from the program's output folder before TReplayFolders redirects it: a log
  // "Heat123.XLSX" gives "<output>/Replay-Heat123".
  const fs::path folder =
      fs::path(Setting->DirOutput) / ("Replay-" + fs::path(options.log).stem().string());
  TStudyOptions study;
  // At least one second, so a log whose conditions span no time still plays.
  study.time = std::max(series->Duration(), 1.0);
  study.progress = options.progress;
  int status = 0;
  double slice = 0;
  {
    // The scope ends before the comparison, so the folders are restored before the report is
    // written.
    TReplayFolders folders(folder);
    // From molten steel: no state of an earlier replay, and the program's own is not read.
    std::error_code ec;
    // Removed inside the scope, while the folders point into the replay's folder, so this state
    // file is the replay's own and the heat starts from molten steel.
    fs::remove(EnthalpyStateFileName(InitData.get()), ec);
    // Heat logs of an earlier replay are removed, so the log found after the study is this run's.
    for (const auto& old : HeatLogs(folder)) fs::remove(old, ec);
    out << "Replay of " << options.log << " from molten steel in " << folder.string() << "\n";
    status = PlayTransientStudy(series, study, out, err);
    // The slice length is taken while the mesh still exists; with no slab it is 0, which leaves
    // the lengths no tolerance.
    slice = InitData->VoSlab ? InitData->VoSlab->dz : 0.0;
  }
  const auto logs = HeatLogs(folder);
  if (logs.empty()) {
    err << "tavora: the replay wrote no channel log; no report\n";
    return status != 0 ? status : 1;
  }
  // The first Heat log the folder lists is the recomputed one.
  const auto qs = CompareLogs(options.log, logs.front(), slice);
  const fs::path report = WriteReplayReport(folder, options.log, qs);
  out << "Replay against the log (largest difference over " << qs.front().Time.size()
      << " outputs):\n";
  bool within = true;
  for (const auto& q : qs) {
    out << fmt::format("  {:<48} {:>10.3g} {:<6} (tolerance {:.3g}){}\n", q.Title,
                       q.MaxDifference(), q.Unit, q.Tolerance, q.Within() ? "" : "  OUTSIDE");
    // Becomes false as soon as any quantity is outside its tolerance; that gives a warning, not a
    // failing status.
    within = within && q.Within();
  }
  out << "Report: " << report.string() << "\n";
  ReportMessage(kKindMessage, kCodeReplayReport, "Replay report written: " + report.string());
  if (!within)
    ReportMessage(kKindWarning, kCodeReplayOutside,
                  "The recomputed heat differs from its log beyond the tolerance (see " +
                      report.string() + ")");
  return status;
}

}  // namespace tavora
