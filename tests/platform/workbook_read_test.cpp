// Reading workbooks made by other programs, and refusing broken ones with a WorkbookError.
#include <gtest/gtest.h>
#include <zip.h>

#include <fstream>
#include <map>

#include "platform/workbook.h"
#include "test_support.h"

namespace tavora {
namespace {

using test::DataFile;
using test::ScratchDir;
using Parts = std::map<std::string, std::string>;

// Binary mode keeps the zip bytes unchanged.
std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/// A zip archive of the given parts, made with libzip.
std::string MakeZip(const Parts& parts) {
  // The archive is built in a scratch folder that is removed with dir, so only its bytes outlive
  // the call.
  ScratchDir dir;
  std::string path = (dir / "x.zip").string();
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  EXPECT_NE(z, nullptr);
  for (const auto& [name, data] : parts) {
    // The last argument, 0, tells libzip not to free the buffer. libzip reads the sources only at
    // zip_close, so `parts` must stay alive until then, and it does, because the caller holds it.
    zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
    // ZIP_FL_OVERWRITE replaces an entry of the same name instead of failing. The map's keys are
    // unique anyway.
    EXPECT_GE(zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE), 0);
  }
  EXPECT_EQ(zip_close(z), 0);
  return ReadFile(path);
}

const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

/// The smallest workbook: one sheet "S" whose sheetData is `rows`.
Parts Minimal(const std::string& rows) {
  Parts p;
  // The content-types part is left empty, and the test expects the reader to accept that.
  p["[Content_Types].xml"] =
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>";
  // The package relationship leads to xl/workbook.xml. The sheet itself is reached through rId1 in
  // the workbook's own relationship part.
  p["_rels/.rels"] =
      std::string(
          "<Relationships "
          "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">") +
      "<Relationship Id=\"rId1\" Type=\"" + kRel +
      "/officeDocument\" Target=\"xl/workbook.xml\"/>" + "</Relationships>";
  p["xl/workbook.xml"] =
      std::string("<workbook xmlns=\"") + kMain + "\" xmlns:r=\"" + kRel +
      "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
  p["xl/_rels/workbook.xml.rels"] =
      std::string(
          "<Relationships "
          "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">") +
      "<Relationship Id=\"rId1\" Type=\"" + kRel +
      "/worksheet\" Target=\"worksheets/sheet1.xml\"/>" + "</Relationships>";
  p["xl/worksheets/sheet1.xml"] = std::string("<worksheet xmlns=\"") + kMain + "\"><sheetData>" +
                                  rows + "</sheetData></worksheet>";
  return p;
}

TEST(WorkbookRead, OpenpyxlFixture) {
  Workbook wb = Workbook::Open(DataFile("openpyxl_fixture.xlsx"));
  ASSERT_EQ(wb.SheetCount(), 3);
  EXPECT_EQ(wb.At(0).Name(), "Values");
  EXPECT_EQ(wb.At(1).Name(), "Empty");
  EXPECT_EQ(wb.At(2).Name(), "Second");
  const Sheet& s = wb.At(0);
  // The <dimension> claims A1:XFD1048576; the cells say Z42.
  EXPECT_EQ(s.LastRow(), 41);
  EXPECT_EQ(s.LastCol(), 25);
  EXPECT_EQ(s.AsText(0, 0), "KEY");
  EXPECT_EQ(s.Find(0, 0)->format, CellFormat::F1);  // bold on a solid fill
  EXPECT_EQ(s.AsText(0, 1), "Radius");              // shared string
  EXPECT_EQ(s.AsFloat(1, 1), 10.5);
  EXPECT_EQ(s.AsInteger(1, 2), 42);
  EXPECT_EQ(s.Find(1, 3)->kind, CellKind::Boolean);
  EXPECT_EQ(s.AsBoolean(1, 3), true);
  EXPECT_EQ(s.AsBoolean(2, 3), false);
  // 2024-03-01 12:30 with a custom date-time format, the date alone, built-in format 14.
  EXPECT_EQ(s.Find(1, 4)->format, CellFormat::Date);
  // A date-time reads as a serial day count plus the time as a fraction of a day, here 12.5 hours
  // being 12.5/24.
  EXPECT_NEAR(*s.AsFloat(1, 4), 45352.0 + 12.5 / 24.0, 1e-9);
  EXPECT_EQ(s.Find(2, 4)->format, CellFormat::Date);
  EXPECT_EQ(s.Find(3, 4)->format, CellFormat::Date);
  EXPECT_EQ(s.AsFloat(3, 4), 45352.0);
  EXPECT_EQ(s.Find(4, 4)->format, CellFormat::Default);  // "0.00%" is no date
  EXPECT_EQ(s.AsFloat(1, 5), 1234.5);                    // text in the program's number format
  // Cells are addressed as (column, row), so this is Z40.
  EXPECT_EQ(s.AsText(25, 39), "far away");
  EXPECT_EQ(s.Find(0, 20), nullptr);  // the gap
  // Row 41: inline string, formula with cached value, formula text, error, rich text.
  EXPECT_EQ(s.AsText(0, 40), " inline ");
  EXPECT_EQ(s.AsFloat(1, 40), 21.0);
  EXPECT_EQ(s.AsText(2, 40), "Radius!");
  EXPECT_EQ(s.Find(3, 40)->kind, CellKind::Error);
  EXPECT_EQ(s.AsText(3, 40), "#DIV/0!");
  EXPECT_EQ(s.AsFloat(3, 40), std::nullopt);
  // The runs of the rich text are joined into one text, and the trailing carriage return is kept,
  // not trimmed.
  EXPECT_EQ(s.AsText(4, 40), "Rich text\r");
  // Row 42 has no address; its cells continue after the previous one.
  EXPECT_EQ(s.AsFloat(0, 41), 1.0);
  EXPECT_EQ(s.AsFloat(1, 41), 2.0);
  EXPECT_EQ(s.AsFloat(4, 41), 5.0);
  EXPECT_EQ(s.AsFloat(5, 41), 6.0);
  // openpyxl stores width 20 as given; with the cell padding taken off that shows as 19.29
  // characters (140 pixels), as a spreadsheet program shows it.
  EXPECT_EQ(s.ColumnWidth(0), 4937);
  // A sheet with no cells reports -1.
  EXPECT_EQ(wb.At(1).LastRow(), -1);
  EXPECT_EQ(wb.At(2).AsText(0, 0), "Radius");
  EXPECT_EQ(wb.At(2).AsFloat(1, 0), -3.25e-7);
}

TEST(WorkbookRead, OtherProducersWays) {
  {
    SCOPED_TRACE("prefixed elements, no package relationships, 1904 dates, ISO date cell");
    // Each part is then swapped for another producer's form. Elements carry the x: prefix, the
    // relationship namespace uses rr:, and _rels/.rels is gone, so the reader must find
    // xl/workbook.xml without it.
    Parts p = Minimal("");
    p.erase("_rels/.rels");
    p["xl/workbook.xml"] =
        std::string("<x:workbook xmlns:x=\"") + kMain + "\" xmlns:rr=\"" + kRel +
        "\"><x:workbookPr date1904=\"1\"/><x:sheets><x:sheet name=\"P\" sheetId=\"1\" "
        "rr:id=\"rId1\"/></x:sheets></x:workbook>";
    p["xl/_rels/workbook.xml.rels"] =
        std::string(
            "<Relationships "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">") +
        "<Relationship Id=\"rId1\" Type=\"" + kRel +
        "/worksheet\" Target=\"./sub/../worksheets/sheet1.xml\"/>" +
        "<Relationship Id=\"rId2\" Type=\"" + kRel +
        "/styles\" Target=\"/xl/styles.xml\"/></Relationships>";
    p["xl/styles.xml"] =
        std::string("<styleSheet xmlns=\"") + kMain +
        "\"><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>";
    p["xl/worksheets/sheet1.xml"] =
        std::string("<x:worksheet xmlns:x=\"") + kMain +
        "\"><x:sheetData><x:row r=\"3\"><x:c r=\"B3\" s=\"1\"><x:v>0</x:v></x:c>"
        "<x:c r=\"C3\" t=\"d\"><x:v>2024-03-01T12:00:00</x:v></x:c>"
        "<x:c r=\"D3\" s=\"1\"/></x:row></x:sheetData></x:worksheet>";
    Workbook wb = Workbook::FromBytes(MakeZip(p));
    ASSERT_EQ(wb.SheetCount(), 1);
    EXPECT_EQ(wb.At(0).Name(), "P");
    // With date1904, serial 0 is 1904-01-01, and the reader shifts it onto the 1900 count, where
    // it becomes 1462.
    EXPECT_EQ(wb.At(0).AsFloat(1, 2), 1462.0);  // 1904-01-01 on the 1900 count
    EXPECT_EQ(wb.At(0).Find(2, 2)->format, CellFormat::Date);
    // The ISO text of a t="d" cell becomes a serial day, with 12:00 adding half a day, and the
    // cell is marked a date without any style.
    EXPECT_EQ(wb.At(0).AsFloat(2, 2), 45352.5);
    EXPECT_EQ(wb.At(0).LastCol(), 2);  // the styled empty D3 is not a used cell
  }
}

// One broken input: its name for the trace, a function that makes its bytes when the case runs,
// and a piece of the expected error text.
struct BrokenCase {
  const char* name;
  std::function<std::string()> bytes;
  const char* message;  ///< a piece the error text must hold
};

// The helpers below all start from Minimal, so each broken case differs from a readable book in
// one part only.
std::string WithSheet(const std::string& rows) { return MakeZip(Minimal(rows)); }

std::string Without(const std::string& part) {
  Parts p = Minimal("");
  p.erase(part);
  return MakeZip(p);
}

std::string Replacing(const std::string& part, const std::string& text) {
  Parts p = Minimal("");
  p[part] = text;
  return MakeZip(p);
}

TEST(WorkbookRead, BrokenInputsGiveAClearError) {
  // The two truncation cases cut this valid archive. They capture it by reference, so it must
  // outlive the case list.
  const std::string good = WithSheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
  const std::vector<BrokenCase> cases = {
      {"not a zip", [] { return std::string("this is plain text, not a workbook"); },
       "not an .xlsx"},
      {"empty", [] { return std::string(); }, "case"},
      {"truncated", [&] { return good.substr(0, good.size() / 2); }, "case"},
      {"truncated end of directory", [&] { return good.substr(0, good.size() - 5); }, "case"},
      {"missing workbook.xml", [] { return Without("xl/workbook.xml"); },
       "xl/workbook.xml: part missing"},
      {"broken workbook XML", [] { return Replacing("xl/workbook.xml", "<workbook><sheets>"); },
       "broken XML"},
      {"not a workbook", [] { return Replacing("xl/workbook.xml", "<other/>"); }, "no <workbook>"},
      {"sheet part missing", [] { return Without("xl/worksheets/sheet1.xml"); },
       "sheet1.xml: part missing"},
      {"sheet relationship missing", [] { return Without("xl/_rels/workbook.xml.rels"); },
       "relationship"},
      {"broken sheet XML",
       [] { return Replacing("xl/worksheets/sheet1.xml", "<worksheet><sheetData><row>"); },
       "broken XML"},
      {"huge cell reference",
       [] { return WithSheet("<row><c r=\"A99999999999\"><v>1</v></c></row>"); },
       "bad cell reference"},
      {"column beyond XFD", [] { return WithSheet("<row><c r=\"XFE1\"><v>1</v></c></row>"); },
       "bad cell reference"},
      {"row zero", [] { return WithSheet("<row><c r=\"A0\"><v>1</v></c></row>"); },
       "bad cell reference"},
      {"digits first", [] { return WithSheet("<row><c r=\"1A\"><v>1</v></c></row>"); },
       "bad cell reference"},
      {"absolute reference", [] { return WithSheet("<row><c r=\"$A$1\"><v>1</v></c></row>"); },
       "bad cell reference"},
      {"huge row number", [] { return WithSheet("<row r=\"4294967297\"><c><v>1</v></c></row>"); },
       "bad row number"},
      {"too many columns",
       [] { return WithSheet("<row><c r=\"XFD1\"><v>1</v></c><c><v>2</v></c></row>"); }, "columns"},
      {"shared string beyond the table",
       [] { return WithSheet("<row><c r=\"A1\" t=\"s\"><v>3</v></c></row>"); }, "shared string"},
      {"bad number", [] { return WithSheet("<row><c r=\"A1\"><v>1.2.3</v></c></row>"); },
       "bad number"},
      {"bad boolean", [] { return WithSheet("<row><c r=\"A1\" t=\"b\"><v>maybe</v></c></row>"); },
       "boolean"},
      {"unknown cell type",
       [] { return WithSheet("<row><c r=\"A1\" t=\"zz\"><v>1</v></c></row>"); }, "type"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = c.bytes();
    try {
      // The name "case" given here must begin every error text, as the prefix check below tests.
      Workbook::FromBytes(bytes, "case");
      ADD_FAILURE() << "no error";
    } catch (const WorkbookError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      // rfind from position 0 can only match at the start, which makes this a prefix test.
      EXPECT_EQ(std::string(e.what()).rfind("case: ", 0), 0u) << e.what();
    }
  }
}

TEST(WorkbookRead, AbsurdDimensionIsIgnored) {
  Parts p = Minimal("<row r=\"2\"><c r=\"C2\"><v>7</v></c></row>");
  // The dimension claims the whole sheet, and the cols entry claims every column at an impossible
  // width. The expected result takes the extent from the cells and clamps the width.
  p["xl/worksheets/sheet1.xml"] =
      std::string("<worksheet xmlns=\"") + kMain +
      "\"><dimension ref=\"A1:XFD1048576\"/><cols><col min=\"1\" max=\"4294967295\" "
      "width=\"1e308\"/></cols><sheetData><row r=\"2\"><c r=\"C2\"><v>7</v></c></row>"
      "</sheetData></worksheet>";
  Workbook wb = Workbook::FromBytes(MakeZip(p));
  EXPECT_EQ(wb.At(0).LastRow(), 1);
  EXPECT_EQ(wb.At(0).LastCol(), 2);
  // The widest column is 255 characters, counted in 1/256 units.
  EXPECT_EQ(wb.At(0).ColumnWidth(16383), 255 * 256);  // clamped to the widest column
}

TEST(WorkbookRead, LimitsStopZipBombsAndHugeBooks) {
  // 16 MiB of one repeated row deflates to well under a megabyte.
  std::string row =
      "<row><c "
      "t=\"inlineStr\"><is><t>xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx</t></is></c></row>";
  std::string rows;
  // 16u << 20 is 16 MiB. Reserving it avoids repeated regrowth while the string is built.
  rows.reserve(16u << 20);
  while (rows.size() < (16u << 20)) rows += row;
  std::string bomb = WithSheet(rows);
  // The 16 MiB text is freed before the reads, leaving only the compressed bomb.
  rows.clear();
  rows.shrink_to_fit();
  // Under 1 MiB of archive for 16 MiB of sheet is a ratio above 16:1.
  ASSERT_LT(bomb.size(), 1u << 20);

  WorkbookLimits small;
  // The limit is 1 MiB per part, against the 16 MiB the directory states for the sheet.
  small.max_part_bytes = 1u << 20;
  try {
    Workbook::FromBytes(bomb, "bomb", small);
    ADD_FAILURE() << "no error";
  } catch (const WorkbookError& e) {
    EXPECT_NE(std::string(e.what()).find("bomb: xl/worksheets/sheet1.xml: uncompressed size"),
              std::string::npos)
        << e.what();
  }

  // The same archive with a directory that claims 100 bytes: the count while reading stops it.
  std::string liar = bomb;
  // Central directory entries start with PK\1\2 and local headers with PK\3\4. Both hold the
  // uncompressed size, at offset 24 in a central entry and 22 in a local one. The name length sits
  // at 28 or 26, and the name itself at 46 or 30.
  for (std::string sig : {std::string("PK\x01\x02", 4), std::string("PK\x03\x04", 4)}) {
    std::size_t offset_of_size = sig[2] == 1 ? 24 : 22;
    // Each signature found is checked by the name it carries, so only sheet1.xml's headers change.
    // The search resumes 4 bytes on to reach later headers.
    for (std::size_t at = liar.find(sig); at != std::string::npos; at = liar.find(sig, at + 4)) {
      std::size_t name_len_at = sig[2] == 1 ? 28 : 26;
      std::size_t name_at = sig[2] == 1 ? 46 : 30;
      auto len = static_cast<unsigned char>(liar[at + name_len_at]) |
                 static_cast<unsigned char>(liar[at + name_len_at + 1]) << 8;
      if (liar.compare(at + name_at, static_cast<std::size_t>(len), "xl/worksheets/sheet1.xml") !=
          0)
        continue;
      // The size is stored little-endian, so 0x64 followed by three zero bytes states 100 bytes,
      // well under the limit.
      liar.replace(at + offset_of_size, 4, std::string("\x64\0\0\0", 4));
    }
  }
  EXPECT_THROW(Workbook::FromBytes(liar, "liar", small), WorkbookError);

  WorkbookLimits few_cells;
  // The sheet holds four cells against a limit of three.
  few_cells.max_cells = 3;
  EXPECT_THROW(
      Workbook::FromBytes(
          WithSheet("<row><c><v>1</v></c><c><v>1</v></c><c><v>1</v></c><c><v>1</v></c></row>"),
          "cells", few_cells),
      WorkbookError);
  WorkbookLimits few_sheets;
  // A limit of 0 refuses even the single sheet.
  few_sheets.max_sheets = 0;
  EXPECT_THROW(Workbook::FromBytes(WithSheet(""), "sheets", few_sheets), WorkbookError);
  WorkbookLimits small_total;
  small_total.max_total_bytes = 300;
  // Even the smallest book's parts add up to more than 300 bytes.
  EXPECT_THROW(Workbook::FromBytes(WithSheet(""), "total", small_total), WorkbookError);
}

TEST(WorkbookRead, MissingOrUnreadableFilesNameTheFile) {
  ScratchDir dir;
  // One path does not exist and the other is a folder. Both errors must contain the path.
  for (const auto& path : {dir / "missing.xlsx", dir.path()}) {
    try {
      Workbook::Open(path);
      ADD_FAILURE() << "no error for " << path;
    } catch (const WorkbookError& e) {
      EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
    }
  }
}

// Inputs kept from fuzzing the reader (fuzz/workbook_fuzz.cpp), one per way of failing it
// reached, and any input that ever crashed or hung it: each must read or fail cleanly.
TEST(WorkbookRead, FuzzRegressionInputs) {
  auto folder = DataFile("fuzz");
  // Without the fixture folder the test is skipped, not failed.
  if (!std::filesystem::exists(folder)) GTEST_SKIP() << "no fuzz fixtures";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    SCOPED_TRACE(entry.path().string());
    ++files;
    try {
      Workbook wb = Workbook::FromBytes(ReadFile(entry.path()), "fuzz");
      // Each sheet is touched after a successful read as well. A WorkbookError counts as a clean
      // refusal, while any other exception fails the test.
      for (int i = 0; i < wb.SheetCount(); ++i) (void)wb.At(i).LastCol();
    } catch (const WorkbookError&) {
    }
  }
  // This keeps an empty fixture folder from passing unnoticed.
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace tavora
