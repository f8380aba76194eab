/*
 * Reads a transient input, from a CSV file or a workbook sheet, into a TTransientSeries. Both
 * readers first build a table of typed cells, which TransientSeriesFromTable parses: the headings
 * name the columns (with an optional ":linear" or ":hold"), and the "time" column gives each row's
 * seconds. Clock times are counted from the first row and carried across midnight. Problems are
 * collected in the series instead of thrown: a row with a bad time, or one out of order, is
 * dropped, and a bad cell is stored empty. ValueAt then samples a column at any time by holding or
 * interpolating its stored values.
 */
#include "transient/transient_series.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>

#include "platform/workbook.h"

namespace tavora {

namespace {

// Seconds in a day; date cells count days, so their number is scaled by it.
constexpr double kDay = 86400.0;

std::string Trim(std::string_view text) {
  std::size_t a = 0, b = text.size();
  while (a < b && std::isspace(static_cast<unsigned char>(text[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1]))) --b;
  return std::string(text.substr(a, b - a));
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A number only when it spans the whole text: "12.5" and "1e3" pass, "12.5 s" does not. from_chars
// ignores the locale and rejects a leading '+'.
std::optional<double> WholeNumber(std::string_view text) {
  double value = 0;
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// A time of the time column: seconds (a number), or a clock time as text ("hh:mm[:ss]",
// optionally after a date "yyyy-mm-dd" and a space or "T"), or a date-time cell. `clock` tells
// which of the two it was.
std::optional<double> TimeOf(const TTransientCell& cell, bool& clock) {
  if (cell.kind == TTransientCell::Kind::Number) {
    clock = false;
    return cell.number;
  }
  // A date-time cell counts days, so 0.5 becomes 43200 s.
  if (cell.kind == TTransientCell::Kind::Date) {
    clock = true;
    return cell.number * kDay;
  }
  if (cell.kind != TTransientCell::Kind::Text) return std::nullopt;
  const std::string text = Trim(cell.text);
  if (const auto seconds = WholeNumber(text)) {
    clock = false;
    return seconds;
  }
  int y = 0, mo = 0, d = 0, h = 0, mi = 0;
  double s = 0;
  char sep = 0;
  double days = 0;
  std::string time = text;
  // The date is turned into a running day count in which consecutive calendar days differ by one,
  // so times on later dates sort after earlier ones.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &mo, &d, &sep) == 4 &&
      (sep == ' ' || sep == 'T')) {
    // Days since a fixed origin, enough to order moments across midnight and months.
    const int a = (14 - mo) / 12, yy = y + 4800 - a, mm = mo + 12 * a - 3;
    days = d + (153 * mm + 2) / 5 + 365.0 * yy + yy / 4 - yy / 100 + yy / 400;
    // Skips the ten characters of "yyyy-mm-dd" and the separator.
    time = Trim(text.substr(11));
  }
  int used = 0;
  // %n records how many characters "hh:mm" used, so that anything after the minutes can be
  // checked.
  if (std::sscanf(time.c_str(), "%2d:%2d%n", &h, &mi, &used) != 2) return std::nullopt;
  if (used < static_cast<int>(time.size()) &&
      (time[used] != ':' || std::sscanf(time.c_str() + used + 1, "%lf", &s) != 1))
    return std::nullopt;
  // Seconds up to 60.999 pass, to allow a leap second; "24:00" or "12:60" are refused.
  if (h > 23 || mi > 59 || s < 0 || s >= 61) return std::nullopt;
  clock = true;
  // "07:30:15" without a date gives 7 × 3600 + 30 × 60 + 15 = 27015 s.
  return days * kDay + h * 3600.0 + mi * 60.0 + s;
}

// Empty cells and blank text give nothing, so the column keeps holding its previous value. Text
// that is a number becomes that number.
std::optional<TTransientValue> ValueOf(const TTransientCell& cell) {
  switch (cell.kind) {
    case TTransientCell::Kind::Empty:
      return std::nullopt;
    case TTransientCell::Kind::Number:
    case TTransientCell::Kind::Date:
      return TTransientValue(cell.number);
    case TTransientCell::Kind::Text: {
      const std::string text = Trim(cell.text);
      if (text.empty()) return std::nullopt;
      if (const auto number = WholeNumber(text)) return TTransientValue(*number);
      return TTransientValue(text);
    }
  }
  return std::nullopt;
}

// The heading's column and whether it is interpolated; a problem text when it is not one.
std::optional<TTransientSeriesColumn> ColumnOf(const std::string& heading, std::string& problem) {
  // Headings are matched without regard to case or surrounding spaces: "Speed : Linear" is column
  // "speed", interpolated. Without a suffix a column holds its value, and only number columns may
  // be interpolated.
  std::string name = Lower(Trim(heading));
  bool linear = false;
  if (const auto colon = name.find(':'); colon != std::string::npos) {
    const std::string how = Trim(name.substr(colon + 1));
    name = Trim(name.substr(0, colon));
    if (how == "linear") {
      linear = true;
    } else if (how != "hold") {
      problem = fmt::format("\"{}\": after the name, \":linear\" or \":hold\"", heading);
      return std::nullopt;
    }
  }
  const auto spec = TransientColumn(name);
  if (!spec) {
    problem = fmt::format("\"{}\" is not a known column", heading);
    return std::nullopt;
  }
  if (linear && spec->Kind != TTransientKind::Number) {
    problem = fmt::format("\"{}\" cannot be interpolated", heading);
    return std::nullopt;
  }
  return TTransientSeriesColumn{*spec, linear, {}};
}

// Falls back to the column's letters when the heading cell is blank.
std::string HeadingOf(const std::vector<TTransientCell>& headings, std::size_t col) {
  if (col < headings.size() && !Trim(headings[col].text).empty()) return Trim(headings[col].text);
  return ColumnLetters(static_cast<int>(col));
}

}  // namespace

// The count of rows at or before t: with Times {0, 10, 20}, t = 10 gives 2 and t = −1 gives 0.
int TTransientSeries::RowsReached(double t) const {
  return static_cast<int>(std::upper_bound(Times.begin(), Times.end(), t) - Times.begin());
}

// Walks back from the last row reached to the latest row that holds a value; there is none before
// the first value. A linear column interpolates toward the next row with a value: 1 at 0 s and 3
// at 20 s give 1.5 at 5 s. Past its last value a column holds it. Times rise strictly, so t1 − t0
// is never zero.
std::optional<TTransientValue> TTransientSeries::ValueAt(std::size_t c, double t) const {
  if (c >= Columns.size()) return std::nullopt;
  const auto& cells = Columns[c].Cells;
  int at = RowsReached(t) - 1;
  while (at >= 0 && !cells[static_cast<std::size_t>(at)]) --at;
  if (at < 0) return std::nullopt;
  const TTransientValue& held = *cells[static_cast<std::size_t>(at)];
  if (!Columns[c].Linear || Times[static_cast<std::size_t>(at)] == t) return held;
  for (std::size_t next = static_cast<std::size_t>(at) + 1; next < cells.size(); ++next) {
    if (!cells[next]) continue;
    const double t0 = Times[static_cast<std::size_t>(at)], t1 = Times[next];
    const double v0 = std::get<double>(held), v1 = std::get<double>(*cells[next]);
    return TTransientValue(v0 + (v1 - v0) * (t - t0) / (t1 - t0));
  }
  return held;
}

// A row of 0 or less marks a problem with the whole file, reported without row and column.
std::vector<std::string> TTransientSeries::ProblemTexts() const {
  std::vector<std::string> texts;
  for (const auto& p : Problems) {
    if (p.Row <= 0)
      texts.push_back(fmt::format("{}: {}", File, p.Text));
    else
      texts.push_back(fmt::format("{}: row {}, column {}: {}", File, p.Row, p.Column, p.Text));
  }
  return texts;
}

// first_row is the file's number of the heading row, and table row r is reported as first_row + r,
// so the problems name the file's own rows.
TTransientSeries TransientSeriesFromTable(const std::string& file,
                                          const std::vector<std::vector<TTransientCell>>& table,
                                          int first_row) {
  TTransientSeries series;
  series.File = file;
  auto problem = [&](int row, std::string column, std::string text) {
    series.Problems.push_back({row, std::move(column), std::move(text)});
  };
  if (table.empty()) {
    problem(0, "", "the file holds no headings (the first row names the columns)");
    return series;
  }
  const auto& headings = table.front();
  int time_col = -1;
  std::vector<int> source_col;  // the table column of each series column
  for (std::size_t col = 0; col < headings.size(); ++col) {
    const std::string heading = Trim(headings[col].text);
    // Columns with a blank heading are skipped, along with everything under them.
    if (headings[col].kind == TTransientCell::Kind::Empty || heading.empty()) continue;
    if (Lower(heading) == "time") {
      time_col = static_cast<int>(col);
      continue;
    }
    std::string why;
    if (auto column = ColumnOf(heading, why)) {
      series.Columns.push_back(std::move(*column));
      source_col.push_back(static_cast<int>(col));
    } else {
      problem(first_row, ColumnLetters(static_cast<int>(col)), why);
    }
  }
  // Without a time column no row is read; the columns found are kept with their problems.
  if (time_col < 0) {
    problem(first_row, "time", "no column \"time\" (seconds from the start, or clock time)");
    return series;
  }

  std::optional<double> origin;
  bool clock_series = false;
  for (std::size_t r = 1; r < table.size(); ++r) {
    const auto& row = table[r];
    const int row_number = first_row + static_cast<int>(r);
    // Blank rows, including the empty placeholders ReadCsv keeps for comment lines, are skipped
    // without a problem.
    const bool blank = std::all_of(row.begin(), row.end(), [](const TTransientCell& c) {
      return c.kind == TTransientCell::Kind::Empty ||
             (c.kind == TTransientCell::Kind::Text && Trim(c.text).empty());
    });
    if (blank) continue;
    // A row shorter than the time column has an empty time, which is reported.
    const TTransientCell time_cell =
        static_cast<std::size_t>(time_col) < row.size() ? row[time_col] : TTransientCell{};
    bool clock = false;
    auto time = TimeOf(time_cell, clock);
    if (!time || !std::isfinite(*time)) {
      problem(row_number, "time",
              fmt::format("\"{}\" is not a time (seconds, or hh:mm:ss)",
                          time_cell.kind == TTransientCell::Kind::Number
                              ? fmt::format("{:g}", time_cell.number)
                              : time_cell.text));
      continue;
    }
    // The first good row fixes the origin and whether times are clock times. A clock series starts
    // at 0, while second counts keep their own values.
    if (!origin) {
      origin = *time;
      clock_series = clock;
    } else if (clock != clock_series) {
      problem(row_number, "time", "seconds and clock times mixed in one column");
      continue;
    }
    double t = *time - (clock_series ? *origin : 0.0);
    // A clock time without a date that falls back by more than half a day has passed midnight.
    if (clock_series && !series.Times.empty())
      while (t < series.Times.back() - kDay / 2) t += kDay;
    // An equal time is also out of order. The whole row is dropped, so none of its values is
    // taken.
    if (!series.Times.empty() && t <= series.Times.back()) {
      problem(row_number, "time",
              fmt::format("out of order: {:g} s is not after the previous row's {:g} s", t,
                          series.Times.back()));
      continue;
    }
    series.Times.push_back(t);
    series.SourceRows.push_back(row_number);
    // Every kept row adds one cell to every column, keeping each column's Cells aligned with
    // Times.
    for (std::size_t c = 0; c < series.Columns.size(); ++c) {
      auto& column = series.Columns[c];
      const auto col = static_cast<std::size_t>(source_col[c]);
      std::optional<TTransientValue> value =
          col < row.size() ? ValueOf(row[col]) : std::nullopt;
      if (value) {
        if (column.Spec.Kind == TTransientKind::Text && std::holds_alternative<double>(*value))
          value = TTransientValue(fmt::format("{:g}", std::get<double>(*value)));
        const std::string why = TransientValueProblem(column.Spec, *value);
        if (!why.empty()) {
          problem(row_number, HeadingOf(headings, col), why);
          value.reset();  // the column keeps its last good value
        }
      }
      column.Cells.push_back(std::move(value));
    }
  }
  // Said only when nothing else was reported, so a file whose rows all failed shows just their own
  // problems.
  if (series.Times.empty() && series.Problems.empty())
    problem(0, "", "the file holds no rows of values");
  return series;
}

namespace {

// One CSV line split at the separator; a field in double quotes may hold the separator.
std::vector<TTransientCell> SplitCsv(const std::string& line, char separator) {
  // Text in double quotes keeps its spaces and the separator, and "" inside it gives one quote.
  // Outside quotes '\r' is dropped and spaces are trimmed. An empty field, quoted or not, gives an
  // Empty cell, so "a,b," gives three cells.
  std::vector<TTransientCell> cells;
  std::string field;
  bool quoted = false, was_quoted = false;
  auto flush = [&] {
    TTransientCell cell;
    const std::string text = was_quoted ? field : Trim(field);
    if (!text.empty()) cell = {TTransientCell::Kind::Text, 0, text};
    cells.push_back(cell);
    field.clear();
    was_quoted = false;
  };
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = was_quoted = true;
    } else if (c == separator) {
      flush();
    } else if (c != '\r') {
      field += c;
    }
  }
  flush();
  return cells;
}

TTransientSeries ReadCsv(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::vector<TTransientCell>> table;
  std::string line;
  int line_number = 0, first_row = 1;
  char separator = ',';
  while (std::getline(in, line)) {
    ++line_number;
    // A UTF-8 byte order mark is removed from the first line before the heading is looked for.
    if (line_number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#') {
      // Comment and blank lines keep their numbers; rows are named by their line.
      if (!table.empty()) table.emplace_back();
      continue;
    }
    if (table.empty()) {
      first_row = line_number;
      // The separator is chosen from the heading line: ';' only when it has no comma.
      if (line.find(',') == std::string::npos && line.find(';') != std::string::npos)
        separator = ';';
    }
    table.push_back(SplitCsv(line, separator));
  }
  return TransientSeriesFromTable(file.string(), table, first_row);
}

TTransientSeries ReadWorkbook(const std::filesystem::path& file) {
  const Workbook book = Workbook::Open(file);
  // The sheet named TRANSIENT when there is one, otherwise the first sheet.
  int index = book.FindSheet("TRANSIENT", true);
  if (index < 0) index = 0;
  std::vector<std::vector<TTransientCell>> table;
  // A workbook without sheets yields the "no headings" problem.
  if (book.SheetCount() == 0) return TransientSeriesFromTable(file.string(), table);
  const Sheet& sheet = book.At(index);
  // Sheet rows are counted from 0, so first_row 1 makes the reported numbers match the sheet's
  // own.
  for (int r = 0; r <= sheet.LastRow(); ++r) {
    std::vector<TTransientCell> row;
    for (int c = 0; c <= sheet.LastCol(); ++c) {
      TTransientCell cell;
      if (const Cell* found = sheet.Find(c, r)) {
        // Booleans become numbers; error cells become text, which number columns then refuse.
        if (found->kind == CellKind::Number)
          cell = {found->format == CellFormat::Date ? TTransientCell::Kind::Date
                                                    : TTransientCell::Kind::Number,
                  found->number, {}};
        else if (found->kind == CellKind::Text)
          cell = {TTransientCell::Kind::Text, 0, found->text};
        else if (found->kind == CellKind::Boolean)
          cell = {TTransientCell::Kind::Number, found->number, {}};
        else if (found->kind == CellKind::Error)
          cell = {TTransientCell::Kind::Text, 0, found->text};
      }
      row.push_back(cell);
    }
    table.push_back(std::move(row));
  }
  return TransientSeriesFromTable(file.string(), table, 1);
}

}  // namespace

TTransientSeries ReadTransientFile(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    TTransientSeries series;
    series.File = file.string();
    series.Problems.push_back({0, "", "the file does not exist"});
    return series;
  }
  std::string ext = Lower(file.extension().string());
  try {
    if (ext == ".xlsx" || ext == ".xlsm") return ReadWorkbook(file);
    return ReadCsv(file);
  } catch (const std::exception& e) {
    TTransientSeries series;
    series.File = file.string();
    series.Problems.push_back({0, "", std::string("the file cannot be read: ") + e.what()});
    return series;
  }
}

}  // namespace tavora
