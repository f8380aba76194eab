/*
 * Round-trips a sample workbook through Save and Open, and through SaveToBytes and FromBytes,
 * checking that values, cell kinds, formats, column widths and sheet order come back. MakeSample
 * builds the book and ExpectSample checks each copy read back from it. Further tests edit a saved
 * book, make a save fail, look up sheets, try the Sheet's conversions and fallbacks, and check
 * text escaping.
 */
#include "platform/workbook.h"

#include <gtest/gtest.h>

#include <fstream>

#include "test_support.h"

namespace tavora {
namespace {

using test::ScratchDir;

// Binary mode, so a saved archive can be compared byte for byte.
std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A workbook with every kind of value the system writes.
Workbook MakeSample() {
  Workbook wb;
  Sheet& cfg = wb.AddSheet("CONFIG");
  Sheet& empty = wb.AddSheet("Empty");  // the reference must survive the next AddSheet
  Sheet& data = wb.AddSheet("data");
  // The current format applies to the Set calls that follow until it is changed. So KEY and VALUE
  // get F1, and the later cells get Default.
  cfg.SetCurrentFormat(CellFormat::F1);
  cfg.SetText(0, 0, "KEY");
  cfg.SetText(1, 0, "VALUE");
  cfg.SetCurrentFormat(CellFormat::Default);
  cfg.SetText(0, 1, "Radius");
  cfg.SetFloat(1, 1, 10.5);
  cfg.SetInteger(2, 1, -42);
  cfg.SetBoolean(3, 1, true);
  cfg.SetDate(4, 1, 45292.5);  // 2024-01-01 12:00
  cfg.SetText(5, 1, "Ünïcode ✓ and  spaces ");
  // A text of one space must survive without being trimmed.
  cfg.SetText(6, 1, " ");
  cfg.SetFloat(7, 1, 1e-300);
  cfg.SetColumnWidth(0, 7680);  // widths are kept to a pixel: 1/7 of a character
  cfg.SetColumnWidth(4, 256 * 12);
  empty.SetColumnWidth(2, 2560);
  // This single cell at column 3, row 99 is what gives the data sheet its LastRow of 99 and
  // LastCol of 3.
  data.SetFloat(3, 99, 0.1);
  return wb;
}

void ExpectSample(const Workbook& wb) {
  ASSERT_EQ(wb.SheetCount(), 3);
  EXPECT_EQ(wb.At(0).Name(), "CONFIG");
  EXPECT_EQ(wb.At(1).Name(), "Empty");
  EXPECT_EQ(wb.At(2).Name(), "data");
  const Sheet& cfg = wb.At(0);
  // Cells are (column, row): the cfg sheet uses rows 0 to 1 and columns 0 to 7.
  EXPECT_EQ(cfg.LastRow(), 1);
  EXPECT_EQ(cfg.LastCol(), 7);
  EXPECT_EQ(cfg.AsText(0, 0), "KEY");
  EXPECT_EQ(cfg.Find(0, 0)->format, CellFormat::F1);
  EXPECT_EQ(cfg.Find(1, 0)->format, CellFormat::F1);
  EXPECT_EQ(cfg.Find(0, 1)->format, CellFormat::Default);
  EXPECT_EQ(cfg.AsFloat(1, 1), 10.5);
  EXPECT_EQ(cfg.AsInteger(2, 1), -42);
  EXPECT_EQ(cfg.Find(3, 1)->kind, CellKind::Boolean);
  EXPECT_EQ(cfg.AsBoolean(3, 1), true);
  // A Boolean cell reads as the text "TRUE".
  EXPECT_EQ(cfg.AsText(3, 1), "TRUE");
  EXPECT_EQ(cfg.Find(4, 1)->format, CellFormat::Date);
  EXPECT_EQ(cfg.AsFloat(4, 1), 45292.5);
  EXPECT_EQ(cfg.AsText(5, 1), "Ünïcode ✓ and  spaces ");
  EXPECT_EQ(cfg.AsText(6, 1), " ");
  EXPECT_EQ(cfg.AsFloat(7, 1), 1e-300);
  EXPECT_EQ(cfg.ColumnWidth(0), 7680);
  EXPECT_EQ(cfg.ColumnWidth(4), 256 * 12);
  // A column never given a width reports nullopt, not a default.
  EXPECT_EQ(cfg.ColumnWidth(1), std::nullopt);
  const Sheet& empty = wb.At(1);
  EXPECT_EQ(empty.LastRow(), -1);
  EXPECT_EQ(empty.LastCol(), -1);
  EXPECT_EQ(empty.ColumnWidth(2), 2560);
  const Sheet& data = wb.At(2);
  EXPECT_EQ(data.LastRow(), 99);
  EXPECT_EQ(data.LastCol(), 3);
  EXPECT_EQ(data.AsFloat(3, 99), 0.1);
  EXPECT_EQ(data.Find(0, 0), nullptr);
}

TEST(WorkbookRoundTrip, FileKeepsValuesFormatsWidthsAndSheetOrder) {
  ScratchDir dir;
  MakeSample().Save(dir / "book.xlsx");
  ExpectSample(Workbook::Open(dir / "book.xlsx"));
  // Nothing but the target is left behind in the folder.
  int files = 0;
  // Every folder entry is counted, so any part file left by the save fails the test.
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1);
}

TEST(WorkbookRoundTrip, BytesMatchTheFileForm) {
  std::string bytes = MakeSample().SaveToBytes();
  ASSERT_GT(bytes.size(), 100u);
  // A zip archive begins with the bytes "PK".
  EXPECT_EQ(bytes.substr(0, 2), "PK");
  ExpectSample(Workbook::FromBytes(bytes, "bytes"));
}

TEST(WorkbookRoundTrip, ModifyingKeepsOtherContent) {
  ScratchDir dir;
  auto file = dir / "settings.xlsx";
  MakeSample().Save(file);
  Workbook wb = Workbook::Open(file);
  wb.At(0).SetFloat(1, 1, 99.0);
  // Column 7 of row 1 was the sheet's last column, so clearing it lets LastCol shrink to 6.
  wb.At(0).Clear(7, 1);
  wb.AddSheet("TRANSLATE").SetText(0, 0, "Hello");
  wb.Save(file);
  Workbook again = Workbook::Open(file);
  ASSERT_EQ(again.SheetCount(), 4);
  EXPECT_EQ(again.At(0).AsFloat(1, 1), 99.0);
  EXPECT_EQ(again.At(0).LastCol(), 6);
  // Formats, dates, widths and other sheets that were not edited must survive the reopen and save.
  EXPECT_EQ(again.At(0).Find(0, 0)->format, CellFormat::F1);
  EXPECT_EQ(again.At(0).Find(4, 1)->format, CellFormat::Date);
  EXPECT_EQ(again.At(0).ColumnWidth(0), 7680);
  EXPECT_EQ(again.At(2).AsFloat(3, 99), 0.1);
  EXPECT_EQ(again.At(3).AsText(0, 0), "Hello");
}

TEST(WorkbookRoundTrip, FailedSaveLeavesTheOldFileWhole) {
  ScratchDir dir;
  auto file = dir / "book.xlsx";
  MakeSample().Save(file);
  std::string before = ReadFile(file);
  Workbook bad;
  bad.AddSheet("ok").SetText(0, 0, "x");
  // A name with "/" and "[]" makes Save throw. The old file must keep its bytes, and no part file
  // may remain.
  bad.AddSheet("bad/name[]");
  EXPECT_THROW(bad.Save(file), WorkbookError);
  EXPECT_EQ(ReadFile(file), before);
  int files = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1);
  EXPECT_THROW(MakeSample().Save(dir / "no-such-folder" / "x.xlsx"), WorkbookError);
}

