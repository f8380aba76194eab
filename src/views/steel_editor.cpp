/*
 * Edits a steel's chemical composition and serves its property tables, all through
 * ToSteel::Elements, which ties each composition index to the steel's actual, minimum and maximum
 * members. CompositionOf and PutComposition copy between that table and a TComposition in the same
 * index order. StoreComposition writes into the steel itself and re-derives quality, liquidus and
 * solidus. Recalculation does the same on a copy, so the edited steel keeps its values. The
 * remaining functions cut the property columns into charts and recognise, read and name steel
 * files.
 */
#include "views/steel_editor.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "material/steel.h"

namespace tavora {

namespace {

std::string Upper(std::string text) {
  // The cast to unsigned char keeps std::toupper defined for characters with negative char values.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The composition needs an entry for every element index; only the element members are written,
// and no phase value is recomputed here.
void PutComposition(ToSteel& steel, const TComposition& composition) {
  const auto& elements = ToSteel::Elements();
  for (std::size_t i = 0; i < elements.size(); ++i) {
    steel.*elements[i].actual = composition[i].Actual;
    steel.*elements[i].min = composition[i].Min;
    steel.*elements[i].max = composition[i].Max;
  }
}

// Only minimum and maximum count; a changed actual value alone returns false.
bool RangesDiffer(const ToSteel& steel, const TComposition& composition) {
  const auto& elements = ToSteel::Elements();
  for (std::size_t i = 0; i < elements.size(); ++i)
    if (steel.*elements[i].min != composition[i].Min || steel.*elements[i].max != composition[i].Max)
      return true;
  return false;
}

// Liquidus before solidus: the solidus rule compares against the liquidus just stored.
void StorePhases(ToSteel& steel) {
  steel.GetQuality();
  steel.GetTlikvidus();
  steel.GetTSolidus();
}

}  // namespace

TComposition CompositionOf(const ToSteel& steel) {
  TComposition composition;
  const auto& elements = ToSteel::Elements();
  for (std::size_t i = 0; i < elements.size(); ++i)
    composition[i] = {steel.*elements[i].actual, steel.*elements[i].min, steel.*elements[i].max};
  return composition;
}

void StoreComposition(ToSteel& steel, const TComposition& composition) {
  // The ranges must be compared before PutComposition overwrites them, since afterwards they would
  // always match; ControlOfComposition then runs only when a minimum or maximum was edited.
  const bool check = RangesDiffer(steel, composition);
  PutComposition(steel, composition);
  StorePhases(steel);
  if (check) steel.ControlOfComposition();
}

TSteelPhases Recalculation(const ToSteel& steel, const TComposition& composition) {
  ToSteel copy = steel;
  PutComposition(copy, composition);
  StorePhases(copy);
  TSteelPhases phases;
  phases.Liquidus = copy.Tlikvidus;
  phases.Solidus = copy.TSolidus;
  phases.Cekvivalent = copy.GetCekvivalent();
  phases.Quality = copy.Quality;
  // Inclusive bounds: an actual value of 0.18 within 0.18 … 0.22 is ready.
  for (std::size_t i = 0; i < composition.size(); ++i)
    phases.Ready[i] =
        composition[i].Actual >= composition[i].Min && composition[i].Actual <= composition[i].Max;
  return phases;
}

std::vector<TSteelChart> SteelCharts(const ToSteel& steel) {
  struct Column {
    const char* name;
    const char* axis;
    const std::vector<double>& (ToSteel::*values)() const;
  };
  static const Column columns[] = {
      {"Enthalpy", "Enthalpy [J/kg]", &ToSteel::EntalphyColumn},
      {"Capacity", "Capacity [J/kgK]", &ToSteel::CapacityColumn},
      {"Conductivity", "Conductivity [W/mK]", &ToSteel::ConductivityColumn},
      {"Density", "Density [kg/m^3]", &ToSteel::DensityColumn},
      {"Contraction", "Contraction [%]", &ToSteel::ContractionColumn},
      {"Expansion", "Expansion [1/K]", &ToSteel::AlfaColumn},
      {"Viscosity", "Viscosity [mPas]", &ToSteel::ViscosityColumn},
  };
  const auto& t = steel.TemperatureColumn();
  // Rows are NTemperatures, clamped at zero, cut to the temperature column's length; each chart is
  // then cut to its own column too, so x and y always match. For example, 50 temperatures, a
  // 40-row column and a 30-row conductivity column give 30 conductivity points.
  const std::size_t rows =
      std::min(static_cast<std::size_t>(std::max(steel.NTemperatures, 0)), t.size());
  std::vector<TSteelChart> charts;
  for (const Column& c : columns) {
    const auto& v = (steel.*c.values)();
    const std::size_t n = std::min(rows, v.size());
    charts.push_back({c.name, c.axis, {t.begin(), t.begin() + static_cast<std::ptrdiff_t>(n)},
                      {v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n)}});
  }
  return charts;
}

// Case-insensitive: any name ending in .UM or .XLS qualifies, while .XLSX qualifies only when the
// whole name starts with STEEL, so "steel_a.xlsx" passes and "a.xlsx" does not.
bool IsSteelFile(const std::string& name) {
  const std::string upper = Upper(name);
  return EndsWith(upper, ".UM") || EndsWith(upper, ".XLS") ||
         (EndsWith(upper, ".XLSX") && upper.rfind("STEEL", 0) == 0);
}

ToSteel ReadSteelFile(const ToSteel& steel, const std::filesystem::path& file) {
  std::error_code ec;
  // The error_code overload makes a failing query count as a missing file instead of throwing
  // filesystem_error.
  if (!std::filesystem::is_regular_file(file, ec))
    throw std::runtime_error("Steel file " + file.filename().string() + " does not exist");
  ToSteel copy = steel;
  copy.FileName = file.string();
  // XLSX files are read directly; every other extension goes through ReadIDS then IDStoSlozeni;
  // Evalue follows either path.
  if (Upper(file.extension().string()) == ".XLSX") {
    copy.ReadToXLSX();
  } else {
    copy.ReadIDS();
    copy.IDStoSlozeni();
  }
  copy.Evalue();
  return copy;
}

std::string SteelChartFileName(const ToSteel& steel, const std::string& chart) {
  std::string name = chart;
  // Every non-alphanumeric character becomes '_', so "Enthalpy [J/kg]" turns into
  // "Enthalpy__J_kg_".
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return "Steel_" + name + "_" + steel.ExportBaseName();
}

}  // namespace tavora
