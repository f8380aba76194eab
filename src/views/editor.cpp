/*
 * Turns the fields of an editor's write into model values through TFieldReader. Each reader method
 * looks up one field, converts and limits it, and records a refusal or a note in the shared
 * TEditorAnswer. On absence or refusal it leaves the target value as it was. Number, Integer and
 * Choice all go through Find, which accepts JSON numbers or decimal number texts and refuses
 * anything not finite. TEditor::Action and RefuseRequest throw TEditorRefusal for unknown actions
 * and ill-formed bodies.
 */
#include "views/editor.h"

#include <algorithm>
#include <cmath>

#include "platform/number_format.h"

namespace tavora {

using nlohmann::json;

TFieldReader::TFieldReader(const json& fields, TEditorAnswer& answer)
    : fields_(fields), answer_(answer) {}

std::optional<double> TFieldReader::Find(const std::string& name) {
  // A fields value that is not an object counts as every field absent, so nothing is refused and
  // every value stays.
  if (!fields_.is_object() || !fields_.contains(name)) return std::nullopt;
  const json& v = fields_.at(name);
  // Starting from NAN makes every other JSON kind (boolean, null, array, object) fall through to
  // the same "Not a number" refusal as an unparsable text.
  double number = NAN;
  if (v.is_number()) {
    number = v.get<double>();
  } else if (v.is_string()) {
    // A form may send what was typed; only a whole decimal number text is one ("0x10", "inf"
    // and "nan" are not).
    number = ParseFloat(v.get<std::string>()).value_or(NAN);
  }
  if (!std::isfinite(number)) {
    Refuse(name, "Not a number");
    return std::nullopt;
  }
  return number;
}

void TFieldReader::Number(const std::string& name, double& value, const TNumberLimits& limits) {
  const auto number = Find(name);
  if (!number) return;
  // Example: with limits {1, 5000}, 6000 becomes 5000 and 0.5 becomes 1, each with a note. 2500 is
  // stored as sent with no note.
  value = std::clamp(*number, limits.Min, limits.Max);
  if (value != *number) answer_.Notes[name] = "Limited to the range of the field";
}

void TFieldReader::Number(const std::string& name, double& value) {
  if (const auto number = Find(name)) value = *number;
}

void TFieldReader::Integer(const std::string& name, int& value, int min, int max) {
  const auto number = Find(name);
  if (!number) return;
  // Example: 3.5 is refused, while 3.0 passes. With max 99, 250 is clamped to 99 and noted; the
  // clamp happens in double, so the cast to int stays in range.
  if (*number != std::trunc(*number)) return Refuse(name, "Not a whole number");
  const double limited = std::clamp(*number, double(min), double(max));
  value = static_cast<int>(limited);
  if (limited != *number) answer_.Notes[name] = "Limited to the range of the field";
}

void TFieldReader::Choice(const std::string& name, int& value, std::size_t count) {
  const auto number = Find(name);
  // The value the model holds stands even when the list does not offer it (a caster type the
  // choice has no caption for), so that it never blocks the other fields.
  if (!number || *number == value) return;
  // Example with count 3: 0, 1 and 2 are taken; 3, -1 and 1.5 are refused.
  if (*number != std::trunc(*number) || *number < 0 || *number >= double(count))
    return Refuse(name, "Not one of the choices");
  value = static_cast<int>(*number);
}

void TFieldReader::Text(const std::string& name, std::string& value) {
  if (!fields_.is_object() || !fields_.contains(name)) return;
  const json& v = fields_.at(name);
  if (!v.is_string()) return Refuse(name, "Not a text");
  value = v.get<std::string>();
}

void TFieldReader::Flag(const std::string& name, bool& value) {
  if (!fields_.is_object() || !fields_.contains(name)) return;
  const json& v = fields_.at(name);
  if (!v.is_boolean()) return Refuse(name, "Not a choice of yes or no");
  value = v.get<bool>();
}

void TFieldReader::Refuse(const std::string& name, const std::string& text) {
  // emplace keeps the first error a field got; a later refusal of the same name does not replace
  // it.
  answer_.Errors.emplace(name, text);
}

json LimitsJson(const TNumberLimits& limits) { return {limits.Min, limits.Max, limits.Step}; }

void RefuseRequest() { throw TEditorRefusal(400, 809, "Request not understood"); }

json TEditor::Action(TInitData&, std::string_view, const json&) const {
  // Unknown actions answer 404, unlike RefuseRequest's 400 for a known action with a body that
  // does not fit.
  throw TEditorRefusal(404, 809, "Request not understood");
}

}  // namespace tavora
