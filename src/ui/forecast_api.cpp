/*
 * Serves the Forecast view's routes: a start request becomes a TForecastPlan, a snapshot of the
 * live run is taken under `run_mutex`, and `job_` runs the forecast from that snapshot. GET then
 * polls the job's state beside the live values. The helpers above Register turn plans, results,
 * advice and live values into JSON, with every measured quantity passed through Number so a NaN or
 * infinity arrives as null. A start is refused in a fixed order: a plan that does not parse or
 * check (400), a job still running, no live simulation, and a snapshot that cannot be taken (each
 * 409).
 */
#include "ui/forecast_api.h"

#include <httplib.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "app/dm_global.h"
#include "app/init_data.h"
#include "control/cooling_control.h"
#include "ui/api_routes.h"
#include "ui/compact_answer.h"
#include "ui/ui_api.h"
#include "views/forecast.h"

namespace tavora {

using nlohmann::json;

namespace {

// Error codes sent in this file's refusals; 860 is used for every 400 of ReadPlan, both parse
// failures and a plan rejected by Check.
constexpr int kCodeBadPlan = 860;      // the plan cannot be computed
// Sent when the live run is absent or TakeLiveStart throws.
constexpr int kCodeNoLiveField = 861;  // no run, or no output yet
// Sent both by the early State().Running check and when job_.Start refuses.
constexpr int kCodeBusy = 862;         // a forecast runs already

// JSON has no NaN or infinity, so such values become null; a pyrometer reading of NaN, for
// example, arrives as null rather than as a number.
json Number(double v) { return std::isfinite(v) ? json(v) : json(nullptr); }

json Numbers(const std::vector<double>& values) {
  json list = json::array();
  for (double v : values) list.push_back(Number(v));
  return list;
}

// Current live measures, each through Number, with pyrometer values in the order the live state
// holds them.
json MeasuresJson(const TFieldMeasures& m) {
  return {{"mlCenter", Number(m.MetallurgicalCenter)},
          {"mlMax", Number(m.MetallurgicalMax)},
          {"poolCenter", Number(m.PoolCenter)},
          {"poolMax", Number(m.PoolMax)},
          {"shellSR", Number(m.ShellSR)},
          {"shellLR", Number(m.ShellLR)},
          {"unbending", Number(m.UnBending)},
          {"endCage", Number(m.EndCage)},
          {"pyrometers", Numbers(m.Pyrometers)}};
}

// The samples as one series per quantity (the view draws them as they come).
json SeriesJson(const std::vector<TForecastSample>& samples, std::size_t pyrometers) {
  // One column per quantity, each getting exactly one entry per sample, so index k of every series
  // belongs to the same sample time t[k].
  std::vector<double> t, v, tc, mlc, mlm, pc, pm, ssr, slr, ub, ec;
  // The number of pyrometer series comes from the result's pyrometer positions, not from any
  // sample, so every series has one value per sample.
  std::vector<std::vector<double>> py(pyrometers);
  for (const auto& s : samples) {
    t.push_back(s.Time), v.push_back(s.Speed), tc.push_back(s.TCast);
    mlc.push_back(s.MetallurgicalCenter), mlm.push_back(s.MetallurgicalMax);
    pc.push_back(s.PoolCenter), pm.push_back(s.PoolMax);
    ssr.push_back(s.ShellSR), slr.push_back(s.ShellLR);
    ub.push_back(s.UnBending), ec.push_back(s.EndCage);
    // A sample with fewer pyrometer values than positions is padded with NaN, which Numbers turns
    // into null; extra values are dropped. With 3 positions and a sample holding 2, the third
    // series gets null at that time.
    for (std::size_t i = 0; i < pyrometers; ++i)
      py[i].push_back(i < s.Pyrometers.size() ? s.Pyrometers[i] : NAN);
  }
  // One array per pyrometer, in position order, matching "pyrometerPositions" in ResultJson.
  json pyro = json::array();
  for (const auto& p : py) pyro.push_back(Numbers(p));
  return {{"time", Numbers(t)},       {"speed", Numbers(v)},     {"tcast", Numbers(tc)},
          {"mlCenter", Numbers(mlc)}, {"mlMax", Numbers(mlm)},   {"poolCenter", Numbers(pc)},
          {"poolMax", Numbers(pm)},   {"shellSR", Numbers(ssr)}, {"shellLR", Numbers(slr)},
          {"unbending", Numbers(ub)}, {"endCage", Numbers(ec)},  {"pyrometers", pyro}};
}

// The finished forecast: crossings and messages as arrays of objects, the sampled series column by
// column, and the scalar fields as the result holds them.
json ResultJson(const TForecastResult& r) {
  json crossings = json::array();
  for (const auto& c : r.Crossings)
    crossings.push_back({{"time", c.Time}, {"quantity", c.Quantity}, {"rising", c.Rising}});
  json messages = json::array();
  for (const auto& m : r.Messages)
    messages.push_back({{"kind", m.kind}, {"code", m.code}, {"text", m.text}});
  return {{"ok", r.Ok},
          {"cancelled", r.Cancelled},
          {"error", r.Error},
          {"machineEnd", r.MachineEnd},
          {"limit", r.Limit},
          {"startSpeed", r.StartSpeed},
          {"startTCast", r.StartTCast},
          {"step", r.Step},
          {"output", r.Output},
          {"splits", r.Splits},
          {"wall", r.Wall},
          {"pyrometerPositions", Numbers(r.Points.Pyrometers)},
          {"series", SeriesJson(r.Samples, r.Points.Pyrometers.size())},
          {"crossings", crossings},
          {"messages", messages}};
}

// The speed advice, field by field as TSpeedAdvice holds it.
json AdviceJson(const TSpeedAdvice& a) {
  return {{"ok", a.Ok},
          {"cancelled", a.Cancelled},
          {"error", a.Error},
          {"found", a.Found},
          {"speed", a.Speed},
          {"lowest", a.Lowest},
          {"highest", a.Highest},
          {"limit", a.Limit},
          {"ml", a.Metallurgical},
          {"forecasts", a.Forecasts},
          {"output", a.Output}};
}

// Live values shown beside the forecast; "speedRange" is the two-element array [lowest, highest]
// and "machineEnd" is computed from the live points.
json LiveJson(const TForecastLive& live) {
  return {{"running", live.Running},
          {"speed", live.Speed},
          {"tcast", live.TCast},
          {"now", MeasuresJson(live.Now)},
          {"machineEnd", live.Points.MachineEnd()},
          {"pyrometerPositions", Numbers(live.Points.Pyrometers)},
          {"speedRange", {live.SpeedLowest, live.SpeedHighest}},
          {"partlyFilled", live.PartlyFilled},
          {"accuracy", live.Accuracy}};
}

// The plan of the request; false (with the error sent) when it does not fit.
bool ReadPlan(const std::string& text, TForecastPlan& plan, bool& advice, httplib::Response& res) {
  // An empty body counts as "{}", so every field keeps its default; the third argument disables
  // exceptions, so bad JSON yields a discarded value instead of throwing.
  const json body = json::parse(text.empty() ? std::string("{}") : text, nullptr, false);
  // Valid JSON that is not an object, such as an array or a bare number, is refused like
  // unparsable text.
  if (body.is_discarded() || !body.is_object()) {
    SendError(res, 400, kCodeBadPlan, "Request not understood");
    return false;
  }
  // at() and get<> throw on a missing key or a wrong type, and an unknown cooling throws
  // invalid_argument; all of these end in the same 400 below.
  try {
    auto optional = [&](const char* key, std::optional<double>& field) {
      // A key that is absent or null leaves the optional as TForecastPlan's default constructor
      // left it; any other value must convert to double or the call throws.
      if (body.contains(key) && !body.at(key).is_null()) field = body.at(key).get<double>();
    };
    // Horizon falls back to the plan's own default, while Ramp falls back to 0.0 whatever the
    // default is.
    plan.Horizon = body.value("horizon", plan.Horizon);
    optional("speed", plan.Speed);
    plan.Ramp = body.value("ramp", 0.0);
    optional("tcast", plan.TCast);
    optional("limit", plan.Limit);
    // Without a word on the cooling, the forecast cools as the live run does: with its mode's
    // loops closed when it has one.
    const TCoolingMode live = InitData && InitData->VoCoolingControl
                                  ? InitData->VoCoolingControl->Mode()
                                  : TCoolingMode::Plant;
    // With no InitData or no cooling control the live mode counts as Plant, so the default cooling
    // is then "hold".
    const std::string cooling = body.value(
        "cooling", std::string(live == TCoolingMode::Plant ? "hold" : "control"));
    // Any other text, for example "auto", is refused through the catch below.
    if (cooling != "hold" && cooling != "curve" && cooling != "control")
      throw std::invalid_argument("cooling");
    plan.Cooling = cooling == "curve"     ? TForecastCooling::Curve
                   : cooling == "control" ? TForecastCooling::Control
                                          : TForecastCooling::Hold;
    // The plan always carries the live cooling mode, whichever cooling was chosen.
    plan.Mode = live;
    // A missing "zones" means none; each entry needs an integer "loop" and a numeric "flow",
    // otherwise at() or get<> throws. Entries are appended in order with no check for repeated
    // loops here.
    for (const auto& z : body.value("zones", json::array()))
      plan.ZoneFlows.emplace_back(z.at("loop").get<int>(), z.at("flow").get<double>());
    // Advice is requested only when "advice" is given as true.
    advice = body.value("advice", false);
  } catch (const std::exception&) {
    // Same refusal text as for unparsable JSON, so the client cannot tell which field failed.
    SendError(res, 400, kCodeBadPlan, "Request not understood");
    return false;
  }
  // Check returns an empty string when the plan fits, otherwise the reason, which becomes part of
  // the refusal text.
  if (const std::string wrong = plan.Check(); !wrong.empty()) {
    SendError(res, 400, kCodeBadPlan, "Forecast not started: " + wrong);
    return false;
  }
  return true;
}

}  // namespace

// The handlers capture `this` and `run_mutex` by reference, so both must outlive the server's
// routes.
void TForecastApi::Register(TApiRoutes& http, std::mutex& run_mutex) {
  http.Post("/api/forecast/start",
            [this, &run_mutex](const httplib::Request& req, httplib::Response& res) {
              TForecastPlan plan;
              bool advice = false;
              // The plan is read first, so a malformed request is refused without touching the job
              // or the lock; ReadPlan has already sent the error when it returns false.
              if (!ReadPlan(req.body, plan, advice, res)) return;
              // A cheap early refusal that avoids taking a snapshot; it is not final, because
              // another start can slip in before job_.Start, which decides.
              if (job_.State().Running)
                return SendError(res, 409, kCodeBusy, "Forecast not started: one is still running");
              TForecastStart start;
              double lowest = 0, highest = 0;
              {
                std::lock_guard lock(run_mutex);  // a start or stop would replace the solver
                // No model objects, or no simulation started, both give code 861.
                if (!InitData || !DMglobal || !DMglobal->StartYes())
                  return SendError(res, 409, kCodeNoLiveField,
                                   "Forecast not started: no simulation runs (start one first)");
                try {
                  // The snapshot and the speed range below are read under the same lock, so both
                  // come from the same solver.
                  start = TakeLiveStart(*InitData);
                } catch (const std::exception& e) {
                  return SendError(res, 409, kCodeNoLiveField,
                                   std::string("Forecast not started: ") + e.what());
                }
                // Fills `lowest` and `highest` by reference; they stay 0 only if the call leaves
                // them untouched.
                PlantSpeedRange(*InitData, lowest, highest);
              }
              // Called after the lock is released, so `run_mutex` is not held while the job
              // starts; a false return means a concurrent start won.
              if (!job_.Start(std::move(start), plan, advice, lowest, highest))
                return SendError(res, 409, kCodeBusy, "Forecast not started: one is still running");
              // The id is read from State after a successful Start, so it identifies the job just
              // begun.
              SendJson(res, {{"id", job_.State().Id}});
            });

  // No body is read and no refusal is possible: the answer carries the current id whether or not a
  // forecast was running.
  http.Post("/api/forecast/cancel", [this](const httplib::Request&, httplib::Response& res) {
    job_.Cancel();
    SendJson(res, {{"id", job_.State().Id}});
  });

  http.Get("/api/forecast", [this, &run_mutex](const httplib::Request&, httplib::Response& res) {
    // Job state is read without `run_mutex`; only the live values below need it.
    const TForecastJobState s = job_.State();
    TForecastLive live;
    {
      std::lock_guard lock(run_mutex);
      // Without InitData the live values stay default-constructed, and "running" is passed as
      // false unless DMglobal exists and has started.
      if (InitData) live = ForecastLive(*InitData, DMglobal && DMglobal->StartYes());
    }
    json answer = {{"id", s.Id},       {"running", s.Running},         {"progress", s.Progress},
                   {"phase", s.Phase}, {"wantsAdvice", s.WantsAdvice}, {"live", LiveJson(live)}};
    // "result" and "advice" appear only when the job state holds them; a client must treat the
    // keys as optional.
    if (s.Result) answer["result"] = ResultJson(*s.Result);
    if (s.Advice) answer["advice"] = AdviceJson(*s.Advice);
    // Sent uncompressed through SendJson, including the forecast series.
    SendJson(res, answer);
  });
}

}  // namespace tavora
