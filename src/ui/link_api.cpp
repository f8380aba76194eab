/*
 * Produces the plant link's view of the model and admits the gateway's reports into the message
 * list. LinkOutputs merges the live measures from ForecastLive with the latest temperature
 * snapshot, nulling every measured quantity while no run goes. RegisterLinkApi's GET handler holds
 * `run_mutex` for the whole read. The POST handler checks the body's shape, then
 * LinkReportAllowed, before ReportMessage.
 */
#include "ui/link_api.h"

#include <httplib.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "app/dm_global.h"
#include "app/init_data.h"
#include "app/report_message.h"
#include "results/temperature_file.h"
#include "ui/api_routes.h"
#include "ui/compact_answer.h"
#include "ui/ui_api.h"
#include "views/forecast.h"
#include "views/view_plant.h"

namespace tavora {

using nlohmann::json;

namespace {

// Code of every refusal in this file, both a malformed body and a disallowed report.
constexpr int kCodeBadRequest = 809;
// Upper bound on a report's text size in bytes, matching the "at most 1000 characters" of the
// header and the API document.
constexpr std::size_t kMaxReportText = 1000;

json Number(double v) { return std::isfinite(v) ? json(v) : json(nullptr); }

}  // namespace

// `running` is handed on to ForecastLive; the output count and simulated time come from the
// temperature snapshot, independently of it.
json LinkOutputs(TInitData& model, bool running) {
  const TForecastLive live = ForecastLive(model, running);
  std::size_t zones = 0;
  {
    // Only the zone count is kept; it is taken under the model's own lock because GatherViewPlant
    // reads the model.
    std::lock_guard lock(model.ModelLock);
    zones = GatherViewPlant(model).Zones.size();
  }
  json out = {{"running", live.Running}, {"speed", live.Speed}, {"tcast", live.TCast},
              {"output", 0},             {"simulated", nullptr}};
  // Without a temperature object or a snapshot, "output" stays 0 and "simulated" stays null.
  const auto field = model.VoTemperature ? model.VoTemperature->Snapshot() : nullptr;
  if (field) {
    out["output"] = field->NumberCalculation;
    out["simulated"] = Number(field->RunTime);
  }
  const TFieldMeasures& m = live.Now;
  const bool measured = live.Running;
  // While no run goes, every measured quantity is null whatever the live state holds;
  // "unbendingPoint" is a position and is always sent.
  auto value = [measured](double v) { return measured ? Number(v) : json(nullptr); };
  out["poolLength"] = value(m.PoolMax);
  out["poolLengthCenter"] = value(m.PoolCenter);
  out["metallurgicalLength"] = value(m.MetallurgicalMax);
  out["metallurgicalLengthCenter"] = value(m.MetallurgicalCenter);
  out["shellSR"] = value(m.ShellSR);
  out["shellLR"] = value(m.ShellLR);
  out["unbendingTemperature"] = value(m.UnBending);
  out["endCageTemperature"] = value(m.EndCage);
  out["unbendingPoint"] = live.Points.EndRadius;
  json pyrometers = json::array();
  // One entry per pyrometer position; a missing reading or no run gives null. With 4 positions and
  // 3 readings, the fourth is null.
  for (std::size_t i = 0; i < live.Points.Pyrometers.size(); ++i)
    pyrometers.push_back(measured && i < m.Pyrometers.size() ? Number(m.Pyrometers[i]) : json());
  out["pyrometers"] = pyrometers;
  json zone_ends = json::array();
  // Bounded by both the plan's zone count and the snapshot's TemperatureEnd size, so a snapshot
  // shorter than the plant list yields fewer entries, and no snapshot yields an empty array.
  for (std::size_t z = 0; z < zones && field && z < field->TemperatureEnd.size(); ++z)
    zone_ends.push_back(value(field->TemperatureEnd[z]));
  out["zoneEndTemperatures"] = zone_ends;
  return out;
}

bool LinkReportAllowed(std::string_view kind, int code, std::string_view text) {
  // Kind must be exactly one of the three message kinds; case and spaces are not relaxed.
  if (kind != kKindMessage && kind != kKindWarning && kind != kKindError) return false;
  if (code < kLinkCodeFirst || code > kLinkCodeLast) return false;
  // The size counts bytes, so a text of multibyte UTF-8 characters reaches the limit with fewer
  // than 1000 characters.
  if (text.empty() || text.size() > kMaxReportText) return false;
  // Every control byte below 0x20, including tab and newline, is refused; the unsigned cast keeps
  // bytes of 0x80 and above, such as UTF-8, allowed.
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20) return false;  // one line in the log
  return true;
}

void RegisterLinkApi(TApiRoutes& http, std::mutex& run_mutex) {
  http.Get("/api/link/outputs", [&run_mutex](const httplib::Request&, httplib::Response& res) {
    // The lock is held while LinkOutputs runs, so no start or stop replaces the model during the
    // read.
    std::lock_guard lock(run_mutex);
    // Without the model or its temperature object, SendNoModel answers instead.
    if (!InitData || !InitData->VoTemperature) return SendNoModel(res);
    SendJson(res, LinkOutputs(*InitData, DMglobal && DMglobal->StartYes()));
  });

  http.Post("/api/link/report", [](const httplib::Request& req, httplib::Response& res) {
    // Parsed without exceptions: malformed text becomes a discarded value, which fails the
    // is_object test below.
    const json body = json::parse(req.body, nullptr, false);
    // value() with a null default makes a missing key fail its type test, just as a key of the
    // wrong type does.
    if (!body.is_object() || !body.value("kind", json()).is_string() ||
        !body.value("code", json()).is_number_integer() ||
        !body.value("text", json()).is_string())
      return SendError(res, 400, kCodeBadRequest, "Request not understood");
    // The types were checked above, so these conversions read values already known to be strings
    // and an integer.
    const std::string kind = body["kind"], text = body["text"];
    const int code = body["code"];
    // Kind, code range, text length and control bytes are checked only here, after the shape test.
    if (!LinkReportAllowed(kind, code, text))
      return SendError(res, 400, kCodeBadRequest, "Request not understood");
    ReportMessage(kind, code, text);
    SendJson(res, {{"reported", true}});
  });
}

}  // namespace tavora