TEST(Workbook, FindSheetExactOrIgnoringCase) {
  Workbook wb;
  wb.AddSheet("CFG");
  wb.AddSheet("Translate");
  EXPECT_EQ(wb.FindSheet("CFG"), 0);
  EXPECT_EQ(wb.FindSheet("Translate"), 1);
  EXPECT_EQ(wb.FindSheet("TRANSLATE"), -1);
  EXPECT_EQ(wb.FindSheet("TRANSLATE", true), 1);
  EXPECT_EQ(wb.FindSheet("cfg", true), 0);
  EXPECT_EQ(wb.FindSheet("nope", true), -1);
  EXPECT_THROW(wb.At(2), std::out_of_range);
}

TEST(Sheet, ConversionsAndFallbacks) {
  Sheet s("S");
  s.SetText(0, 0, "1,234.5");
  s.SetText(1, 0, "12");
  s.SetText(2, 0, "abc");
  s.SetFloat(3, 0, 2.5);
  s.SetFloat(4, 0, 7.0);
  s.SetText(5, 0, "1,5");  // a decimal comma is not our format
  s.SetFloat(6, 0, 3e10);
  EXPECT_EQ(s.AsFloat(0, 0), 1234.5);
  // Read as a float, the thousands comma is accepted, but 1234.5 is not whole, so AsInteger gives
  // nothing.
  EXPECT_EQ(s.AsInteger(0, 0), std::nullopt);
  EXPECT_EQ(s.AsInteger(1, 0), 12);
  EXPECT_EQ(s.FloatOr(2, 0, -1.0), -1.0);
  EXPECT_EQ(s.IntOr(3, 0, -1), -1);  // 2.5 is not a whole number
  EXPECT_EQ(s.IntOr(4, 0, -1), 7);
  EXPECT_EQ(s.FloatOr(5, 0, -1.0), -1.0);
  EXPECT_EQ(s.IntOr(6, 0, -1), -1);  // beyond int
  // AsInteger holds 64-bit values, so 3e10 fits there though not in the int of IntOr.
  EXPECT_EQ(s.AsInteger(6, 0), 30000000000LL);
  EXPECT_EQ(s.FloatOr(9, 9, 4.0), 4.0);  // empty
  EXPECT_EQ(s.AsText(3, 0), "2.5");
  EXPECT_EQ(s.AsText(9, 9), "");
  s.SetFloat(0, 5, 1e-5);
  // Small floats come out as text in exponent form.
  EXPECT_EQ(s.AsText(0, 5), "1e-05");
  // A negative coordinate, row 1048576 and column 16384 are each one past the allowed range and
  // throw. Find on a negative address just returns null.
  EXPECT_THROW(s.SetText(-1, 0, "x"), WorkbookError);
  EXPECT_THROW(s.SetText(0, 1048576, "x"), WorkbookError);
  EXPECT_THROW(s.SetText(16384, 0, "x"), WorkbookError);
  EXPECT_EQ(s.Find(-1, -1), nullptr);
}

