/*
 * Defines the names a transient input may carry and writes values for them into the model. A name
 * is lower-cased and looked up among the fixed columns, then matched against the zone and mould
 * patterns. Each column carries a unit, a kind and a range, and TransientValueProblem checks a
 * value against them. ApplyTransientValues writes the mode, length and grade straight into the
 * heat and steel objects. It gathers the other values per editor and calls the heat editor once,
 * the secondary editor once per zone, and the mould editor once. Each editor refusal becomes one
 * entry for every name that editor carried.
 */
#include "transient/transient_columns.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <fmt/format.h>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>

#include "app/init_data.h"
#include "caster/heat.h"
#include "material/steel.h"
#include "views/editor.h"
#include "views/editor_heat.h"
#include "views/editor_secondary.h"

namespace tavora {

using nlohmann::json;

namespace {

// The editors' own ranges where an editor writes the field; the file's values must lie inside
// them (an editor would limit a value outside, which a recorded history must not have done).
constexpr double kZoneFlowMax = 10000;     ///< l/min, the secondary editor's
// This limit carries no unit, and the column's unit is "-".
constexpr double kZonePressureMax = 100;   ///< the secondary editor's
constexpr double kMouldFlowMax = 20000;    ///< l/min, the mould editor's
constexpr double kMouldWaterMax = 100;     ///< °C, the mould editor's
// The drives' length, in mm, may run from 0 up to 1e9.
constexpr double kDriveLengthMax = 1e9;    ///< mm
// Operation mode codes lie in 0 … 99.
constexpr int kOperationModeMax = 99;

// Each character is cast to unsigned char before std::tolower, since passing a negative char to it
// is undefined.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Builds a column of kind Number with its unit and range.
TTransientColumn Number(std::string name, std::string unit, double min, double max) {
  return {std::move(name), std::move(unit), TTransientKind::Number, min, max};
}

const std::map<std::string, TTransientColumn>& FixedColumns() {
  // The map is built once, on the first call. Its keys are the lower-case names TransientColumn
  // looks up. The grade's range is never used, because text values are not range-checked.
  static const std::map<std::string, TTransientColumn> columns = {
      {"speed", Number("speed", "m/min", kCastingSpeedLimits.Min, kCastingSpeedLimits.Max)},
      {"tcast",
       Number("tcast", "°C", kCastingTemperatureLimits.Min, kCastingTemperatureLimits.Max)},
      {"level", Number("level", "mm", kLevelLimits.Min, kLevelLimits.Max)},
      {"mode", {"mode", "-", TTransientKind::Integer, 0, kOperationModeMax}},
      {"length", Number("length", "mm", 0, kDriveLengthMax)},
      {"heat", {"heat", "-", TTransientKind::Integer, 0, INT_MAX}},
      {"grade", {"grade", "-", TTransientKind::Text, 0, 0}},
  };
  return columns;
}

// The mould editor's field of a face's quantity ("FlowSR", "TwInputLEFT", …).
std::string MouldField(const std::string& face, const std::string& what) {
  // For example, face "sr" with "tin" gives "TwInputSR", and "tout" gives "TwOutputSR". Any
  // quantity other than "flow" or "tin" yields a TwOutput field.
  std::string upper = face;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (what == "flow") return "Flow" + upper;
  return (what == "tin" ? "TwInput" : "TwOutput") + upper;
}

// regex_match must match the whole name, so "zone3.flow.x" fails. One or two digits are allowed.
const std::regex kZone(R"(zone([0-9]{1,2})\.(flow|pressure))");
const std::regex kMould(R"(mould\.(sr|lr|left|right)\.(flow|tin|tout))");

}  // namespace

std::optional<TTransientColumn> TransientColumn(const std::string& given) {
  const std::string name = Lower(given);
  if (const auto fixed = FixedColumns().find(name); fixed != FixedColumns().end())
    return fixed->second;
  std::smatch m;
  if (std::regex_match(name, m, kZone)) {
    const int zone = std::stoi(m[1].str());
    // This rejects zone 0, zones above kMaxEditorZones, and leading zeros such as "zone07", so
    // each zone has a single spelling.
    if (zone < 1 || zone > kMaxEditorZones || m[1].str()[0] == '0') return std::nullopt;
    if (m[2] == "flow") return Number(name, "l/min", 0, kZoneFlowMax);
    // Pressure runs from 0 to kZonePressureMax, with no unit.
    return Number(name, "-", 0, kZonePressureMax);
  }
  if (std::regex_match(name, m, kMould)) {
    if (m[2] == "flow") return Number(name, "l/min", 0, kMouldFlowMax);
    // Both tin and tout use the mould editor's water-temperature range, 0 … 100 °C.
    return Number(name, "°C", 0, kMouldWaterMax);
  }
  return std::nullopt;
}

std::vector<std::string> TransientColumnNames() {
  // "zoneN" and "mould.F" are placeholders for the families. TransientColumn itself does not
  // accept them.
  return {"speed",       "tcast",       "level",         "mode",
          "zoneN.flow",  "zoneN.pressure", "mould.F.flow", "mould.F.tin",
          "mould.F.tout", "length",     "heat",          "grade"};
}

std::string TransientValueProblem(const TTransientColumn& column, const TTransientValue& value) {
  // A text column accepts any value.
  if (column.Kind == TTransientKind::Text) {
    if (std::holds_alternative<std::string>(value)) return {};
    return {};  // a number names a grade as well as a text does
  }
  if (!std::holds_alternative<double>(value))
    return fmt::format("\"{}\" is not a number", std::get<std::string>(value));
  const double v = std::get<double>(value);
  // Non-finite values are refused before the range check, because NaN compares false with both
  // bounds and would pass it.
  if (!std::isfinite(v)) return "not a finite number";
  // For example, a mode of 2.5 gives "2.5 is not a whole number".
  if (column.Kind == TTransientKind::Integer && v != std::trunc(v))
    return fmt::format("{:g} is not a whole number", v);
  // For example, 12000 for zone3.flow gives "12000 l/min lies outside 0 … 10000".
  if (v < column.Min || v > column.Max)
    return fmt::format("{:g} {} lies outside {:g} … {:g}", v, column.Unit, column.Min, column.Max);
  return {};
}

namespace {

std::string Text(const TTransientValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  // With {:g}, 1500 prints as "1500" and 0.25 as "0.25".
  return fmt::format("{:g}", std::get<double>(value));
}

// A text counts as 0 here.
double NumberOf(const TTransientValue& value) {
  const auto* number = std::get_if<double>(&value);
  return number ? *number : 0.0;
}

// The values gathered per editor, so that each editor writes once, all or nothing.
struct TEditorWrites {
  json Heat = json::object();
  std::vector<std::string> HeatNames;
  // A std::map keeps zones in ascending order, so zone 1's write comes first.
  std::map<int, json> Zones;  ///< zone number -> fields
  std::map<int, std::vector<std::string>> ZoneNames;
  json Mould = json::object();
  std::vector<std::string> MouldNames;
};

void Refuse(std::vector<TTransientRefusal>& out, const std::vector<std::string>& names,
            const TEditorAnswer& answer) {
  // Only the first of the editor's errors is named, in the order of its errors map, and every name
  // of that write gets the same reason.
  std::string why = answer.Errors.empty() ? "refused by the editor"
                                          : answer.Errors.begin()->first + ": " +
                                                answer.Errors.begin()->second;
  for (const auto& name : names) out.push_back({name, why});
}

void Write(TInitData& model, const char* editor, const json& fields,
           const std::vector<std::string>& names, std::vector<TTransientRefusal>& out) {
  // An editor with no names to write is not called, so an empty set of fields is never applied.
  if (names.empty()) return;
  const TEditorAnswer answer = Editors().at(editor)->Apply(model, fields);
  // All names of a refused write are refused together, matching the editor's all-or-nothing write.
  if (!answer.Written()) Refuse(out, names, answer);
}

// Values that no editor writes go straight into their objects; false when the model lacks it.
bool WriteDirect(TInitData& model, const std::string& name, const TTransientValue& value) {
  if (name == "grade") {
    if (!model.VoSteel) return false;
    // A number given for the grade becomes its {:g} text, so 1.4301 becomes "1.4301".
    model.VoSteel->Grade = Text(value);
    return true;
  }
  if (!model.VoHeat) return false;
  // The mode is truncated to an int, and checked values are whole numbers.
  if (name == "mode") model.VoHeat->OperationMode = static_cast<int>(NumberOf(value));
  if (name == "length") model.VoHeat->DRVStrandLength = NumberOf(value);
  return true;
}

}  // namespace

std::vector<TTransientRefusal> ApplyTransientValues(
    TInitData& model, const std::vector<std::pair<std::string, TTransientValue>>& values) {
  // These are the heat editor's field names for the four heat columns.
  static const std::map<std::string, const char*> kHeatFields = {
      {"speed", "CastSpeed"}, {"tcast", "TCast"}, {"level", "Level"}, {"heat", "NuHeat"}};
  std::vector<TTransientRefusal> refused;
  TEditorWrites writes;
  // This is the number of zones the plant has. It is used to refuse zones that are valid names but
  // absent from the plant.
  const int zones = EditorZoneCount(model);
  for (const auto& [given, value] : values) {
    // The name is lower-cased again, since callers may pass names in any case.
    const std::string name = Lower(given);
    std::smatch m;
    if (const auto heat = kHeatFields.find(name); heat != kHeatFields.end()) {
      writes.Heat[heat->second] = NumberOf(value);
      writes.HeatNames.push_back(name);
    } else if (std::regex_match(name, m, kZone)) {
      const int zone = std::stoi(m[1].str());
      if (zone > zones) {
        // For example, with 6 zones, "zone8.flow" is refused as "the plant has 6 cooling zones"
        // and never reaches the editor.
        refused.push_back({name, fmt::format("the plant has {} cooling zones", zones)});
        continue;
      }
      json& fields = writes.Zones[zone];
      // Each zone's fields name their own zone, so the secondary editor writes that zone.
      fields["Zone"] = zone;
      fields[m[2] == "flow" ? "Flow" : "PressureWater"] = NumberOf(value);
      writes.ZoneNames[zone].push_back(name);
    } else if (std::regex_match(name, m, kMould)) {
      writes.Mould[MouldField(m[1].str(), m[2].str())] = NumberOf(value);
      writes.MouldNames.push_back(name);
    } else if (!WriteDirect(model, name, value)) {
      refused.push_back({name, "the model has no such object"});
    }
  }
  try {
    Write(model, "heat", writes.Heat, writes.HeatNames, refused);
    for (const auto& [zone, fields] : writes.Zones)
      Write(model, "secondary", fields, writes.ZoneNames[zone], refused);
    Write(model, "mold", writes.Mould, writes.MouldNames, refused);
  } catch (const TEditorRefusal& refusal) {
    // A TEditorRefusal skips the remaining editor writes of this call and is reported under an
    // empty name.
    refused.push_back({"", refusal.what()});
  }
  return refused;
}

}  // namespace tavora
