#include "ui/app_routes.h"

#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/dm_global.h"
#include "app/init_data.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "cooling/boundary_condition.h"
#include "ui/api_routes.h"
#include "ui/compact_answer.h"
#include "ui/ui_api.h"

namespace tavora {

using nlohmann::json;

namespace {

constexpr int kCodeResultNotWritten = 152;
constexpr int kCodeBoundaryNotWritten = 854;
constexpr int kCodeNoBoundary = 855;
constexpr int kCodeBoundaryWritten = 856;
constexpr int kCodeExit = 857;
constexpr int kCodePageError = 858;
constexpr std::size_t kMaxPageText = 2000;
/// Time for the answer to "Exit" to reach the page before the shut-down begins.
constexpr auto kExitDelay = std::chrono::milliseconds(300);

std::string FolderOf(const std::filesystem::path& file) {
  return std::filesystem::absolute(file).parent_path().string();
}

}  // namespace

bool SaveResult(json& answer, httplib::Response& res) {
  const auto file = DMglobal->SaveXLSfield();
  if (file.empty()) {
    // The run control said why (514: nothing computed yet; 152: the write failed).
    if (LastReportedErrorCode() == 514) {
      SendError(res, 409, 514, "Do not save, simulation do not run");
    } else {
      res.status = 500;
      SendJson(res, {{"error",
                      {{"code", kCodeResultNotWritten},
                       {"text", UiText("Result workbook not written") + ": " + LastReportedText()}}}});
    }
    return false;
  }
  answer["file"] = file.filename().string();
  answer["folder"] = FolderOf(file);
  return true;
}

bool SaveBoundary(json& answer, httplib::Response& res) {
  const TBoundaryCondition* bc = InitData->VoBoundaryCondition.get();
  if (!bc || bc->nz <= 0) {
    SendError(res, 409, kCodeNoBoundary,
              "No boundary conditions yet: they are assembled at the start of a simulation and "
              "by the boundary view");
    return false;
  }
  LastErrorCode = 0;
  DMglobal->WriteBoundaryCondition();
  if (LastErrorCode == kCodeBoundaryNotWritten) {
    res.status = 500;
    SendJson(res, {{"error", {{"code", kCodeBoundaryNotWritten}, {"text", LastReportedText()}}}});
    return false;
  }
  const std::string folder = std::filesystem::absolute(LogDirectory).string();
  ReportMessage(kKindMessage, kCodeBoundaryWritten,
                Translate("Boundary conditions written to") + " " + folder);
  answer["folder"] = folder;
  return true;
}

void RegisterAppRoutes(TApiRoutes& http, std::mutex& run_mutex) {
  // "Exit" ends the program as its window's closing would: the stop signal is what the serving
  // program waits for, and its orderly shut-down stops a run, saves the settings and the log.
  http.Post("/api/exit", [&run_mutex](const httplib::Request&, httplib::Response& res) {
    bool running = false;
    {
      std::lock_guard lock(run_mutex);
      running = DMglobal && DMglobal->StartYes();
    }
    ReportMessage(kKindMessage, kCodeExit, Translate("Exit: the program ends"));
    SendJson(res, {{"ending", true},
                   {"stopped", running},
                   {"settings", Setting ? std::filesystem::absolute(Setting->lXLSConfigName).string()
                                        : std::string()}});
    std::thread([] {
      std::this_thread::sleep_for(kExitDelay);
      kill(getpid(), SIGTERM);
    }).detach();
  });

  // A failure of the page itself (a view that could not draw, a script error): into the list.
  http.Post("/api/client-error", [](const httplib::Request& req, httplib::Response& res) {
    const json body = json::parse(req.body.empty() ? "{}" : req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object() || !body.value("text", json()).is_string())
      return SendError(res, 400, 809, "Request not understood");
    std::string text = body["text"].get<std::string>();
    if (text.size() > kMaxPageText) text.resize(kMaxPageText);
    ReportMessage(kKindError, kCodePageError, Translate("Page error: ") + text);
    SendJson(res, {{"reported", true}});
  });
}

}  // namespace tavora
