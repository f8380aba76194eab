/*
 * Turns check rows into text. CellsOf gives each row six cells, and both the aligned console table
 * and the Markdown tables are built from them. ReportMarkdown writes the header list and the
 * overall result. It then writes each section's title, text, table, extra Markdown, plots and
 * time.
 */
#include "verify/verify_report.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace tavora {

namespace {

std::string Verdict(const TCheckRow& r) {
  // Informative rows show "info" whatever their Pass gives.
  if (r.Informative) return "info";
  return r.Pass() ? "pass" : "FAIL";
}

struct TCells {
  std::string check, computed, reference, difference, tolerance, result;
};

TCells CellsOf(const TCheckRow& r) {
  // The unit, when present, follows each figure after a space.
  const std::string unit = r.Unit.empty() ? "" : " " + r.Unit;
  TCells c;
  c.check = r.Check;
  c.computed = Figure(r.Computed, r.Digits) + unit;
  if (r.Informative) {
    // Informative rows show only the computed value; the other figure columns show dashes.
    c.reference = c.difference = c.tolerance = "-";
  } else {
    c.reference = Figure(r.Reference, r.Digits) + unit;
    c.difference = Figure(r.Difference(), r.Digits) + unit;
    c.tolerance = "±" + Figure(r.Tolerance, r.Digits) + unit;
  }
  c.result = Verdict(r);
  return c;
}

std::string MarkdownTable(const std::vector<TCheckRow>& rows) {
  std::string t = "| check | computed | reference | difference | tolerance | result |\n"
                  "|---|---:|---:|---:|---:|---|\n";
  for (const auto& r : rows) {
    const TCells c = CellsOf(r);
    t += fmt::format("| {} | {} | {} | {} | {} | {} |\n", c.check, c.computed, c.reference,
                     c.difference, c.tolerance, c.result == "FAIL" ? "**FAIL**" : c.result);
  }
  return t;
}

}  // namespace

bool TReport::Pass() const {
  // A report with no sections passes, since std::all_of is true on an empty range.
  return std::all_of(Sections.begin(), Sections.end(),
                     [](const TReportSection& s) { return AllPass(s.Rows); });
}

std::string Figure(double value, int digits) {
  // NaN and infinite values print as "-", such as the NaN of a check that could not run.
  if (!std::isfinite(value)) return "-";
  return fmt::format("{:.{}f}", value, digits);
}

void PrintTable(std::ostream& out, const std::vector<TCheckRow>& rows) {
  std::vector<TCells> cells;
  // The heading row goes through the same width pass, so each column is at least as wide as its
  // heading.
  TCells width{"check", "computed", "reference", "difference", "tolerance", "result"};
  cells.push_back(width);
  for (const auto& r : rows) cells.push_back(CellsOf(r));
  // Each column's widest cell; the check column is padded on the right, the figure columns on the
  // left, and the result column is not padded.
  std::size_t w[6] = {};
  for (const auto& c : cells) {
    const std::string* f[6] = {&c.check, &c.computed, &c.reference, &c.difference, &c.tolerance, &c.result};
    for (int i = 0; i < 6; ++i) w[i] = std::max(w[i], f[i]->size());
  }
  for (const auto& c : cells)
    out << fmt::format("{:<{}}  {:>{}}  {:>{}}  {:>{}}  {:>{}}  {}\n", c.check, w[0], c.computed,
                       w[1], c.reference, w[2], c.difference, w[3], c.tolerance, w[4], c.result);
}

std::string ReportMarkdown(const TReport& report) {
  std::string md = "# Verification of the solidification model\n\n";
  md += fmt::format("- date: {}\n- program: tavora {}\n- machine: {}\n- plant: {}\n- suite: {}\n",
                    report.Date, report.Version, report.Machine, report.Plant, report.Suite);
  md += fmt::format("- result: **{}** ({:.0f} s)\n\n", report.Pass() ? "all checks pass" : "a check fails",
                    report.Wall);
  for (const auto& s : report.Sections) {
    md += fmt::format("## {}\n\n{}\n\n", s.Title, s.Text);
    // A section without rows gets no table.
    if (!s.Rows.empty()) md += MarkdownTable(s.Rows) + "\n";
    if (!s.Extra.empty()) md += s.Extra + "\n";
    // Each plot becomes an image link with its caption as the alternative text.
    for (const auto& p : s.Plots) md += fmt::format("![{}]({})\n\n", p.Caption, p.File);
    md += fmt::format("_{:.1f} s_\n\n", s.Wall);
  }
  return md;
}

}  // namespace tavora
