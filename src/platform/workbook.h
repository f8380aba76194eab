// Spreadsheet workbooks (.xlsx): an in-memory model of sheets and cells that is read with
// libzip + pugixml and written with libxlsxwriter. Every workbook of the system goes through
// this layer; model objects never talk to libzip or libxlsxwriter themselves.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tavora {

/// Any failure to read or write a workbook: the message names the file and what is wrong.
class WorkbookError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Save without replacing found a file of that name.
class FileExistsError : public WorkbookError {
 public:
  using WorkbookError::WorkbookError;
};

enum class CellKind : std::uint8_t { Empty, Number, Text, Boolean, Error };

/// Cell formats the system uses: none, the bold + filled key format "F1", and dates.
enum class CellFormat : std::uint8_t { Default, F1, Date };

struct Cell {
  CellKind kind = CellKind::Empty;
  double number = 0.0;  ///< Number (a date is its serial day number), Boolean as 0 / 1
  std::string text;     ///< Text, or the error text of an Error cell
  CellFormat format = CellFormat::Default;
};

/// One sheet. Cells are addressed (column, row) from 0; storage is sparse.
class Sheet {
 public:
  explicit Sheet(std::string name = {});

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  /// Last used row / column, -1 when the sheet is empty.
  int LastRow() const;
  int LastCol() const;

  /// The cell, or nullptr when it is empty.
  const Cell* Find(int col, int row) const;

  /// The cell as text: texts as they stand, numbers in the shortest form that reads back
  /// ("12", "0.5", "1e-05"), booleans "TRUE" / "FALSE", empty cells "".
  std::string AsText(int col, int row) const;
  /// Numbers as they stand; texts with the program-wide number format ("." decimal, ","
  /// thousands); booleans 0 / 1. nullopt when the cell is empty or does not convert.
  std::optional<double> AsFloat(int col, int row) const;
  /// Integral numbers, texts of a whole decimal number; nullopt otherwise.
  std::optional<long long> AsInteger(int col, int row) const;
  std::optional<bool> AsBoolean(int col, int row) const;

  /// AsInteger within the range of int; nullopt beyond it.
  std::optional<int> AsInt(int col, int row) const;

  /// Conversions with the reader's fixed fallback value.
  double FloatOr(int col, int row, double fallback) const;
  int IntOr(int col, int row, int fallback) const;

  /// Writers: the cell takes the sheet's current format (see SetCurrentFormat).
  void SetText(int col, int row, std::string_view text);
  void SetFloat(int col, int row, double value);
  void SetInteger(int col, int row, long long value);
  void SetBoolean(int col, int row, bool value);
  /// A date / time as its serial day number (days since 1899-12-30, fraction = time of day).
  void SetDate(int col, int row, double serial);
  void Clear(int col, int row);
  /// Replaces a whole cell (value and format).
  void SetCell(int col, int row, Cell cell);

  /// The format switch used around key rows: "F1" on, then back to the default format.
  void SetCurrentFormat(CellFormat format) { current_format_ = format; }
  CellFormat CurrentFormat() const { return current_format_; }

  /// Column widths in 1/256 of a character (7680 = 30 characters).
  void SetColumnWidth(int col, int width256);
  std::optional<int> ColumnWidth(int col) const;

  /// Column whose row-0 title equals `title` upper-cased; `usual` when it stands there or
  /// nowhere.
  int ColumnOf(std::string_view title, int usual) const;

  /// Rows in order, each a map column -> cell (for writers that walk the whole sheet).
  const std::map<int, std::map<int, Cell>>& Rows() const { return rows_; }

 private:
  Cell& Slot(int col, int row);

  std::string name_;
  std::map<int, std::map<int, Cell>> rows_;
  std::map<int, int> widths_;
  CellFormat current_format_ = CellFormat::Default;
};

/// Collects, while it lives, the cells that FloatOr and IntOr on the creating thread found
/// filled but not convertible, so that a reader can tell the user which fallback it used.
/// Scopes nest; the innermost one collects.
class CellFallbackLog {
 public:
  struct Entry {
    std::string sheet;
    int col = 0;
    int row = 0;
    std::string text;  ///< what the cell holds
    double fallback = 0;
  };
  CellFallbackLog();
  ~CellFallbackLog();
  CellFallbackLog(const CellFallbackLog&) = delete;
  CellFallbackLog& operator=(const CellFallbackLog&) = delete;

  const std::vector<Entry>& Entries() const { return entries_; }
  /// Records a cell on the calling thread's innermost log, if any.
  static void Note(const Sheet& sheet, int col, int row, double fallback);

 private:
  CellFallbackLog* outer_;
  std::vector<Entry> entries_;
};

/// "A", "B", … "Z", "AA", … for a column from 0.
std::string ColumnLetters(int col);

/// Bounds of what the reader accepts; beyond them it refuses the workbook.
struct WorkbookLimits {
  std::uint64_t max_part_bytes = 256ull << 20;  ///< uncompressed size of one XML part
  std::uint64_t max_total_bytes = 1ull << 30;   ///< uncompressed size of all parts read
  std::uint64_t max_cells = 50'000'000;         ///< cells over all sheets
  int max_sheets = 1024;
};

class Workbook {
 public:
  Workbook() = default;

  /// Reads an .xlsx file; throws WorkbookError (naming the file) on any failure.
  static Workbook Open(const std::filesystem::path& file, const WorkbookLimits& limits = {});
  /// Reads .xlsx bytes; `what` names the source in error messages.
  static Workbook FromBytes(std::string_view bytes, std::string_view what = "workbook",
                            const WorkbookLimits& limits = {});

  int SheetCount() const { return static_cast<int>(sheets_.size()); }
  Sheet& At(int index);
  const Sheet& At(int index) const;
  /// Index of the sheet with this name (exact, or ignoring letter case), -1 when absent.
  int FindSheet(std::string_view name, bool ignore_case = false) const;
  /// Appends a sheet and returns it.
  Sheet& AddSheet(std::string name);

  /// Writes the workbook whole: a temporary file beside the target, then a rename. With
  /// `replace` false an existing file of that name is kept and FileExistsError is thrown.
  void Save(const std::filesystem::path& file, bool replace = true) const;
  /// The .xlsx file as bytes (for the HTTP servers).
  std::string SaveToBytes() const;

 private:
  std::deque<Sheet> sheets_;  ///< a deque: references from AddSheet stay valid
};

}  // namespace tavora
