/*
 * Serves the cooling control over HTTP. GET /api/control reports the status, the requested mode,
 * whether a run is going, the mode choices, the parameters and, when asked, the sample history.
 * POST /api/control may change the mode, the global parameters and the zone parameters. Both
 * routes take run_mutex first and, around parameter access, InitData->ModelLock inside it. A POST
 * is parsed and its mode checked before any lock is taken, and the mode is switched only after
 * ApplyBody accepts the rest of the body.
 */
#include "control/control_api.h"

#include <httplib.h>

#include <nlohmann/json.hpp>

#include "app/dm_global.h"
#include "app/init_data.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "control/cooling_control.h"
#include "cooling/secondary_cooling.h"
#include "ui/api_routes.h"
#include "ui/compact_answer.h"
#include "ui/ui_api.h"

namespace tavora {

using nlohmann::json;

namespace {

constexpr int kCodeBadRequest = 809;
constexpr int kCodeBadMode = 630;
constexpr int kCodeRefused = 631;

// Returns one array per field rather than one object per sample; the arrays stay index-aligned.
json HistoryJson(const std::vector<TControlSample>& history) {
  json time = json::array(), speed = json::array(), set = json::array(), flow = json::array(),
       computed = json::array(), target = json::array();
  for (const auto& s : history) {
    time.push_back(s.Time);
    speed.push_back(s.Speed);
    set.push_back(s.SetPoint);
    flow.push_back(s.Flow);
    computed.push_back(s.Computed);
    target.push_back(s.Target);
  }
  return {{"time", time},       {"speed", speed},       {"setPoint", set},
          {"flow", flow},       {"computed", computed}, {"target", target}};
}

json ModesJson() {
  json list = json::array();
  for (const auto& c : CoolingModeChoices())
    list.push_back({{"name", CoolingModeName(c.Mode)}, {"text", UiText(c.Caption)}});
  return list;
}

json KeysJson(const std::vector<TControlKey>& keys) {
  json list = json::array();
  for (const auto& k : keys)
    list.push_back({{"key", k.Key},
                    {"text", UiText(k.Caption)},
                    {"unit", k.Unit},
                    {"min", k.Min},
                    {"max", k.Max}});
  return list;
}

// Applies a POST body under the model lock; the text of the first refusal, empty when all fit.
std::string ApplyBody(const json& body, TCoolingControl& control, int zones) {
  if (body.contains("parameters")) {
    const json& p = body.at("parameters");
    if (!p.is_object()) return "parameters must be an object";
    // Edits a copy, so a refused key leaves control.Parameters as it was for this section. A
    // refusal in "zones" does not undo a "parameters" section already committed.
    TControlParameters edited = control.Parameters;
    for (const auto& [key, value] : p.items())
      if (!value.is_number() || !SetControlValue(edited, key, value.get<double>()))
        return "parameter " + key + " is unknown or outside its range";
    control.Parameters = edited;
  }
  if (body.contains("zones")) {
    const json& list = body.at("zones");
    if (!list.is_array()) return "zones must be a list";
    TControlParameters edited = control.Parameters;
    for (const auto& z : list) {
      // value() yields null when "zone" is absent, which fails the integer test; a floating value
      // such as 2.0 is refused too.
      if (!z.is_object() || !z.value("zone", json()).is_number_integer())
        return "each zone needs its number (\"zone\")";
      const int zone = z.at("zone").get<int>();
      for (const auto& [key, value] : z.items()) {
        if (key == "zone") continue;
        // Zone numbers are 1-based in the body and passed 0-based, together with the loop count so
        // the setter can check the range: zone 3 edits index 2.
        if (!value.is_number() || !SetZoneControlValue(edited, zone - 1, key, value.get<double>(), zones))
          return "zone " + std::to_string(zone) + ": " + key + " is unknown or outside its range";
      }
    }
    control.Parameters = edited;
  }
  // Runs even when the body has neither section, so an empty POST still re-applies the targets.
  control.ApplyTargets();
  return {};
}

}  // namespace

json ControlStatusJson(const TControlStatus& s) {
  json zones = json::array();
  for (const auto& z : s.Zones)
    zones.push_back({{"zone", z.Zone},
                     {"name", z.Name},
                     {"target", z.Target},
                     {"computed", z.Computed},
                     {"setPoint", z.SetPoint},
                     {"flow", z.Flow},
                     {"curve", z.Curve},
                     {"low", z.Low},
                     {"high", z.High},
                     {"atLimit", z.AtLimit},
                     {"start", z.Start},
                     {"end", z.End}});
  return {{"mode", s.Mode},
          {"fallback", s.FallBack},
          {"fallbackReason", s.FallBackReason},
          {"output", s.Output},
          {"time", s.Time},
          {"speed", s.Speed},
          {"speedRange", s.SpeedRange},
          {"metallurgicalLength", s.MetallurgicalLength},
          {"lengthTarget", s.LengthTarget},
          {"targetShift", s.TargetShift},
          {"zonesAtLimit", s.ZonesAtLimit()},
          {"zones", zones}};
}

json ControlParametersJson(const TCoolingControl& control, int zones) {
  json global = json::object();
  for (const auto& k : ControlKeys()) global[k.Key] = ControlValue(control.Parameters, k.Key);
  json list = json::array();
  // The zone rows follow the caller's count (the cooling loops), not the size of Parameters.Zones.
  for (int j = 0; j < zones; ++j) {
    const TZoneControlParameters z = control.Parameters.Zone(j);
    // Shows the target TargetOf reports next to the configured values.
    json row = {{"zone", j + 1}, {"targetInForce", control.TargetOf(j)}};
    for (const auto& k : ZoneControlKeys()) row[k.Key] = ZoneControlValue(z, k.Key);
    list.push_back(row);
  }
  return {{"values", global},
          {"zones", list},
          {"keys", KeysJson(ControlKeys())},
          {"zoneKeys", KeysJson(ZoneControlKeys())}};
}

void RegisterControlApi(TApiRoutes& http, std::mutex& run_mutex) {
  http.Get("/api/control", [&run_mutex](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(run_mutex);
    if (!InitData || !InitData->VoCoolingControl || !InitData->VoSecondaryCooling)
      return SendNoModel(res);
    TCoolingControl& control = *InitData->VoCoolingControl;
    // Whoever reads the set-points (the plant link) gets the fall-back as soon as it is due.
    control.Watch(std::chrono::steady_clock::now());
    json answer = ControlStatusJson(*control.Status());
    answer["requested"] = CoolingModeName(control.Mode());
    answer["running"] = DMglobal && DMglobal->StartYes();
    answer["modes"] = ModesJson();
    {
      // The model lock is nested inside run_mutex, in the same order as in the POST route.
      std::lock_guard model(InitData->ModelLock);
      answer["parameters"] =
          ControlParametersJson(control, InitData->VoSecondaryCooling->NCircle());
    }
    // Any value of the "history" query parameter, even an empty one, adds the history.
    if (req.has_param("history")) answer["history"] = HistoryJson(control.History());
    SendCompactJson(req, res, answer.dump());
  });

  http.Post("/api/control", [&run_mutex](const httplib::Request& req, httplib::Response& res) {
    // An empty body is treated as {}. Parsing with exceptions off turns malformed JSON into a
    // discarded value instead of a throw.
    const json body = json::parse(req.body.empty() ? std::string("{}") : req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object())
      return SendError(res, 400, kCodeBadRequest, "Request not understood");
    std::lock_guard lock(run_mutex);
    if (!InitData || !InitData->VoCoolingControl || !InitData->VoSecondaryCooling)
      return SendNoModel(res);
    TCoolingControl& control = *InitData->VoCoolingControl;
    std::optional<TCoolingMode> mode;
    if (body.contains("mode")) {
      const json& m = body.at("mode");
      // A non-string mode yields nullopt and gets the same error as an unknown name.
      mode = m.is_string() ? ParseCoolingMode(m.get<std::string>()) : std::nullopt;
      if (!mode)
        return SendError(res, 400, kCodeBadMode,
                         std::string("The cooling mode must be one of ") + kCoolingModeNames);
    }
    {
      std::lock_guard model(InitData->ModelLock);
      const std::string refused =
          ApplyBody(body, control, InitData->VoSecondaryCooling->NCircle());
      if (!refused.empty())
        return SendError(res, 400, kCodeRefused, "Cooling control: " + refused);
    }
    // Reached only after ApplyBody accepted the body, so a refused body leaves the mode unchanged.
    if (mode) {
      control.SetMode(*mode);
      // The settings keep the choice for the next runs; a running one takes it at its next output.
      if (Setting) Setting->CoolingMode = std::string(CoolingModeName(*mode));
      ReportMessage(kKindMessage, 620,
                    "Cooling control: mode " + std::string(CoolingModeName(*mode)) + " chosen");
    }
    // Unlike the GET answer, this one has no run state, mode list or parameters.
    json answer = ControlStatusJson(*control.Status());
    answer["requested"] = CoolingModeName(control.Mode());
    SendJson(res, answer);
  });
}

}  // namespace tavora
