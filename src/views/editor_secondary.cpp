/*
 * Serves the secondary-cooling editor, one cooling zone at a time. EditorZoneCount bounds which
 * zones the editor offers. ZoneInputOf and StoreZone move a zone's flow, pressures, correction and
 * nozzle count to and from a TZoneInput, which ReadZone fills from the page over the zone's own
 * values. Switching zones ("zone") and the water calculation ("water") first store the shown zone
 * under ModelLock, and a refused field stops them. Apply stores the shown zone and then recomputes
 * every zone's polynomial from one look at the process.
 */
#include "views/editor_secondary.h"

#include <algorithm>

#include "app/init_data.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "caster/caster.h"
#include "caster/heat.h"
#include "cooling/secondary_cooling.h"

namespace tavora {

int EditorZoneCount(const TInitData& data) {
  // No zones are offered without cooling or a heat.
  if (!data.VoSecondaryCooling || !data.VoHeat) return 0;
  // The count is the smallest of kMaxEditorZones, the cooling's zones and the caster's circuits
  // when a caster exists: 12 zones and 9 circuits give 9, unless kMaxEditorZones is smaller.
  int count = std::min(kMaxEditorZones, data.VoSecondaryCooling->NCircle());
  if (data.VoCaster) count = std::min(count, data.VoCaster->NumberOfCircuts);
  return std::max(count, 0);
}

TZoneInput ZoneInputOf(const TCoolingZone& zone) {
  // The aggregate's order is flow, water pressure, air pressure, correction, nozzle count.
  return {zone.Flow(), zone.PressureWater(), zone.PressureAir, zone.Corection, zone.NumberNozzles};
}

void StoreZone(TCoolingZone& zone, const TZoneInput& input) {
  // Flow and water pressure go through the zone's setters, while correction, air pressure and
  // nozzle count are plain fields.
  zone.SetFlow(input.Flow);
  zone.SetPressureWater(input.PressureWater);
  zone.Corection = input.Corection;
  zone.PressureAir = input.PressureAir;
  zone.NumberNozzles = input.NumberNozzles;
}

TZoneCurve ZoneCurve(const TCoolingZone& zone) {
  TZoneCurve curve;
  for (int i = 0; i < TCoolingZone::kCurvePoints; ++i)
    if (zone.GetChC_V(i) > 0) {
      curve.x.push_back(zone.GetChC_V(i));
      curve.y.push_back(zone.GetChC_Flow(i));
    }
  return curve;
}

void WaterCalculation(TSecondaryCooling& cooling, double cast_speed) {
  for (int i = 0; i < cooling.NCircle(); ++i)
    if (TCoolingZone* zone = cooling.GetZone(i)) zone->SetFlow(zone->SetFlowDleKrivky(cast_speed));
}

void RecomputeZones(TSecondaryCooling& cooling) {
  // One look at the rest of the model serves every zone.
  const TCoolingProcess process = cooling.Process(false);
  for (int i = 0; i < cooling.NCircle(); ++i)
    if (TCoolingZone* zone = cooling.GetZone(i)) {
      // Each zone first has SetPolynomOriginal called, then SetTavoraBasic with the shared process
      // and its own index, in that order.
      zone->SetPolynomOriginal();
      zone->SetTavoraBasic(process, i);
    }
}

}  // namespace tavora

// --- the editor ------------------------------------------------------------------------------

