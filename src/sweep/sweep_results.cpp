/*
 * Builds one row per plan point from the record in that point's folder, then renders the rows as
 * CSV text, a two-sheet workbook and line charts. A record counts only when its stored inputs
 * equal the plan's present inputs for that point; otherwise the folder's failure note decides
 * between "failed" and "not computed". Zone-end columns follow the fixed figures, up to the
 * highest zone numbered without a gap in any row, at most 20. Charts put the first factor on x,
 * one series per value of the second, and make one chart per combination of the further factors.
 */
#include "sweep/sweep_results.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/safe_files.h"
#include "platform/sheet_titles.h"
#include "platform/workbook.h"
#include "sweep/sweep_figures.h"
#include "sweep/sweep_point.h"
#include "verify/verify_plot.h"

namespace tavora {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Non-finite values give an empty string, so NaN figures become empty cells; "{}" prints a double
// in the shortest form that reads back to the same value.
std::string NumberText(double v) { return std::isfinite(v) ? fmt::format("{}", v) : std::string(); }

double FigureOf(const TSweepRow& row, const std::string& key) {
  // A missing key, a null, a non-number or a Figures that is not an object all read as NaN.
  if (!row.Figures.is_object() || !row.Figures.contains(key) || !row.Figures[key].is_number()) return NAN;
  return row.Figures[key].get<double>();
}

// A cell of a CSV file: quoted when it holds a separator, a quote or a line break.
std::string CsvCell(const std::string& text) {
  // Example: a,b becomes "a,b" in quotes, and each quote inside is doubled.
  if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string all;
  for (const auto& t : texts) all += (all.empty() ? "" : "; ") + t;
  return all;
}

// A missing note gives an empty string, meaning no failure; a note whose first line is empty still
// counts as a failure, reported as "failed".
std::string ReadFailure(const fs::path& folder) {
  std::ifstream in(folder / kPointFailureFile);
  if (!in) return {};
  std::string line;
  std::getline(in, line);
  return line.empty() ? "failed" : line;
}

TSweepRow RowOf(const TSweepPlan& plan, std::size_t index, const fs::path& sweep) {
  TSweepRow row;
  row.Point = index + 1;
  row.Factors = plan.PointValues(index);
  const fs::path folder = PointFolder(sweep, index);
  const json record = ReadPointRecord(folder);
  // The whole inputs object must be equal, so a record left by a plan with other values for this
  // point is treated as absent; a record without "status" counts as steady.
  if (!record.is_null() && record["inputs"] == plan.PointInputs(index)) {
    row.Status = record.value("status", "steady");
    row.Figures = record["figures"];
    for (const auto& w : record.value("warnings", json::array())) row.Warnings.push_back(w.get<std::string>());
    return row;
  }
  // An empty object makes every figure of this row read as NaN.
  row.Figures = json::object();
  const std::string failure = ReadFailure(folder);
  row.Status = failure.empty() ? "not computed" : "failed";
  if (!failure.empty()) row.Warnings.push_back(failure);
  return row;
}

// Gives "name value unit", dropping the unit and its space when FactorUnit returns nothing.
std::string Label(const std::string& factor, double value) {
  const std::string unit = FactorUnit(factor);
  return fmt::format("{} {}{}", factor, NumberText(value), unit.empty() ? "" : " " + unit);
}

/// The rows of one plot: those whose factors beyond the second hold `rest`.
bool Matches(const TSweepRow& row, const std::vector<double>& rest) {
  // Factor values are compared exactly; an empty rest matches every row.
  for (std::size_t i = 0; i < rest.size(); ++i)
    if (row.Factors[i + 2] != rest[i]) return false;
  return true;
}

TLineChart ChartOf(const TSweepPlan& plan, const TSweepTable& table, const TSweepFigure& figure,
                   const std::vector<double>& rest) {
  static const TRgb colours[] = {kPlotBlue, kPlotOrange, kPlotGreen, kPlotRed, kPlotPurple, kPlotGrey};
  TLineChart chart;
  chart.Title = figure.Caption;
  for (std::size_t i = 0; i < rest.size(); ++i)
    chart.Title += (i == 0 ? " (" : ", ") + Label(plan.Factors[i + 2].Name, rest[i]) + (i + 1 == rest.size() ? ")" : "");
  const TSweepFactor& x = plan.Factors[0];
  const std::string xunit = FactorUnit(x.Name);
  chart.XLabel = x.Name + (xunit.empty() ? "" : ", " + xunit);
  chart.YLabel = figure.Caption + ", " + figure.Unit;
  // With a single factor, one NaN placeholder yields exactly one series, named after the figure,
  // and the row test then skips the second factor.
  const std::vector<double> lines = plan.Factors.size() > 1 ? plan.Factors[1].Values : std::vector<double>{NAN};
  for (std::size_t l = 0; l < lines.size(); ++l) {
    TPlotSeries s;
    s.Name = plan.Factors.size() > 1 ? Label(plan.Factors[1].Name, lines[l]) : figure.Caption;
    // The six colours repeat from the seventh series on.
    s.Colour = colours[l % std::size(colours)];
    s.Markers = true;
    for (double xv : x.Values) {
      double y = NAN;
      // When several rows match, the last one wins; when none does, y stays NaN.
      for (const auto& row : table.Rows)
        if (row.Factors[0] == xv && (plan.Factors.size() < 2 || row.Factors[1] == lines[l]) && Matches(row, rest))
          y = FigureOf(row, figure.Key);
      s.X.push_back(xv);
      s.Y.push_back(y);
    }
    chart.Series.push_back(std::move(s));
  }
  return chart;
}

/// Every combination of the values of the factors beyond the second.
std::vector<std::vector<double>> RestCombinations(const TSweepPlan& plan) {
  // Starts from one empty combination, so a plan of at most two factors gives one chart per
  // figure; factors of 3 and 2 values beyond the second give 6 combinations, the later factor
  // varying fastest.
  std::vector<std::vector<double>> all = {{}};
  for (std::size_t f = 2; f < plan.Factors.size(); ++f) {
    std::vector<std::vector<double>> next;
    for (const auto& c : all)
      for (double v : plan.Factors[f].Values) {
        next.push_back(c);
        next.back().push_back(v);
      }
    all = std::move(next);
  }
  return all;
}

}  // namespace

