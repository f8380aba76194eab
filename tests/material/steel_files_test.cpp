// The steel workbook (write -> read), the XML export and the command-line steel export.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/init_data.h"
#include "material/steel.h"
#include "material/steel_export.h"
#include "platform/number_format.h"
#include "platform/workbook.h"
#include "test_support.h"

namespace tavora {
namespace {

namespace fs = std::filesystem;

// A steel with distinct values everywhere the workbook carries them.
ToSteel DistinctSteel() {
  // Starts from a default steel, so the property table is already filled; only the identity, the
  // composition sets and one sign are overwritten below.
  ToSteel s;
  s.ID_Steel = 4711;
  s.Group = 3;
  s.STEEL_NUMBER = "1.0570";
  s.Grade = "S355J2";
  s.STANDARD = "EN";
  int i = 1;
  // Element i of the list gets standard 0.01·i, min 0.001·i, max 0.1·i and actual 0.011·i (the
  // second element: 0.02, 0.002, 0.2, 0.022), so a swapped column or element shows up after the
  // round trip.
  for (const auto& e : ToSteel::Elements()) {
    s.*e.standard = 0.01 * i;
    s.*e.min = 0.001 * i;
    s.*e.max = 0.1 * i;
    s.*e.actual = 0.011 * i;
    ++i;
  }
  // Called so that Tlikvidus and TSolidus hold computed values, which the read test then compares.
  s.GetTlikvidus();
  s.GetTSolidus();
  // A sign with blanks in row 5 checks that text cells keep their spaces through the workbook.
  s.SetSign(5, "text with blanks");
  return s;
}

// The workbook is written into the given folder, message 116 of kind "M" is reported, and reading
// it back restores the identity, all four composition sets, both temperatures and every table row.
TEST(SteelWorkbook, WriteThenReadRestoresTheSteel) {
  test::ScratchDir dir;
  test::MessageRecorder messages;
  ToSteel a = DistinctSteel();
  const fs::path file = a.WriteToXLSX(dir.path());
  // The file is named after the steel number.
  EXPECT_EQ(file, dir / "1.0570.xlsx");
  EXPECT_TRUE(messages.Has(116, "M"));

  ToSteel b;
  // ReadToXLSX reads the file named by FileName, so the path is set first.
  b.FileName = file.string();
  b.ReadToXLSX();
  EXPECT_EQ(b.ID_Steel, 4711);
  EXPECT_EQ(b.Group, 3);
  EXPECT_EQ(b.STEEL_NUMBER, "1.0570");
  EXPECT_EQ(b.Grade, "S355J2");
  EXPECT_EQ(b.STANDARD, "EN");
  for (const auto& e : ToSteel::Elements()) {
    SCOPED_TRACE(e.symbol);
    EXPECT_DOUBLE_EQ(b.*e.standard, a.*e.standard);
    EXPECT_DOUBLE_EQ(b.*e.min, a.*e.min);
    EXPECT_DOUBLE_EQ(b.*e.max, a.*e.max);
    EXPECT_DOUBLE_EQ(b.*e.actual, a.*e.actual);
  }
  EXPECT_DOUBLE_EQ(b.Tlikvidus, a.Tlikvidus);
  EXPECT_DOUBLE_EQ(b.TSolidus, a.TSolidus);
  // The IDS liquidus and solidus are the values of the built-in property text, not values written
  // by the first steel.
  EXPECT_DOUBLE_EQ(b.TlikvidusIDS, 1532.08);
  EXPECT_DOUBLE_EQ(b.TSolidusIDS, 1504.55);
  ASSERT_EQ(b.NTemperatures, a.NTemperatures);
  for (int i = 0; i < a.NTemperatures; ++i) {
    SCOPED_TRACE(i);
    // ASSERT rather than EXPECT: the first differing row ends the loop instead of reporting all
    // 383 rows.
    ASSERT_DOUBLE_EQ(b.GetTemperature(i), a.GetTemperature(i));
    ASSERT_DOUBLE_EQ(b.GetConductivity(i), a.GetConductivity(i));
    ASSERT_DOUBLE_EQ(b.GetCapacity(i), a.GetCapacity(i));
    ASSERT_DOUBLE_EQ(b.GetDensity(i), a.GetDensity(i));
    ASSERT_DOUBLE_EQ(b.GetEntalphy(i), a.GetEntalphy(i));
    ASSERT_DOUBLE_EQ(b.GetViscosity(i), a.GetViscosity(i));
    ASSERT_DOUBLE_EQ(b.GetContraction(i), a.GetContraction(i));
    ASSERT_DOUBLE_EQ(b.GetAlfa(i), a.GetAlfa(i));
    ASSERT_EQ(b.GetSign(i), a.GetSign(i));
    ASSERT_EQ(b.GetZn(i), a.GetZn(i));
  }
  // A lookup between two row temperatures checks that the restored table interpolates alike.
  EXPECT_DOUBLE_EQ(b.GetVlEntalphy(1234.5), a.GetVlEntalphy(1234.5));
}

// Cells are addressed as (column, row): the STEEL sheet has the element headings in row 3, the
// actual composition in row 7, Ceq in row 9 and the class in row 10; the DATA sheet has its
// headings in rows 0 and 1 and one row per temperature from row 2.
TEST(SteelWorkbook, CellsOfTheSheets) {
  test::ScratchDir dir;
  ToSteel s = DistinctSteel();
  s.Cr = 0.8;  // a special steel: class 2
  const Workbook book = Workbook::Open(s.WriteToXLSX(dir.path()));
  ASSERT_EQ(book.SheetCount(), 2);
  const Sheet& steel = book.At(0);
  const Sheet& data = book.At(1);
  EXPECT_EQ(steel.Name(), "STEEL");
  EXPECT_EQ(data.Name(), "DATA");
  EXPECT_EQ(steel.AsText(2, 0), "STEEL NUMBER");
  EXPECT_EQ(steel.AsText(1, 3), "C  [wt%]");
  EXPECT_EQ(steel.AsText(8, 3), "Cr [wt%]");
  EXPECT_EQ(steel.AsText(19, 3), "Co [wt%]");
  EXPECT_EQ(steel.AsText(0, 7), "Actual");
  // The Cr column (8) of the Actual row carries the changed value.
  EXPECT_DOUBLE_EQ(*steel.AsFloat(8, 7), 0.8);
  EXPECT_EQ(steel.AsText(0, 11), "Tliqudus [°C]");
  EXPECT_EQ(*steel.AsInteger(1, 10), 2);
  // The Ceq cell holds the steel's own GetCekvivalent result.
  EXPECT_DOUBLE_EQ(*steel.AsFloat(1, 9), s.GetCekvivalent());
  EXPECT_EQ(steel.Find(0, 0)->format, CellFormat::F1);
  EXPECT_EQ(steel.Find(0, 12)->format, CellFormat::F1);
  EXPECT_EQ(steel.Find(1, 12)->format, CellFormat::Default);
  // Widths are compared in 256ths of a character, so 30 * 256 is a width of 30 characters.
  EXPECT_EQ(steel.ColumnWidth(0), 30 * 256);

  EXPECT_EQ(data.AsText(4, 0), "Entalpy");
  EXPECT_EQ(data.AsText(7, 1), "[1/K]");
  EXPECT_EQ(data.Find(9, 1)->format, CellFormat::F1);
  // Data start at row 2, so with the 383 default rows the last row is 2 + 383 - 1 = 384.
  EXPECT_EQ(data.LastRow(), 2 + s.NTemperatures - 1);
  // The first two data rows are the 0 °C and 25 °C rows of the default table.
  EXPECT_DOUBLE_EQ(*data.AsFloat(0, 2), 0.0);
  EXPECT_DOUBLE_EQ(*data.AsFloat(0, 3), 25.0);
  EXPECT_EQ(data.ColumnWidth(7), 16 * 256);
  EXPECT_EQ(data.ColumnWidth(8), 10 * 256);
}

// A workbook made by hand with `rows` data rows of ascending temperatures.
fs::path HandMadeWorkbook(const fs::path& folder, int rows, bool with_data = true) {
  // Only a few cells are set: ID 12, a group that is not a number, steel number "H1", actual C
  // 0.17 and actual Si "0,2x"; everything else is left empty.
  Workbook book;
  Sheet& steel = book.AddSheet("STEEL");
  steel.SetInteger(0, 1, 12);
  steel.SetText(1, 1, "not a number");
  steel.SetText(2, 1, "H1");
  steel.SetFloat(1, 7, 0.17);
  // "0,2x" is not a number, so the reader sets Si to 0.
  steel.SetText(2, 7, "0,2x");
  // Without the DATA sheet the workbook is one the reader refuses.
  if (with_data) {
    Sheet& data = book.AddSheet("DATA");
    data.SetText(0, 0, "Temperature");
    for (int i = 0; i < rows; ++i) {
      // Temperatures 0, 1, 2, … with enthalpy 1000 per degree, so a lookup at any temperature
      // inside the table equals 1000 times it.
      data.SetFloat(0, i + 2, i);
      data.SetFloat(4, i + 2, 1000.0 * i);
      data.SetText(8, i + 2, "*");
    }
  }
  const fs::path file = folder / "hand.xlsx";
  book.Save(file);
  return file;
}

TEST(SteelWorkbook, ReaderFallbacksAndLimits) {
  test::ScratchDir dir;
  struct Case {
    int rows;
    int expected;
    bool warned;
  };
  // At most 1001 rows are read: 3 and 1001 rows are taken as they are, 1005 rows are cut to 1001
  // with warning 604.
  const Case cases[] = {{3, 3, false}, {1001, 1001, false}, {1005, 1001, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    test::MessageRecorder messages;
    ToSteel s;
    s.FileName = HandMadeWorkbook(dir.path(), c.rows).string();
    s.ReadToXLSX();
    EXPECT_EQ(s.NTemperatures, c.expected);
    // The allocated table length stays LenOfVektor whatever the row count.
    EXPECT_EQ(s.TableLength(), ToSteel::LenOfVektor);
    EXPECT_EQ(messages.Has(604, "W"), c.warned);
    EXPECT_EQ(s.ID_Steel, 12);
    EXPECT_EQ(s.Group, 1);  // not a number: the value stays
    EXPECT_EQ(s.STEEL_NUMBER, "H1");
    EXPECT_DOUBLE_EQ(s.C, 0.17);
    EXPECT_EQ(s.Si, 0.0);  // not a number: 0
    EXPECT_EQ(s.Mn, 0.0);  // empty: 0
    // 1.5 lies between the rows at 1 and 2: 1000 + 0.5 · 1000 = 1500.
    EXPECT_DOUBLE_EQ(s.Get_EntalphyIDS(1.5), 1500);
    // Far above the last row the lookup returns that row: with 3 rows, 1000 · 2 = 2000.
    EXPECT_DOUBLE_EQ(s.Get_EntalphyIDS(1e6), 1000.0 * (c.expected - 1));
  }
}

// The DATA sheet has temperatures in rows 2, 3, 4, 6 and 7; the empty row 5 ends the read, so rows
// 6 and 7 are never counted.
TEST(SteelWorkbook, ReadingStopsAtTheFirstEmptyTemperature) {
  test::ScratchDir dir;
  Workbook book;
  book.AddSheet("STEEL");
  Sheet& data = book.AddSheet("DATA");
  for (int r : {2, 3, 4, 6, 7}) data.SetFloat(0, r, r * 10);
  const fs::path file = dir / "gap.xlsx";
  book.Save(file);
  ToSteel s;
  s.FileName = file.string();
  s.ReadToXLSX();
  EXPECT_EQ(s.NTemperatures, 3);
}

// An absent file, a workbook without a DATA sheet and a file that is no zip archive each throw,
// and the steel keeps its default values from the built-in text (10012, 383 rows).
TEST(SteelWorkbook, UnreadableWorkbooksLeaveTheSteelAsItWas) {
  test::ScratchDir dir;
  const fs::path no_data = HandMadeWorkbook(dir.path(), 0, false);
  const fs::path garbage = dir / "garbage.xlsx";
  // An xlsx file is a zip archive, so plain text fails when it is opened.
  std::ofstream(garbage) << "not a zip";
  for (const fs::path& file : {dir / "absent.xlsx", no_data, garbage}) {
    SCOPED_TRACE(file.string());
    ToSteel s;
    s.FileName = file.string();
    EXPECT_THROW(s.ReadToXLSX(), std::exception);
    EXPECT_EQ(s.STEEL_NUMBER, "10012");
    EXPECT_EQ(s.NTemperatures, 383);
    EXPECT_DOUBLE_EQ(s.C_IDS, 0.045);
    // The enthalpy lookup still gives the default table's 1590 °C row.
    EXPECT_DOUBLE_EQ(s.GetVlEntalphy(1600), 1339770);
  }
}

// A steel number with folder parts still yields a file directly inside the output folder.
TEST(SteelWorkbook, SteelNumberCannotLeaveTheOutputFolder) {
  test::ScratchDir dir;
  ToSteel s;
  s.STEEL_NUMBER = "../../x/y";
  const fs::path file = s.WriteToXLSX(dir.path());
  EXPECT_EQ(file.parent_path(), dir.path());
  EXPECT_TRUE(fs::exists(file));
  s.STEEL_NUMBER = "";
  // With an empty steel number the XML file is named steel.xml.
  EXPECT_EQ(s.WriteToXML(dir.path()), dir / "steel.xml");
}

// Names of the direct children in document order, so the tests compare order as well as presence.
std::vector<std::string> ChildNames(pugi::xml_node node) {
  std::vector<std::string> names;
  for (pugi::xml_node c : node.children()) names.emplace_back(c.name());
  return names;
}

// The XML export has a fixed order: version, identity, three composition sets, temperatures and
// the property table.
TEST(SteelXml, ParsedBackWithTheElementOrder) {
  test::ScratchDir dir;
  ToSteel s = DistinctSteel();
  const fs::path file = s.WriteToXML(dir.path());
  EXPECT_EQ(file, dir / "1.0570.xml");
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_file(file.c_str());
  ASSERT_TRUE(parsed) << parsed.description();
  const pugi::xml_node root = doc.child("TAVSTEEL");
  ASSERT_TRUE(root);
  EXPECT_EQ(ChildNames(root),
            (std::vector<std::string>{"Version", "STEEL", "Composition", "Composition_Min",
                                      "Composition_Max", "Temperatures", "ThermoPhysical"}));
  EXPECT_STREQ(root.child_value("Version"), "1.0");
  EXPECT_EQ(ChildNames(root.child("STEEL")),
            (std::vector<std::string>{"Steel_number", "Group", "Grade", "Standard"}));
  EXPECT_STREQ(root.child("STEEL").child_value("Steel_number"), "1.0570");
  EXPECT_STREQ(root.child("STEEL").child_value("Group"), "3");
  // The 19 element symbols in their order; cobalt is written as lowercase "co".
  const std::vector<std::string> symbols = {"C",  "Si", "Mn", "P", "S",  "Ni", "Cu",
                                            "Cr", "Al", "Mo", "N", "Nb", "Ti", "V",
                                            "Ca", "B",  "O",  "H", "co"};
  for (const char* set : {"Composition", "Composition_Min", "Composition_Max"})
    EXPECT_EQ(ChildNames(root.child(set)), symbols) << set;
  // The plain Composition set carries the IDS composition, here Co_IDS.
  EXPECT_DOUBLE_EQ(root.child("Composition").child("co").text().as_double(), s.Co_IDS);
  EXPECT_DOUBLE_EQ(root.child("Composition_Min").child("Mn").text().as_double(), s.Mn_min);
  EXPECT_DOUBLE_EQ(root.child("Composition_Max").child("H").text().as_double(), s.H_max);

  const pugi::xml_node temps = root.child("Temperatures");
  EXPECT_EQ(ChildNames(temps), (std::vector<std::string>{"TliqidusIDS", "TsolidusIDS", "Tliqidus",
                                                         "Tsolidus", "Ceq"}));
  EXPECT_DOUBLE_EQ(temps.child("TliqidusIDS").text().as_double(), 1532.08);
  EXPECT_DOUBLE_EQ(temps.child("Tsolidus").text().as_double(), s.TSolidus);
  EXPECT_DOUBLE_EQ(temps.child("Ceq").text().as_double(), s.GetCekvivalent());

  const pugi::xml_node table = root.child("ThermoPhysical");
  const std::vector<std::string> names = ChildNames(table);
  // One Dimsize child plus one child per table row: 1 + 383 for the default steel.
  ASSERT_EQ(names.size(), 1u + s.NTemperatures);
  EXPECT_EQ(names[0], "Dimsize");
  EXPECT_EQ(table.child("Dimsize").text().as_int(), 383);
  // Row elements are an underscore and the row index in three digits, from _000 to _382.
  EXPECT_EQ(names[1], "_000");
  EXPECT_EQ(names[2], "_001");
  EXPECT_EQ(names[383], "_382");
  const pugi::xml_node row = table.child("_382");
  EXPECT_EQ(ChildNames(row),
            (std::vector<std::string>{"Temperature", "Conductivity", "Capacity", "Density",
                                      "Enthalpy", "Viscosity", "Contraction", "Alfa", "Sign"}));
  // The last row is the 1590 °C row of the default table.
  EXPECT_DOUBLE_EQ(row.child("Temperature").text().as_double(), 1590);
  EXPECT_DOUBLE_EQ(row.child("Enthalpy").text().as_double(), 1339770);
  EXPECT_DOUBLE_EQ(row.child("Alfa").text().as_double(), 39.80e-6);
  // Finds the liquidus row; its Sign element holds the row's numeric event code, which is 5 there,
  // not the sign text.
  int liq_row = 0;
  while (s.GetTemperature(liq_row) != 1532.08) ++liq_row;
  EXPECT_EQ(table.child(Format("_%3.3d", liq_row).c_str()).child("Sign").text().as_int(), 5);
}

// SteelExport writes the xlsx and xml files into the given folder and the MAT file into the
// current folder, prints the three paths one per line and returns 0; a container without a steel
// returns non-zero.
TEST(SteelExport, WritesTheThreeFilesAndPrintsTheirPaths) {
  test::ScratchDir dir;
  const fs::path before = fs::current_path();
  fs::current_path(dir.path());  // the MAT file goes into the current folder
  TInitData container;
  // The default steel, numbered 10012, names all three files.
  container.VoSteel = std::make_unique<ToSteel>(&container);
  std::ostringstream out;
  const int rc = SteelExport(container, (dir / "out").string(), out);
  // The current folder is restored before any assertion, since a failed ASSERT returns at once and
  // would leave it inside the scratch folder.
  fs::current_path(before);
  EXPECT_EQ(rc, 0);
  std::istringstream lines(out.str());
  std::vector<std::string> printed;
  for (std::string l; std::getline(lines, l);) printed.push_back(l);
  ASSERT_EQ(printed.size(), 3u);
  EXPECT_EQ(fs::path(printed[0]), dir / "out" / "10012.xlsx");
  EXPECT_EQ(fs::path(printed[1]), dir / "out" / "10012.xml");
  EXPECT_EQ(fs::path(printed[2]).filename(), "10012.mat");
  EXPECT_TRUE(fs::exists(dir / "out" / "10012.xlsx"));
  EXPECT_TRUE(fs::exists(dir / "out" / "10012.xml"));
  EXPECT_TRUE(fs::exists(dir / "10012.mat"));

  // A container whose VoSteel was never created.
  TInitData empty;
  std::ostringstream out2;
  EXPECT_NE(SteelExport(empty, dir.path().string(), out2), 0);
}

}  // namespace
}  // namespace tavora
