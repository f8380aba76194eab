#include "ui/replay_api.h"

#include <httplib.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "app/setting.h"
#include "platform/paths.h"
#include "sweep/point_processes.h"
#include "transient/channel_log.h"
#include "transient/transient_codes.h"
#include "ui/api_routes.h"
#include "ui/compact_answer.h"
#include "ui/ui_api.h"
#include "views/editor_files.h"

namespace tavora {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

constexpr int kCodeOutsideFolder = 808;  // as the editors refuse such a name

const char* PhaseName(TReplayPhase phase) {
  switch (phase) {
    case TReplayPhase::Running: return "running";
    case TReplayPhase::Done: return "done";
    case TReplayPhase::Failed: return "failed";
    default: return "idle";
  }
}

json Number(double v) { return std::isfinite(v) ? json(v) : json(nullptr); }

json StateJson(const TReplayJobState& s) {
  json quantities = json::array();
  for (const auto& q : s.Summary)
    quantities.push_back({{"quantity", q.Quantity}, {"log", q.Log}, {"unit", q.Unit},
                          {"rows", q.Rows}, {"largest", Number(q.Largest)}, {"at", q.At},
                          {"mean", Number(q.Mean)}, {"tolerance", Number(q.Tolerance)},
                          {"within", q.Within}});
  return {{"id", s.Id},         {"state", PhaseName(s.Phase)}, {"file", s.Log},
          {"time", s.Time},     {"total", s.Total},            {"folder", s.Folder},
          {"report", s.Report}, {"quantities", quantities},    {"message", s.Message}};
}

// What the replay needs from the request and the settings.
struct TReplayRequest {
  fs::path Log;
  double Total = 0;
  std::string Caster;
};

// The log named by the request: a channel log ("Heat….xlsx") lying directly in the output
// folder. False, with the refusal sent, for anything else.
bool ReadRequest(const httplib::Request& req, std::mutex& run_mutex, TReplayRequest& out,
                 httplib::Response& res) {
  const json body = json::parse(req.body.empty() ? std::string("{}") : req.body, nullptr, false);
  if (!body.is_object() || !body.contains("file") || !body.at("file").is_string()) {
    SendError(res, 400, kCodeReplayRefused, "Request not understood");
    return false;
  }
  const std::string name = body.at("file").get<std::string>();
  std::string folder;
  {
    std::lock_guard lock(run_mutex);  // the settings editor may change the folders
    if (Setting) folder = Setting->DirOutput, out.Caster = Setting->XLSConfigCaster;
  }
  // A plain file name: no folder of its own, nothing that climbs out.
  const auto inside = name.find('/') == std::string::npos && !folder.empty()
                          ? FileInFolder(folder, name)
                          : std::nullopt;
  if (!inside) {
    SendError(res, 422, kCodeOutsideFolder, "File name leaves its folder");
    return false;
  }
  if (!name.starts_with("Heat") || !IsWorkbookName(name)) {
    SendError(res, 422, kCodeReplayRefused, "Not a channel log (Heat….XLSX): " + name);
    return false;
  }
  std::error_code ec;
  if (!fs::is_regular_file(*inside, ec)) {
    SendError(res, 404, kCodeReplayRefused, name + ": the file does not exist");
    return false;
  }
  try {
    const auto times = ReadChannelLog(*inside).Values("CompTime");
    for (double t : times)
      if (std::isfinite(t)) out.Total = std::max(out.Total, t);
  } catch (const std::exception& e) {
    SendError(res, 422, kCodeReplayLog, std::string("No replay: ") + e.what());
    return false;
  }
  out.Log = *inside;
  // A caster workbook that is not there would stop the replay at its start: the settings' plant
  // then stands in, as it does for the live run.
  if (!out.Caster.empty() && !fs::is_regular_file(out.Caster, ec)) out.Caster.clear();
  return true;
}

}  // namespace

TReplayApi::TReplayApi() : job_(OwnProgram()) {}

void TReplayApi::Register(TApiRoutes& http, std::mutex& run_mutex) {
  http.Post("/api/replay", [this, &run_mutex](const httplib::Request& req, httplib::Response& res) {
    if (job_.State().Phase == TReplayPhase::Running)
      return SendError(res, 409, kCodeReplayBusy, "Replay not started: one is still running");
    TReplayRequest request;
    if (!ReadRequest(req, run_mutex, request, res)) return;
    if (!job_.Start(request.Log, std::max(request.Total, 1.0), request.Caster))
      return SendError(res, 409, kCodeReplayBusy, "Replay not started: one is still running");
    SendJson(res, StateJson(job_.State()));
  });
  http.Get("/api/replay", [this](const httplib::Request&, httplib::Response& res) {
    SendJson(res, StateJson(job_.State()));
  });
}

}  // namespace tavora