fs::path PointFolder(const fs::path& sweep, std::size_t index) {
  // Index 0 gives point-0001; indexes past 9998 just give wider numbers.
  return sweep / fmt::format("point-{:04d}", index + 1);
}

TSweepTable BuildSweepTable(const TSweepPlan& plan, const fs::path& sweep) {
  TSweepTable table;
  for (const auto& f : plan.Factors) table.FactorNames.push_back(f.Name);
  for (const auto& f : FixedSweepFigures()) table.FigureKeys.push_back(f.Key);
  int zones = 0;
  for (std::size_t i = 0; i < plan.PointCount(); ++i) {
    table.Rows.push_back(RowOf(plan, i, sweep));
    while (zones < 20 && table.Rows.back().Figures.contains(ZoneEndKey(zones + 1))) ++zones;
  }
  for (int z = 1; z <= zones; ++z) table.FigureKeys.push_back(ZoneEndKey(z));
  return table;
}

std::string SweepCsv(const TSweepTable& table) {
  std::ostringstream csv;
  csv << "point";
  for (const auto& f : table.FactorNames) csv << "," << CsvCell(f);
  csv << ",status";
  for (const auto& k : table.FigureKeys) csv << "," << k;
  csv << ",warnings\n";
  for (const auto& row : table.Rows) {
    csv << row.Point;
    // Cells follow the header's order: point, factors, status, figures, warnings.
    for (double v : row.Factors) csv << "," << NumberText(v);
    csv << "," << CsvCell(row.Status);
    for (const auto& k : table.FigureKeys) csv << "," << NumberText(FigureOf(row, k));
    // All warnings of a row share one cell, joined by "; ".
    csv << "," << CsvCell(Joined(row.Warnings)) << "\n";
  }
  return csv.str();
}

