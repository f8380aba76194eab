#include "views/editor_excel.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <utility>

#include "app/report_message.h"
#include "app/setting.h"
#include "platform/number_format.h"
#include "platform/workbook.h"
#include "views/editor_files.h"

namespace tavora {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Empty rows and columns shown after the last used ones, and the least shown, so that cells
// can be filled beyond the used range as in any spreadsheet.
constexpr int kMarginRows = 5;
constexpr int kMarginCols = 3;
constexpr int kLeastRows = 30;
constexpr int kLeastCols = 30;

// The file a request names as {"folder", "name"}.
fs::path FileOf(const json& body, const char* key) {
  const json file = body.value(key, json::object());
  const json folder = file.is_object() ? file.value("folder", json()) : json();
  const json name = file.is_object() ? file.value("name", json()) : json();
  if (!folder.is_string() || !name.is_string()) RefuseRequest();
  return ChosenWorkbook(folder.get<std::string>(), name.get<std::string>());
}

// The rows and columns the grid of a sheet shows: its used range with the margins.
std::pair<int, int> GridSize(const Sheet& sheet) {
  return {std::max(sheet.LastRow() + 1 + kMarginRows, kLeastRows),
          std::max(sheet.LastCol() + 1 + kMarginCols, kLeastCols)};
}

// The grids' cells over all sheets, counted before any grid is built: one cell far out (at
// XFD1048576) spans a grid of billions of cells.
std::uint64_t GridCells(const Workbook& book) {
  std::uint64_t cells = 0;
  for (int i = 0; i < book.SheetCount(); ++i) {
    const auto [rows, cols] = GridSize(book.At(i));
    cells += static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(cols);
  }
  return cells;
}

json SheetJson(const Sheet& sheet) {
  const auto [rows, cols] = GridSize(sheet);
  json columns = json::array();
  for (int c = 0; c < cols; ++c) columns.push_back(ColumnLetters(c));
  json grid = json::array();
  for (int r = 0; r < rows; ++r) {
    json row = json::array();
    for (int c = 0; c < cols; ++c) row.push_back(sheet.AsText(c, r));
    grid.push_back(std::move(row));
  }
  return {{"name", sheet.Name()}, {"columns", columns}, {"cells", grid}};
}

// An edited cell: a whole number text becomes a number, an empty text clears the cell; the
// cell keeps its format.
void SetCellText(Sheet& sheet, int col, int row, const std::string& text) {
  if (text.empty()) return sheet.Clear(col, row);
  Cell cell;
  if (const Cell* old = sheet.Find(col, row)) cell.format = old->format;
  // Decimal notation only: "0x10", "inf" and "nan" stay texts.
  if (const auto number = ParseFloat(text)) {
    cell.kind = CellKind::Number;
    cell.number = *number;
  } else {
    cell.kind = CellKind::Text;
    cell.text = text;
  }
  sheet.SetCell(col, row, std::move(cell));
}

Workbook ReadBook(const fs::path& file) {
  // No more cells than the editor shows, and parts of a size such a workbook has: a larger
  // one is refused while it is read, before its cells take the memory.
  WorkbookLimits limits;
  limits.max_cells = kMaxEditorCells;
  limits.max_part_bytes = 64u << 20;
  limits.max_total_bytes = 128u << 20;
  try {
    return Workbook::Open(file, limits);
  } catch (const std::exception& e) {
    ReportMessage(kKindError, kCodeWorkbookEditor, Translate("Workbook not read: ") + e.what());
    throw TEditorRefusal(422, kCodeWorkbookEditor, "Workbook not read");
  }
}

class TExcelEditor : public TEditor {
 public:
  void ReportOpen() const override {}
  void ReportClose() const override {}
  json Load(TInitData&) const override {
    return {{"fields", json::object()}, {"folders", WorkbooksOfFolders()}};
  }
  TEditorAnswer Apply(TInitData&, const json&) const override { return {}; }

  json Action(TInitData& model, std::string_view action, const json& body) const override {
    if (action == "list") return {{"folders", WorkbooksOfFolders()}};
    if (action == "read") return Read(FileOf(body, "file"));
    if (action == "write") return Write(body);
    return TEditor::Action(model, action, body);
  }

 private:
  // The load button: the sheets of an existing workbook; a missing one is said so that the
  // page offers the choice of files.
  static json Read(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
      return {{"exists", false}, {"folders", WorkbooksOfFolders()}};
    const Workbook book = ReadBook(file);
    if (GridCells(book) > kMaxEditorCells)
      throw TEditorRefusal(422, kCodeWorkbookEditor, "Workbook too large to edit");
    json sheets = json::array();
    for (int i = 0; i < book.SheetCount(); ++i) sheets.push_back(SheetJson(book.At(i)));
    return {{"exists", true}, {"sheets", sheets}};
  }

  // The write button: the workbook read ("source") with the edited cells, written whole under
  // the name in the field ("file").
  static json Write(const json& body) {
    const fs::path source = FileOf(body, "source");
    const fs::path target = FileOf(body, "file");
    Workbook book = ReadBook(source);
    const json edits = body.value("edits", json::array());
    if (!edits.is_array()) RefuseRequest();
    try {
      for (const json& e : edits) {
        const int s = e.at("sheet").get<int>();
        if (s < 0 || s >= book.SheetCount()) RefuseRequest();
        SetCellText(book.At(s), e.at("col").get<int>(), e.at("row").get<int>(),
                    e.at("text").get<std::string>());
      }
    } catch (const json::exception&) {
      RefuseRequest();
    } catch (const WorkbookError&) {
      RefuseRequest();  // a cell outside any sheet
    }
    try {
      book.Save(target);
    } catch (const std::exception& e) {
      ReportMessage(kKindError, kCodeWorkbookEditor,
                    Translate("Workbook not written: ") + e.what());
      throw TEditorRefusal(500, kCodeWorkbookEditor, "Workbook not written");
    }
    ReportMessage(kKindMessage, kCodeWorkbookWritten, "Workbook written: " + target.string());
    return {{"written", target.filename().string()}, {"folders", WorkbooksOfFolders()}};
  }
};

}  // namespace

std::unique_ptr<TEditor> MakeExcelEditor() { return std::make_unique<TExcelEditor>(); }

}  // namespace tavora
