// The verification report: the console table, and the Markdown file with its sections, tables
// and plots.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "verify/check_row.h"

namespace tavora {

struct TReportPlot {
  std::string File;     ///< PNG file name, relative to the report
  std::string Caption;
};

struct TReportSection {
  std::string Title;
  std::string Text;   ///< what the check shows and how its tolerances were chosen (Markdown)
  std::vector<TCheckRow> Rows;
  std::string Extra;  ///< more Markdown after the table (may be empty)
  std::vector<TReportPlot> Plots;
  double Wall = 0;    ///< s spent on the check
};

struct TReport {
  std::string Date, Version, Machine, Plant, Suite;
  std::vector<TReportSection> Sections;
  double Wall = 0;  ///< s
  bool Pass() const;
};

/// The console table of every row: check, computed, reference, difference, tolerance, result.
void PrintTable(std::ostream& out, const std::vector<TCheckRow>& rows);

/// The whole report as Markdown.
std::string ReportMarkdown(const TReport& report);

/// A figure with its decimals, "-" when it is not a number.
std::string Figure(double value, int digits);

}  // namespace tavora
