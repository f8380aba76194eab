// The steel's files: the steel workbook (write and read), the XML export and the MAT file.
#include <cstdint>
#include <pugixml.hpp>
#include <sstream>
#include <stdexcept>

#include "app/report_message.h"
#include "app/setting.h"
#include "material/steel.h"
#include "platform/number_format.h"
#include "platform/safe_files.h"
#include "platform/workbook.h"
#include "results/mat_file.h"

namespace tavora {

namespace fs = std::filesystem;

namespace {

// These are message codes for ReportMessage: the first for the workbook export notice, the second
// for the warning that DATA rows were cut off on reading.
constexpr int kCodeExportExcel = 116;
constexpr int kCodeDataRowsCut = 604;

// Column headings of the element columns 1 ... 19 of the "STEEL" sheet, in Elements() order.
constexpr const char* kElementHeadings[19] = {
    "C  [wt%]", "Si [wt%]", "Mn [wt%]", "P  [wt%]", "S  [wt%]", "Ni [wt%]", "Cu [wt%]",
    "Cr [wt%]", "Al [wt%]", "Mo [wt%]", "N  [wt%]", "Nb [wt%]", "Ti [wt%]", "V  [wt%]",
    "Ca [wt%]", "B  [wt%]", "O  [wt%]", "H  [wt%]", "Co [wt%]"};
// Element names of the XML export, in Elements() order.
constexpr const char* kXmlElements[19] = {"C", "Si", "Mn", "P", "S",  "Ni", "Cu", "Cr", "Al", "Mo",
                                          "N", "Nb", "Ti", "V", "Ca", "B",  "O",  "H",  "co"};

// Without Setting the folder is empty, so an export file name stands alone and resolves against
// the current folder.
fs::path OutputFolder() { return Setting ? fs::path(Setting->DirOutput) : fs::path(); }

}  // namespace

// --- steel workbook --------------------------------------------------------------------------

fs::path ToSteel::WriteToXLSX() { return WriteToXLSX(OutputFolder()); }

// Writes two sheets. STEEL holds identity in rows 0 and 1, element headings in row 3, and the
// Standard, Min, Max and Actual sets in rows 4 to 7. Its rows 9 to 12 hold Cekvivalent, quality
// and the phase temperatures. DATA holds names in row 0, units in row 1 and the table from row 2
// on. ReadToXLSX reads these same cells back, so a cell moved here must move there too.
fs::path ToSteel::WriteToXLSX(const fs::path& folder) {
  const fs::path file = folder / (ExportBaseName() + ".xlsx");
  ReportMessage(kKindMessage, kCodeExportExcel,
                "Export of thermophysical propertis of steel to Excel");
  Workbook book;
  Sheet& steel = book.AddSheet("STEEL");
  steel.SetCurrentFormat(CellFormat::F1);
  const char* heads[] = {"ID_STEEL", "GROUP", "STEEL NUMBER", "GRADE", "STANDARD"};
  for (int c = 0; c < 5; ++c) steel.SetText(c, 0, heads[c]);
  steel.SetCurrentFormat(CellFormat::Default);
  steel.SetInteger(0, 1, ID_Steel);
  steel.SetInteger(1, 1, Group);
  steel.SetText(2, 1, STEEL_NUMBER);
  steel.SetText(3, 1, Grade);
  steel.SetText(4, 1, STANDARD);

  const auto& elements = Elements();
  for (int c = 1; c <= 19; ++c) steel.SetText(c, 3, kElementHeadings[c - 1]);
  const char* set_names[] = {"Standard", "Min", "Max", "Actual"};
  // This is a two-level member pointer: sets[s] picks a field of an Element, and that field is
  // itself a pointer to a double member of ToSteel. For s = 2 and c = 3, cell (3, 6) gets
  // this->*(elements[2].max), under the heading "Mn [wt%]".
  double ToSteel::*Element::*sets[] = {&Element::standard, &Element::min, &Element::max,
                                       &Element::actual};
  for (int s = 0; s < 4; ++s) {
    steel.SetCurrentFormat(CellFormat::F1);
    steel.SetText(0, 4 + s, set_names[s]);
    steel.SetCurrentFormat(CellFormat::Default);
    for (int c = 1; c <= 19; ++c) steel.SetFloat(c, 4 + s, this->*(elements[c - 1].*sets[s]));
  }

  const double ceq = GetCekvivalent();
  // Quality is written as the integer value of its enumeration.
  const int quality = static_cast<int>(GetQuality());
  steel.SetCurrentFormat(CellFormat::F1);
  steel.SetText(0, 9, "Cekvivalent [wt%]");
  steel.SetText(0, 10, "Quality");
  steel.SetText(0, 11, "Tliqudus [°C]");
  steel.SetText(0, 12, "Tsolidus [°C]");
  steel.SetCurrentFormat(CellFormat::Default);
  steel.SetFloat(1, 9, ceq);
  steel.SetInteger(1, 10, quality);
  // Column 1 holds the IDS temperatures and column 2 the plain ones, for liquidus in row 11 and
  // solidus in row 12.
  steel.SetFloat(1, 11, TlikvidusIDS);
  steel.SetFloat(2, 11, Tlikvidus);
  steel.SetFloat(1, 12, TSolidusIDS);
  steel.SetFloat(2, 12, TSolidus);
  steel.SetColumnWidth(0, 30 * 256);

  Sheet& data = book.AddSheet("DATA");
  const char* names[] = {"Temperature", "Conductivity", "Capacity", "Density", "Entalpy",
                         "Viskosity",   "Contraction",  "Alfa",     "Sign",    "Sign"};
  const char* units[] = {"[°C]",   "[W/mK]", "[J/kgK]", "[kg/m^3]", "[J/m^3]",
                         "[mPas]", "[%]",    "[1/K]",   " ",        " "};
  data.SetCurrentFormat(CellFormat::F1);
  for (int c = 0; c < 10; ++c) {
    data.SetText(c, 0, names[c]);
    data.SetText(c, 1, units[c]);
  }
  data.SetCurrentFormat(CellFormat::Default);
  // The row count is bounded by both counts, so an NTemperatures larger than the allocated table
  // never indexes past it.
  const int rows = std::min(NTemperatures, TableLength());
  for (int i = 0; i < rows; ++i) {
    const int r = i + 2;
    data.SetFloat(0, r, temperature_[i]);
    data.SetFloat(1, r, conductivity_[i]);
    data.SetFloat(2, r, capacity_[i]);
    data.SetFloat(3, r, density_[i]);
    data.SetFloat(4, r, entalphy_[i]);  // J/kg, whatever the unit cell says
    data.SetFloat(5, r, viscosity_[i]);
    data.SetFloat(6, r, contraction_[i]);
    data.SetFloat(7, r, alfa_[i]);
    // Both last columns are headed "Sign": column 8 takes the event text and column 9 its integer
    // code.
    data.SetText(8, r, sign_[i]);
    data.SetInteger(9, r, zn_[i]);
  }
  for (int c = 0; c < 8; ++c) data.SetColumnWidth(c, 16 * 256);
  data.SetColumnWidth(8, 10 * 256);

  book.Save(file);
  return file;
}

// Reads the layout that WriteToXLSX writes. Composition is cleared first, so an element cell
// without a number becomes 0. Identity numbers and the four phase temperatures are read with their
// current values as the fallback. The three text fields are replaced even by empty cells.
void ToSteel::ReadToXLSX() {
  // Open and check the workbook before anything is cleared: a missing or foreign file leaves
  // the steel as it was.
  const Workbook book = Workbook::Open(FileName);
  const int steel_index = book.FindSheet("STEEL", true);
  const int data_index = book.FindSheet("DATA", true);
  // The message names only one missing sheet, and STEEL is checked first.
  if (steel_index < 0 || data_index < 0)
    throw WorkbookError("Steel workbook " + FileName + " has no sheet " +
                        (steel_index < 0 ? "\"STEEL\"" : "\"DATA\""));
  const Sheet& steel = book.At(steel_index);
  const Sheet& data = book.At(data_index);

  // The table only grows here, to LenOfVektor, so the loop below can fill that many rows; a larger
  // table keeps its size.
  if (TableLength() < LenOfVektor) ResizeTable(LenOfVektor);
  ZeroToComposition();

  ID_Steel = steel.IntOr(0, 1, ID_Steel);
  Group = steel.IntOr(1, 1, Group);
  STEEL_NUMBER = steel.AsText(2, 1);
  Grade = steel.AsText(3, 1);
  STANDARD = steel.AsText(4, 1);
  const auto& elements = Elements();
  for (int c = 1; c <= 19; ++c) {
    const Element& e = elements[c - 1];
    this->*e.standard = steel.FloatOr(c, 4, 0.0);
    this->*e.min = steel.FloatOr(c, 5, 0.0);
    this->*e.max = steel.FloatOr(c, 6, 0.0);
    this->*e.actual = steel.FloatOr(c, 7, 0.0);
  }
  TlikvidusIDS = steel.FloatOr(1, 11, TlikvidusIDS);
  Tlikvidus = steel.FloatOr(2, 11, Tlikvidus);
  TSolidusIDS = steel.FloatOr(1, 12, TSolidusIDS);
  TSolidus = steel.FloatOr(2, 12, TSolidus);

  // Rows from 2 on until the first empty temperature cell; the table holds LenOfVektor rows.
  const int last = data.LastRow();
  // i outlives the loop: it is the count of rows read, used by the overflow check and by
  // NTemperatures.
  int i = 0;
  for (; i < last && i < LenOfVektor; ++i) {
    const int r = i + 2;
    // An empty temperature cell ends the table. A row whose other cells are empty is still read,
    // with 0 in them.
    if (data.AsText(0, r).empty()) break;
    temperature_[i] = data.FloatOr(0, r, 0.0);
    conductivity_[i] = data.FloatOr(1, r, 0.0);
    capacity_[i] = data.FloatOr(2, r, 0.0);
    density_[i] = data.FloatOr(3, r, 0.0);
    entalphy_[i] = data.FloatOr(4, r, 0.0);
    viscosity_[i] = data.FloatOr(5, r, 0.0);
    contraction_[i] = data.FloatOr(6, r, 0.0);
    alfa_[i] = data.FloatOr(7, r, 0.0);
    sign_[i] = data.AsText(8, r);
    zn_[i] = data.IntOr(9, r, 0);
  }
  // This warns only when all LenOfVektor rows were filled and the next row still has a
  // temperature. With LenOfVektor 100, sheet rows 2 to 101 are read and row 102 is checked. The
  // message then names row 103, counting sheet rows from 1.
  if (i == LenOfVektor && !data.AsText(0, i + 2).empty())
    ReportMessage(kKindWarning, kCodeDataRowsCut,
                  Format("Steel workbook %s: sheet \"DATA\" has more rows than the property "
                         "table holds (%d); rows from sheet row %d on are not read",
                         FileName.c_str(), LenOfVektor, i + 3));
  NTemperatures = i;
  // This runs only after NTemperatures holds the new row count.
  UpdateAscending();
}

// --- XML export ------------------------------------------------------------------------------

fs::path ToSteel::WriteToXML() { return WriteToXML(OutputFolder()); }

// Builds the whole document in memory under the root TAVSTEEL: version, identity, three
// composition sets, the phase temperatures with Ceq, and the property table. The file is then
// written in one piece.
fs::path ToSteel::WriteToXML(const fs::path& folder) {
  const fs::path file = folder / (ExportBaseName() + ".xml");
  pugi::xml_document doc;
  auto decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  pugi::xml_node root = doc.append_child("TAVSTEEL");
  auto text = [](pugi::xml_node parent, const char* name, const std::string& value) {
    parent.append_child(name).text().set(value.c_str());
  };
  auto number = [&](pugi::xml_node parent, const char* name, double value) {
    text(parent, name, FormatFloat(value));
  };

  text(root, "Version", "1.0");
  pugi::xml_node steel = root.append_child("STEEL");
  // An XML name holds no blank: "Steel number" is written as "Steel_number".
  text(steel, "Steel_number", STEEL_NUMBER);
  text(steel, "Group", std::to_string(Group));
  text(steel, "Grade", Grade);
  text(steel, "Standard", STANDARD);

  const auto& elements = Elements();
  // Unlike the workbook, the Actual set is not exported.
  double ToSteel::*Element::*sets[] = {&Element::standard, &Element::min, &Element::max};
  const char* set_names[] = {"Composition", "Composition_Min", "Composition_Max"};
  for (int s = 0; s < 3; ++s) {
    pugi::xml_node set = root.append_child(set_names[s]);
    // kXmlElements[i] names element i, in the same order as the member pointers.
    for (std::size_t i = 0; i < elements.size(); ++i)
      number(set, kXmlElements[i], this->*(elements[i].*sets[s]));
  }

  pugi::xml_node temps = root.append_child("Temperatures");
  number(temps, "TliqidusIDS", TlikvidusIDS);
  number(temps, "TsolidusIDS", TSolidusIDS);
  number(temps, "Tliqidus", Tlikvidus);
  number(temps, "Tsolidus", TSolidus);
  number(temps, "Ceq", GetCekvivalent());

  pugi::xml_node table = root.append_child("ThermoPhysical");
  // Dimsize states NTemperatures, while only min(NTemperatures, TableLength()) rows follow.
  text(table, "Dimsize", std::to_string(NTemperatures));
  const int rows = std::min(NTemperatures, TableLength());
  for (int i = 0; i < rows; ++i) {
    // A row element is named by its index; an XML name cannot begin with a digit, so the
    // three-digit index gets a leading underscore ("_000", "_001", ...).
    pugi::xml_node row = table.append_child(Format("_%3.3d", i).c_str());
    number(row, "Temperature", temperature_[i]);
    number(row, "Conductivity", conductivity_[i]);
    number(row, "Capacity", capacity_[i]);
    number(row, "Density", density_[i]);
    number(row, "Enthalpy", entalphy_[i]);
    number(row, "Viscosity", viscosity_[i]);
    number(row, "Contraction", contraction_[i]);
    number(row, "Alfa", alfa_[i]);
    // Sign holds the integer code from zn_, not the event text that the workbook also stores.
    text(row, "Sign", std::to_string(zn_[i]));
  }

  // The document is serialised with two-space indentation into a string first, then written whole
  // by WriteFileWhole.
  std::ostringstream bytes;
  doc.save(bytes, "  ", pugi::format_indent, pugi::encoding_utf8);
  WriteFileWhole(file, bytes.str());
  return file;
}

// --- MAT file --------------------------------------------------------------------------------

fs::path ToSteel::WriteToMat() { return WriteToMat(fs::path()); }

// Writes the whole property arrays, the IDS sign codes, the standard composition and the IDS phase
// temperatures into one MAT file.
fs::path ToSteel::WriteToMat(const fs::path& folder) {
  const fs::path file = folder / (ExportBaseName() + ".mat");
  TMatFileWriter mat(640000);
  std::exception_ptr failure;
  try {
    // The header takes the program file name from Setting, or "tavora" when there is no Setting or
    // the name is empty.
    mat.Header(Setting && !Setting->ProgramFileName.empty() ? Setting->ProgramFileName : "tavora");
    mat.WriteDoubleVector("SteelTemperature", temperature_);
    mat.WriteDoubleVector("SteelConductivity", conductivity_);
    mat.WriteDoubleVector("SteelCapacity", capacity_);
    mat.WriteDoubleVector("SteelDensity", density_);
    mat.WriteDoubleVector("SteelEntalphy", entalphy_);
    mat.WriteDoubleVector("SteelAlfa", alfa_);
    mat.WriteDoubleVector("SteelViscosity", viscosity_);
    mat.WriteDoubleVector("SteelContraction", contraction_);
    // SteelSign comes from IDSzn, not from the property table's zn_. Each code is converted to a
    // 32-bit integer.
    std::vector<std::int32_t> signs(IDSzn.begin(), IDSzn.end());
    mat.WriteInt32Vector("SteelSign", signs);
    // The names follow Elements() order, matching the workbook headings; only the standard values
    // are written under them.
    const char* names[19] = {"SteelCwt",  "SteelSiwt", "SteelMnwt", "SteelPwt",  "SteelSwt",
                             "SteelNiwt", "SteelCuwt", "SteelCrwt", "SteelAlwt", "SteelMowt",
                             "SteelNwt",  "SteelNbwt", "SteelTiwt", "SteelVwt",  "SteelCawt",
                             "SteelBwt",  "SteelOwt",  "SteelHwt",  "SteelCOwt"};
    const auto& elements = Elements();
    for (std::size_t i = 0; i < elements.size(); ++i)
      mat.WriteDoubleScalar(names[i], this->*elements[i].standard);
    mat.WriteDoubleScalar("SteelTliqvidus", TlikvidusIDS);
    mat.WriteDoubleScalar("SteelTsolidus", TSolidusIDS);
  } catch (...) {
    failure = std::current_exception();  // what was written is saved all the same
  }
  mat.SaveToFile(file);
  // The exception is rethrown only after saving, so the caller still reports the failure even
  // though the file exists.
  if (failure) std::rethrow_exception(failure);
  return file;
}

}  // namespace tavora
