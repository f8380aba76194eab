// The steel editor's data: the identity and composition of the model steel with the minimum and
// maximum per element, the phase temperatures, the seven property charts, the steel file read
// into the steel, and the recalculation of the phase temperatures from a composition.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "app/model_types.h"
#include "views/editor.h"

namespace tavora {

class ToSteel;

/// One element's three edited contents, wt%.
struct TElementContent {
  double Actual = 0, Min = 0, Max = 0;
};
using TComposition = std::array<TElementContent, 19>;

/// The composition as the editor shows it, in the order of ToSteel::Elements().
TComposition CompositionOf(const ToSteel& steel);
/// Writes the three contents of every element into the steel and stores its phase temperatures
/// and class afresh. The range check runs (with its warnings) only when a range changed.
void StoreComposition(ToSteel& steel, const TComposition& composition);

/// The phase temperatures, carbon equivalent, class and readiness of a composition, computed on
/// a copy of the steel (the steel itself is not changed).
struct TSteelPhases {
  double Liquidus = 0, Solidus = 0, Cekvivalent = 0;  ///< °C, °C, wt%
  TQuality Quality = TQuality::none;
  std::array<bool, 19> Ready{};  ///< actual content inside [min, max]
};
TSteelPhases Recalculation(const ToSteel& steel, const TComposition& composition);

/// One property chart: a column of the property table against temperature.
struct TSteelChart {
  std::string Name;          ///< "Enthalpy", "Capacity", …
  std::string Axis;          ///< caption of the value axis with its unit
  std::vector<double> x, y;  ///< °C, the property
};
/// The seven charts (enthalpy, capacity, conductivity, density, contraction, expansion,
/// viscosity) over the rows in use of the property table.
std::vector<TSteelChart> SteelCharts(const ToSteel& steel);

/// True for a file the steel file choice offers: a property text "*.um", a steel workbook
/// "Steel*.xlsx" or a "*.xls" (letter case ignored).
bool IsSteelFile(const std::string& name);

/// Reads a steel file into a copy of `steel` (property text: ReadIDS and IDStoSlozeni; steel
/// workbook: ReadToXLSX; then Evalue) and returns the copy; `steel` stays as it is. Throws
/// std::runtime_error when the file cannot be read.
ToSteel ReadSteelFile(const ToSteel& steel, const std::filesystem::path& file);

/// The steel editor ("Properties of steel").
std::unique_ptr<TEditor> MakeSteelEditor();

/// Name of a chart picture of the steel view: "Steel_" + chart name + "_" + steel number, with
/// characters that could leave the folder replaced.
std::string SteelChartFileName(const ToSteel& steel, const std::string& chart);

}  // namespace tavora
