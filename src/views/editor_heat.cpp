/*
 * Exposes the heat's parameters to an editor page. Load turns the heat into fields, with limits
 * for casting temperature, level and speed and a right/left choice for the side. Apply reads the
 * page's fields over local copies of the heat's current values and writes them all back only when
 * the answer reports them written. The "return" action sends back only the shown order and the
 * cast length. Load and Apply take no lock themselves, while the action holds ModelLock only while
 * it reads the model.
 */
#include "views/editor_heat.h"

#include <limits>

#include "app/init_data.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "caster/heat.h"
#include "results/temperature_file.h"

namespace tavora {

using nlohmann::json;

namespace {

// Upper bound for the integer fields (order, heat number, sequence, position), so each is limited
// only to be non-negative.
constexpr int kIntMax = std::numeric_limits<int>::max();

// The calculation order shown is the store's count of analysed results, not the heat's.
int ShownOrder(const TInitData& model) {
  return model.VoTemperature ? model.VoTemperature->Snapshot()->NumberCalculation : 0;
}

class THeatEditor : public TEditor {
 public:
  void ReportOpen() const override {
    ReportMessage(kKindMessage, 501, Translate("Heat panel open for editing"));
  }
  void ReportClose() const override {
    ReportMessage(kKindMessage, 503, Translate("Heat panel close"));
  }

  // "Order" shows the store's count rather than h.Order, so the value Apply writes back into
  // h.Order need not be the one the page showed.
  json Load(TInitData& model) const override {
    const THeat& h = Need(model.VoHeat);
    // Side is sent as an index into the "Side" choices: 0 is "Right" (RightYes true) and 1 is
    // "Left".
    return {{"fields",
             {{"Order", ShownOrder(model)},
              {"CastLength", h.CastLength},
              {"CastLengthStart", h.CastLengthStart},
              {"NuHeat", h.NuHeat},
              {"Sequence", h.Sequence()},
              {"OrderSeqence", h.OrderSeqence},
              {"TCast", h.TCast},
              {"Level", h.Level},
              {"CastSpeed", h.CastSpeed},
              {"Side", h.RightYes ? 0 : 1}}},
            {"limits",
             {{"TCast", LimitsJson(kCastingTemperatureLimits)},
              {"Level", LimitsJson(kLevelLimits)},
              {"CastSpeed", LimitsJson(kCastingSpeedLimits)}}},
            {"choices", {{"Side", {"Right", "Left"}}}}};
  }

  TEditorAnswer Apply(TInitData& model, const json& fields) const override {
    THeat& h = Need(model.VoHeat);
    TEditorAnswer answer;
    TFieldReader read(fields, answer);
    // The locals start at the heat's current values, so any field the reader leaves untouched is
    // written back unchanged.
    int order = h.Order, nu_heat = h.NuHeat, sequence = h.Sequence(), position = h.OrderSeqence;
    double length = h.CastLength, start = h.CastLengthStart;
    double t_cast = h.TCast, level = h.Level, speed = h.CastSpeed;
    int side = h.RightYes ? 0 : 1;
    read.Integer("Order", order, 0, kIntMax);
    read.Number("CastLength", length);
    read.Number("CastLengthStart", start);
    read.Integer("NuHeat", nu_heat, 0, kIntMax);
    read.Integer("Sequence", sequence, 0, kIntMax);
    read.Integer("OrderSeqence", position, 0, kIntMax);
    read.Number("TCast", t_cast, kCastingTemperatureLimits);
    read.Number("Level", level, kLevelLimits);
    read.Number("CastSpeed", speed, kCastingSpeedLimits);
    read.Choice("Side", side, 2);
    // Nothing reaches the heat unless the whole set was accepted: the heat changes only after
    // every read, and only when the answer reports it written.
    if (!answer.Written()) return answer;
    h.Order = order;
    h.CastLength = length;
    h.CastLengthStart = start;
    h.NuHeat = nu_heat;
    h.SetSequence(sequence);  // a new sequence resets the position, which the field then sets
    h.OrderSeqence = position;
    h.TCast = t_cast;
    h.Level = level;
    h.CastSpeed = speed;
    // Maps the choice back: index 0 sets RightYes, index 1 clears it.
    h.RightYes = side == 0;
    return answer;
  }

  json Action(TInitData& model, std::string_view action, const json& body) const override {
    // Any other action is left to the base editor.
    if (action != "return") return TEditor::Action(model, action, body);
    json fields;
    {
      // The lock covers only the reads of the model; the report below is sent after it is
      // released.
      std::lock_guard lock(model.ModelLock);
      fields = {{"Order", ShownOrder(model)}, {"CastLength", Need(model.VoHeat).CastLength}};
    }
    ReportMessage(kKindMessage, 502, Translate("Heat panel return of old data"));
    return {{"fields", fields}};
  }
};

}  // namespace

std::unique_ptr<TEditor> MakeHeatEditor() { return std::make_unique<THeatEditor>(); }

}  // namespace tavora