namespace tavora {

using nlohmann::json;

namespace {

constexpr TNumberLimits kFlow{0, 10000, 1};  ///< l/min
constexpr TNumberLimits kPressure{0, 100, 0.1};
constexpr TNumberLimits kCorrection{0, 10, 0.01};

// "Constant", "Cooling curve", "Extended": a zone with curve points follows its curve.
int Regulation(const TCoolingZone& zone) { return ZoneCurve(zone).x.empty() ? 0 : 1; }

json ZoneFields(const TCoolingZone& zone, int number) {
  const TZoneInput in = ZoneInputOf(zone);
  return {{"Zone", number},
          {"Flow", in.Flow},
          {"PressureWater", in.PressureWater},
          {"PressureAir", in.PressureAir},
          {"Corection", in.Corection},
          {"NumberNozzles", in.NumberNozzles},
          {"Regulation", Regulation(zone)}};
}

json ZoneJson(TInitData& model, int number) {
  // `number` counts from 1, the zone index from 0.
  const TCoolingZone& zone = *model.VoSecondaryCooling->GetZone(number - 1);
  const TZoneCurve curve = ZoneCurve(zone);
  return {{"fields", ZoneFields(zone, number)},
          {"zone",
           {{"Name", zone.Name},
            {"MinFlow", zone.MinFlow},
            {"MaxFlow", zone.MaxFlow},
            {"MinPressure", zone.MinPressure},
            {"MaxPressure", zone.MaxPressure}}},
          {"curve", {{"x", curve.x}, {"y", curve.y}}}};
}

json TableJson(TInitData& model) {
  // Without a heat the speed is 0, and the curve-flow column is taken at that speed.
  const double speed = model.VoHeat ? model.VoHeat->CastSpeed : 0;
  json rows = json::array();
  for (int i = 0; i < EditorZoneCount(model); ++i) {
    TCoolingZone& z = *model.VoSecondaryCooling->GetZone(i);
    // The row's last value is the flow the zone's curve gives at the heat's casting speed.
    rows.push_back({i + 1, z.Name, z.Flow(), z.PressureWater(), z.PressureAir, z.Corection,
                    z.NumberNozzles, z.MinFlow, z.MaxFlow, z.SetFlowDleKrivky(speed)});
  }
  return {{"columns",
           {"Zone", "Name", "Flow [l/min]", "Water pressure", "Air pressure", "Correction",
            "Nozzles", "Min flow [l/min]", "Max flow [l/min]", "Curve flow [l/min]"}},
          {"rows", rows},
          {"speed", speed}};
}

// The shown zone's values over the zone's own; nothing when a field does not fit.
TCoolingZone* ReadZone(TInitData& model, const json& fields, TZoneInput& in, TEditorAnswer& answer,
                       int& number) {
  TFieldReader read(fields, answer);
  // A request without "Zone" reads zone 1; the upper bound stays at least 1 even when no zone is
  // offered.
  number = 1;
  read.Integer("Zone", number, 1, std::max(EditorZoneCount(model), 1));
  TCoolingZone* zone = model.VoSecondaryCooling->GetZone(number - 1);
  if (!zone) {
    read.Refuse("Zone", "Not one of the choices");
    return nullptr;
  }
  in = ZoneInputOf(*zone);
  read.Number("Flow", in.Flow, kFlow);
  read.Number("PressureWater", in.PressureWater, kPressure);
  read.Number("PressureAir", in.PressureAir, kPressure);
  read.Number("Corection", in.Corection, kCorrection);
  read.Integer("NumberNozzles", in.NumberNozzles, 0, 10000);
  // The zone is returned only when every field was accepted, so a caller stores either the whole
  // input or nothing.
  return answer.Written() ? zone : nullptr;
}

// Stores the shown zone of an action's request and returns its number; refused whole when a
// field does not fit.
int StoreShown(TInitData& model, const json& body) {
  TEditorAnswer answer;
  TZoneInput in;
  int number = 1;
  TCoolingZone* zone = ReadZone(model, body.value("fields", json::object()), in, answer, number);
  // A refused field stops the action here, before another zone is shown or flows are recomputed.
  if (!zone) throw TEditorRefusal(answer);
  StoreZone(*zone, in);
  return number;
}

class TSecondaryEditor : public TEditor {
 public:
  void ReportOpen() const override {}
  void ReportClose() const override {
    ReportMessage(kKindMessage, 505, Translate("Secondary panel close"));
  }

  json Load(TInitData& model) const override {
    const int zones = EditorZoneCount(model);
    // With no zones, fields are empty and the table has no rows.
    if (zones == 0) return {{"fields", json::object()}, {"zones", 0}, {"table", TableJson(model)}};
    // The first zone is shown, and update merges the count, table, limits and choices into its
    // answer.
    json answer = ZoneJson(model, 1);
    answer.update({{"zones", zones},
                   {"table", TableJson(model)},
                   {"limits",
                    {{"Zone", LimitsJson({1, double(zones), 1})},
                     {"Flow", LimitsJson(kFlow)},
                     {"PressureWater", LimitsJson(kPressure)},
                     {"PressureAir", LimitsJson(kPressure)},
                     {"Corection", LimitsJson(kCorrection)},
                     {"NumberNozzles", LimitsJson({0, 10000, 1})}}},
                   {"choices", {{"Regulation", {"Constant", "Cooling curve", "Extended"}}}}});
    return answer;
  }

  // Leaving the editor: the shown zone is stored, then every zone recomputes its curve.
  TEditorAnswer Apply(TInitData& model, const json& fields) const override {
    TEditorAnswer answer;
    // With no zones there is nothing to read or store.
    if (EditorZoneCount(model) == 0) return answer;
    TZoneInput in;
    int number = 1;
    if (TCoolingZone* zone = ReadZone(model, fields, in, answer, number)) {
      StoreZone(*zone, in);
      // Only after the shown zone is stored are all zones recomputed, so the recomputation sees
      // the page's values.
      RecomputeZones(*model.VoSecondaryCooling);
    }
    return answer;
  }

  json Action(TInitData& model, std::string_view action, const json& body) const override {
    if (action == "zone") {
      // Choosing another zone first stores the shown one.
      std::lock_guard lock(model.ModelLock);
      StoreShown(model, body);
      const json& chosen = body.contains("zone") ? body.at("zone") : json(1);
      // A missing or non-integer "zone" shows zone 1, and the number is clamped to the zones
      // offered: 15 with 8 zones shows zone 8.
      int next = chosen.is_number_integer() ? chosen.get<int>() : 1;
      next = std::clamp(next, 1, std::max(EditorZoneCount(model), 1));
      json answer = ZoneJson(model, next);
      answer["table"] = TableJson(model);
      return answer;
    }
    if (action == "water") {
      std::lock_guard lock(model.ModelLock);
      const int shown = StoreShown(model, body);
      // Flows are recomputed from the curves after the shown zone is stored, and the same zone is
      // sent back with the new table.
      WaterCalculation(*model.VoSecondaryCooling, model.VoHeat->CastSpeed);
      json answer = ZoneJson(model, shown);
      answer["table"] = TableJson(model);
      return answer;
    }
    if (action == "return") return json::object();  // the button has no action
    return TEditor::Action(model, action, body);
  }
};

}  // namespace

std::unique_ptr<TEditor> MakeSecondaryEditor() { return std::make_unique<TSecondaryEditor>(); }

}  // namespace tavora
