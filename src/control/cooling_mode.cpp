/*
 * Maps each cooling mode to its lower-case name and parses a name back into a mode. Parsing
 * lower-cases the input and compares it with the name of every entry in CoolingModeChoices, so a
 * new enumerator needs a case in CoolingModeName and an entry in the choices list before a name
 * can select it.
 */
#include "control/cooling_mode.h"

#include <algorithm>
#include <cctype>

namespace tavora {

std::string_view CoolingModeName(TCoolingMode mode) {
  switch (mode) {
    case TCoolingMode::Plant: return "plant";
    case TCoolingMode::Curve: return "curve";
    case TCoolingMode::Dynamic: return "dynamic";
    case TCoolingMode::Target: return "target";
    case TCoolingMode::Length: return "length";
  }
  // Reached only for a value outside the enumerators, which therefore reads as plant mode.
  return "plant";
}

std::optional<TCoolingMode> ParseCoolingMode(std::string_view name) {
  // The name is lower-cased byte by byte through unsigned char, so "Target", "TARGET" and "target"
  // all give Target mode.
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& choice : CoolingModeChoices())
    if (lower == CoolingModeName(choice.Mode)) return choice.Mode;
  if (lower == "target-temperature") return TCoolingMode::Target;
  if (lower == "metallurgical-length") return TCoolingMode::Length;
  return std::nullopt;
}

const std::vector<TCoolingModeChoice>& CoolingModeChoices() {
  static const std::vector<TCoolingModeChoice> choices = {
      {TCoolingMode::Plant, "Plant flows"},
      {TCoolingMode::Curve, "Cooling curves"},
      {TCoolingMode::Dynamic, "Dynamic set-point law"},
      {TCoolingMode::Target, "Target surface temperature"},
      {TCoolingMode::Length, "Metallurgical length"},
  };
  return choices;
}

}  // namespace tavora
