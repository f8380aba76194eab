/*
 * Serves the transient input's JSON routes. POST checks the body's form and each value against its
 * column outside any lock. It then takes run_mutex, confirms that a run is going in a mode that
 * takes outside changes, and applies the values under the model lock. Names refused by the check
 * or by the model are answered as refused, and the rest as accepted. GET combines the player's
 * progress with the mode, whether a run is going, and the known names.
 */
#include "transient/transient_api.h"

#include <httplib.h>

#include <charconv>

#include "app/dm_global.h"
#include "app/init_data.h"
#include "app/setting.h"
#include "transient/transient_codes.h"
#include "transient/transient_columns.h"
#include "transient/transient_player.h"
#include "ui/api_routes.h"
#include "ui/compact_answer.h"
#include "ui/ui_api.h"

namespace tavora {

using nlohmann::json;

namespace {

// This is the message code sent with the 400 answer.
constexpr int kCodeBadRequest = 809;
// A body with more values than this is answered with 400.
constexpr std::size_t kMaxValues = 200;

// A JSON value as a transient value: a number, or a text (a text holding a number is that
// number, as a file's cell would be).
std::optional<TTransientValue> ValueOf(const json& value) {
  // 1.5 and "1.5" both give 1.5, while "1.5x", " 2" and "" stay texts, because from_chars must
  // consume the whole text. Booleans, null, arrays and objects give nothing.
  if (value.is_number()) return TTransientValue(value.get<double>());
  if (!value.is_string()) return std::nullopt;
  const std::string text = value.get<std::string>();
  double number = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (ec == std::errc() && ptr == text.data() + text.size() && !text.empty())
    return TTransientValue(number);
  return TTransientValue(text);
}

// The values that fit their names, in the names' spelling of the list; the rest refused.
std::vector<std::pair<std::string, TTransientValue>> Checked(const json& values, json& refused) {
  std::vector<std::pair<std::string, TTransientValue>> checked;
  for (const auto& [name, raw] : values.items()) {
    const auto column = TransientColumn(name);
    if (!column) {
      refused.push_back({{"name", name}, {"reason", "unknown name"}});
      continue;
    }
    const auto value = ValueOf(raw);
    if (!value) {
      refused.push_back({{"name", name}, {"reason", "not a number or a text"}});
      continue;
    }
    if (const std::string why = TransientValueProblem(*column, *value); !why.empty()) {
      refused.push_back({{"name", name}, {"reason", why}});
      continue;
    }
    // The value is stored under the column's lower-case name, so "ZONE3.Flow" becomes
    // "zone3.flow". The accepted list and the model's refusals use the same spelling.
    checked.emplace_back(column->Name, *value);
  }
  return checked;
}

// Why the running model does not take outside changes now, or nothing when it does.
std::optional<std::string> NotTaken() {
  if (!DMglobal || !DMglobal->StartYes() || !InitData)
    return "No simulation runs: outside changes are not taken";
  // Without settings, the mode counts as stationary.
  const int mode = Setting ? Setting->CalcultionMode : kModeStationary;
  if (mode == kModeStationary)
    return "Calculation mode \"Stacionary\" keeps the conditions fixed: outside changes are not "
           "taken (choose \"Transient\")";
  if (mode == kModeTransientFile)
    return "Calculation mode \"Transient File\": the transient file drives the model, outside "
           "changes are not taken (choose \"Transient\")";
  return std::nullopt;
}

void Post(const httplib::Request& req, httplib::Response& res, std::mutex& run_mutex) {
  // Parsing with exceptions off turns malformed JSON into a discarded value, which is not an
  // object, so the body fails the check. An empty body parses as {}, which lacks "values", and is
  // also answered with 400.
  const json body = json::parse(req.body.empty() ? std::string("{}") : req.body, nullptr, false);
  const bool fits = body.is_object() && body.contains("values") && body.at("values").is_object() &&
                    body.at("values").size() <= kMaxValues &&
                    (!body.contains("source") || body.at("source").is_string());
  if (!fits)
    return SendError(res, 400, kCodeBadRequest,
                     "Request not understood: {\"values\": {name: value, ...}, \"source\": text}");
  json refused = json::array(), accepted = json::array();
  // Values are checked before run_mutex is taken, so the lock is held only while the model is
  // written.
  const auto checked = Checked(body.at("values"), refused);
  std::lock_guard lock(run_mutex);
  // The 409 answer is sent even when every value was already refused by the check.
  if (const auto why = NotTaken()) return SendError(res, 409, kCodeTransientOutside, *why);
  std::vector<TTransientRefusal> not_taken;
  {
    // Locks are taken in the order run_mutex, then the model lock.
    std::lock_guard model(InitData->ModelLock);
    not_taken = ApplyTransientValues(*InitData, checked);
  }
  for (const auto& [name, value] : checked) {
    // A checked name counts as accepted unless one of the model's refusals carries that name.
    const bool taken = std::none_of(not_taken.begin(), not_taken.end(),
                                    [&](const TTransientRefusal& r) { return r.Name == name; });
    if (taken) accepted.push_back(name);
  }
  for (const auto& r : not_taken) refused.push_back({{"name", r.Name}, {"reason", r.Reason}});
  SendJson(res, {{"accepted", accepted}, {"refused", refused}});
}

}  // namespace

json TransientProgressJson(const TTransientProgress& p) {
  json values = json::object();
  for (const auto& [name, text] : p.Values) values[name] = text;
  return {{"state", TransientStateName(p.State)},
          {"file", p.File},
          {"live", p.Live},
          {"time", p.Time},
          {"duration", p.Duration},
          {"row", p.Row},
          {"rows", p.Rows},
          {"values", values},
          {"problems", p.Problems}};
}

void RegisterTransientApi(TApiRoutes& http, std::mutex& run_mutex) {
  http.Post("/api/transient", [&run_mutex](const httplib::Request& req, httplib::Response& res) {
    Post(req, res, run_mutex);
  });
  http.Get("/api/transient", [&run_mutex](const httplib::Request&, httplib::Response& res) {
    // The progress comes from the player under the player's own lock, before run_mutex is taken.
    json answer = TransientProgressJson(TransientPlayer().Progress());
    std::lock_guard lock(run_mutex);
    answer["mode"] = Setting ? Setting->CalcultionMode : kModeStationary;
    answer["running"] = DMglobal && DMglobal->StartYes();
    answer["names"] = TransientColumnNames();
    SendJson(res, answer);
  });
}

}  // namespace tavora