Workbook SweepWorkbook(const TSweepTable& table) {
  Workbook book;
  Sheet& sheet = book.AddSheet("SWEEP");
  std::vector<std::string> header = {"point"};
  header.insert(header.end(), table.FactorNames.begin(), table.FactorNames.end());
  header.push_back("status");
  header.insert(header.end(), table.FigureKeys.begin(), table.FigureKeys.end());
  header.push_back("warnings");
  SetTitleRow(sheet, header);
  for (std::size_t r = 0; r < table.Rows.size(); ++r) {
    const TSweepRow& row = table.Rows[r];
    // Row 0 holds the titles, so point r goes in row r + 1; the first argument of each setter is
    // the column.
    const int y = static_cast<int>(r) + 1;
    int x = 0;
    sheet.SetInteger(x++, y, static_cast<long long>(row.Point));
    for (double v : row.Factors) sheet.SetFloat(x++, y, v);
    sheet.SetText(x++, y, row.Status);
    for (const auto& k : table.FigureKeys) {
      const double v = FigureOf(row, k);
      // A non-finite figure leaves the cell empty, but the column still advances so later columns
      // stay aligned.
      if (std::isfinite(v)) sheet.SetFloat(x, y, v);
      ++x;
    }
    sheet.SetText(x, y, Joined(row.Warnings));
  }
  Sheet& legend = book.AddSheet("FIGURES");
  SetTitleRow(legend, {"KEY", "CAPTION", "UNIT"});
  int y = 1;
  for (const auto& f : table.FactorNames) {
    const auto kinds = SweepFactorKinds();
    const auto kind = std::find_if(kinds.begin(), kinds.end(), [&](const TFactorKind& k) { return f == k.Name; });
    legend.SetText(0, y, f);
    // A factor name with no matching kind is captioned "Content of" followed by its name.
    legend.SetText(1, y, kind != kinds.end() ? kind->Caption : "Content of " + f);
    legend.SetText(2, y++, FactorUnit(f));
  }
  for (const auto& k : table.FigureKeys) {
    const TSweepFigure f = SweepFigure(k);
    legend.SetText(0, y, k);
    legend.SetText(1, y, f.Caption);
    legend.SetText(2, y++, f.Unit);
  }
  legend.SetColumnWidth(1, 60 * 256);
  return book;
}

std::vector<std::string> WriteSweepPlots(const TSweepPlan& plan, const TSweepTable& table,
                                         const fs::path& folder) {
  std::vector<std::string> names;
  // The folder must exist before any plot file is written into it.
  fs::create_directories(folder);
  for (const auto& key : plan.Report) {
    const TSweepFigure figure = SweepFigure(key);
    // A report key that SweepFigure does not know gives an empty key and makes no plot.
    if (figure.Key.empty()) continue;
    for (const auto& rest : RestCombinations(plan)) {
      std::string name = key;
      for (std::size_t i = 0; i < rest.size(); ++i)
        name += "_" + plan.Factors[i + 2].Name + "-" + NumberText(rest[i]);
      const TLineChart chart = ChartOf(plan, table, figure, rest);
      WriteFileWhole(folder / (name + ".png"), ChartPng(chart), TDurability::Scratch);
      WriteFileWhole(folder / (name + ".svg"), ChartSvg(chart), TDurability::Scratch);
      names.push_back(name);
    }
  }
  return names;
}

void WriteSweepResults(const TSweepPlan& plan, const fs::path& sweep) {
  // One table feeds the CSV, the workbook and the plots, so all three show the same records.
  const TSweepTable table = BuildSweepTable(plan, sweep);
  WriteFileWhole(sweep / kSweepTableCsv, SweepCsv(table));
  SweepWorkbook(table).Save(sweep / kSweepTableXlsx);
  WriteSweepPlots(plan, table, sweep / kSweepPlotFolder);
}

}  // namespace tavora