TEST(Workbook, NonFiniteNumbersAreWrittenAsErrorText) {
  Workbook wb;
  wb.AddSheet("S").SetFloat(0, 0, std::numeric_limits<double>::quiet_NaN());
  Workbook back = Workbook::FromBytes(wb.SaveToBytes());
  // NaN is stored as the error text #NUM!, which then reads back as no number.
  EXPECT_EQ(back.At(0).AsText(0, 0), "#NUM!");
  EXPECT_EQ(back.At(0).AsFloat(0, 0), std::nullopt);
}

}  // namespace
}  // namespace tavora

namespace tavora {
namespace {

TEST(WorkbookRoundTrip, TextsWithControlCharactersAndEscapeLookalikes) {
  // The texts hold CR LF and a tab, a control character (given an explicit length), a literal
  // shaped like an _xHHHH_ escape, and the XML special characters. Each must come back byte for
  // byte.
  const std::string texts[] = {"line\r\nbreak\ttab", std::string("nul\x01soh", 7), "_x0041_", "a&<b>\"'"};
  Workbook wb;
  Sheet& s = wb.AddSheet("T");
  for (int i = 0; i < 4; ++i) s.SetText(0, i, texts[i]);
  Workbook back = Workbook::FromBytes(wb.SaveToBytes());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(back.At(0).AsText(0, i), texts[i]) << i;
}

}  // namespace
}  // namespace tavora
