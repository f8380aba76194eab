// The JSON API of the user interface. Reads take published snapshots (the field store) or hold
// the model lock briefly (plant objects); writes go through the run control or into the model
// under its lock. Run-control calls are made one at a time, as from one user-interface thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/cpu_load.h"
#include "ui/forecast_api.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace tavora {

class TApiRoutes;

/// A caption or hint as the user interface shows it: every text passes through the dictionary
/// (so that it is listed there); the dictionary's text is shown with the language choice
/// "Czech", the program's own text with "English".
std::string UiText(std::string_view text);

/// The language the captions are shown in (the settings' choice, 0 "English", 1 "Czech").
void ShowLanguage(int language);

/// Sends `{"error": {"code", "text"}}` with the HTTP status and reports it (kind "E" for
/// statuses from 500, else "W"); the text is shown translated.
void SendError(httplib::Response& res, int status, int code, std::string_view text);

/// The text of the refusal when the model objects do not exist (code 420).
inline constexpr const char* kNoModelText = "Exception of init class and read configuration";

/// Refuses a request that needs the model objects while they do not exist (503, E 420).
void SendNoModel(httplib::Response& res);

class TPictureApi;
class TReplayApi;

class TUiApi {
 public:
  TUiApi();
  ~TUiApi();
  void Register(TApiRoutes& http);

 private:
  void Status(httplib::Response& res);
  /// The result views' data and reports (result_views_api.cpp).
  void RegisterResultViews(TApiRoutes& http);
  void Simulation(const httplib::Request& req, httplib::Response& res, std::string_view action);
  /// The configuration editors: load, write, open, close and their buttons (ui_editors.cpp).
  void RegisterEditors(TApiRoutes& http);
  void Editor(const httplib::Request& req, httplib::Response& res, const std::string& name,
              const std::string& action);

  std::mutex run_mutex_;  ///< the run control and model writes, one request at a time
  std::mutex cpu_mutex_;
  TCpuLoad cpu_;
  std::unique_ptr<TPictureApi> pictures_;  ///< the colour pictures and the exports
  std::unique_ptr<TReplayApi> replay_;     ///< a logged heat recomputed beside the live run
  TForecastApi forecast_;                  ///< last: a running forecast ends before the rest goes
};

}  // namespace tavora
