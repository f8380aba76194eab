// A transient input: a time series of casting conditions read from a workbook sheet or a CSV
// file. Row 1 (the first line) names the columns: "time", then any of the names of
// transient_columns.h; a name followed by ":linear" is interpolated between its rows, the others
// (or ":hold") hold each value until the next row that has one. Each further row is one moment:
// its time in seconds from the start, or a clock time ("03:12:40", "2026-12-14 03:12:40", a
// date-time cell) taken relative to the first row; an empty cell keeps the column's value.
//
// Reading never throws: what does not fit (a file that is missing, a row out of order, a text in
// a number column, a value out of its range, an unknown column) is kept as a problem naming file,
// row and column, and left out of the series, so that a caller may refuse the whole file (a
// study) or play the rest, each column holding its last good value (a live run).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "transient/transient_columns.h"

namespace tavora {

/// A place in the file that does not fit. Row counts from 1 as a spreadsheet or an editor shows
/// it (0: the file as a whole); Column is the column's heading (or letter when it has none).
struct TTransientProblem {
  int Row = 0;
  std::string Column;
  std::string Text;
};

/// One cell as the file holds it.
struct TTransientCell {
  enum class Kind { Empty, Number, Text, Date } kind = Kind::Empty;
  double number = 0;  ///< a number, or a date's serial day number
  std::string text;
};

struct TTransientSeriesColumn {
  TTransientColumn Spec;
  bool Linear = false;  ///< interpolated between rows (else held)
  std::vector<std::optional<TTransientValue>> Cells;  ///< one per row of the series
};

class TTransientSeries {
 public:
  std::string File;                ///< the file's name as given
  std::vector<double> Times;       ///< s from the first row, increasing
  std::vector<int> SourceRows;     ///< each row's number in the file
  std::vector<TTransientSeriesColumn> Columns;
  std::vector<TTransientProblem> Problems;

  bool Empty() const { return Times.empty(); }
  /// Time of the last row, s.
  double Duration() const { return Times.empty() ? 0.0 : Times.back(); }
  /// Rows whose time has come at `t`.
  int RowsReached(double t) const;
  /// Column c's value at time t: the last value at or before t, or between two values of a
  /// linear column the interpolation; nothing before the column's first value.
  std::optional<TTransientValue> ValueAt(std::size_t c, double t) const;
  /// Each problem as one line "file: row R, column C: text".
  std::vector<std::string> ProblemTexts() const;
};

/// Builds the series from a table: row 0 the headings, the rest the moments. `first_row` is the
/// file's number of row 0, `file` the name the problems carry.
TTransientSeries TransientSeriesFromTable(const std::string& file,
                                          const std::vector<std::vector<TTransientCell>>& table,
                                          int first_row = 1);

/// Reads a CSV file (separator "," or ";", "." as decimal point, lines starting with "#" are
/// comments) or a workbook (the sheet "TRANSIENT", else the first sheet).
TTransientSeries ReadTransientFile(const std::filesystem::path& file);

}  // namespace tavora
