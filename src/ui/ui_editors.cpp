// The routes of the configuration editors:
//   GET  /api/editor/<name>           the controls from the model
//   POST /api/editor/<name>           {"fields"}: write them (all or nothing)
//   POST /api/editor/<name>/open      opening report, then the controls
//   POST /api/editor/<name>/close     {"fields"}: write them, then the closing report
//   POST /api/editor/<name>/<button>  the button's action
// Requests are taken one at a time, as the editors of one user-interface thread; loads and
// writes hold the model lock, so that a running simulation takes the values at its next pass.
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "app/init_data.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "ui/api_routes.h"
#include "ui/compact_answer.h"
#include "ui/ui_api.h"
#include "views/editor.h"

namespace tavora {

using nlohmann::json;

namespace {

constexpr int kCodeException = 999;

// Per-field texts in the program's own words: the page passes them through the dictionary.
json TextsJson(const std::map<std::string, std::string>& texts) {
  json out = json::object();
  for (const auto& [field, text] : texts) out[field] = text;
  return out;
}

// A write refused because fields do not fit: said once, and answered per field.
void SendNotWritten(httplib::Response& res, const TEditorAnswer& answer) {
  const std::string text = "Values not written: a field does not fit";
  ReportMessage(kKindWarning, kCodeEditorRefused,
                Translate(text) + " (" + answer.Errors.begin()->first + ")");
  res.status = 422;
  SendJson(res, {{"error", {{"code", kCodeEditorRefused}, {"text", UiText(text)}}},
                 {"errors", TextsJson(answer.Errors)},
                 {"notes", TextsJson(answer.Notes)}});
}

// Writes the request's fields; the answer carries the reloaded controls, or the refusals. When
// the editor is left (`keep_valid`), the fields that fit are written and only the refused ones
// keep their values: the user who leaves cannot correct the one any more, and losing every other
// edit with it would be a surprise.
void Write(const TEditor& editor, const json& body, httplib::Response& res,
           bool keep_valid = false) {
  json fields = body.value("fields", json::object());
  TEditorAnswer answer;
  json loaded;
  std::map<std::string, std::string> kept;
  {
    std::lock_guard model(InitData->ModelLock);
    answer = editor.Apply(*InitData, fields);
    if (!answer.Written() && keep_valid && fields.is_object()) {
      kept = answer.Errors;
      for (const auto& [field, text] : kept) fields.erase(field);
      answer = editor.Apply(*InitData, fields);
    }
    loaded = editor.Load(*InitData);
  }
  ShowLanguage(Setting->iLang);  // the settings editor's language choice
  if (!answer.Written()) return SendNotWritten(res, answer);
  if (!kept.empty()) {
    std::string names;
    for (const auto& [field, text] : kept) names += (names.empty() ? "" : ", ") + field;
    ReportMessage(kKindWarning, kCodeEditorRefused,
                  Translate("Values written, refused fields kept as they were") + " (" + names +
                      ")");
    loaded["errors"] = TextsJson(kept);
  }
  loaded["notes"] = TextsJson(answer.Notes);
  loaded["written"] = true;
  SendJson(res, loaded);
}

}  // namespace

void TUiApi::Editor(const httplib::Request& req, httplib::Response& res, const std::string& name,
                    const std::string& action) {
  const auto& editors = Editors();
  const auto found = editors.find(name);
  if (found == editors.end()) return SendError(res, 404, 809, "Request not understood");
  const TEditor& editor = *found->second;
  json body = json::object();
  if (req.method == "POST" && !req.body.empty()) {
    body = json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object())
      return SendError(res, 400, 809, "Request not understood");
  }
  std::lock_guard lock(run_mutex_);
  if (!InitData || !Setting) return SendNoModel(res);
  try {
    if (req.method == "GET" || action == "open") {
      if (action == "open") editor.ReportOpen();
      std::lock_guard model(InitData->ModelLock);
      return SendJson(res, editor.Load(*InitData));
    }
    if (action.empty()) return Write(editor, body, res);
    if (action == "close") {
      // Leaving the editor writes its fields; the closing is reported even when they are
      // refused, since the editor is gone either way.
      struct Closing {
        const TEditor& e;
        ~Closing() { e.ReportClose(); }
      } closing{editor};
      if (!body.contains("fields")) return SendJson(res, {{"written", false}});
      return Write(editor, body, res, true);
    }
    SendJson(res, editor.Action(*InitData, action, body));
    ShowLanguage(Setting->iLang);
  } catch (const TEditorRefusal& refusal) {
    if (!refusal.Fields.Written()) return SendNotWritten(res, refusal.Fields);
    SendError(res, refusal.Status, refusal.Code, refusal.what());
  } catch (const json::exception&) {
    // A button's request of the wrong shape (a text where its action takes a number).
    SendError(res, 400, 809, "Request not understood");
  } catch (const std::exception& e) {
    // The application's exception event: reported, and the program goes on.
    ReportMessage(kKindError, kCodeException, Translate("Exception of Aplication: ") + e.what());
    res.status = 500;
    SendJson(res, {{"error", {{"code", kCodeException}, {"text", e.what()}}}});
  }
}

void TUiApi::RegisterEditors(TApiRoutes& http) {
  http.Get(R"(/api/editor/([a-z-]+))", [this](const httplib::Request& req, httplib::Response& res) {
    Editor(req, res, req.matches[1].str(), "");
  });
  http.Post(R"(/api/editor/([a-z-]+))",
            [this](const httplib::Request& req, httplib::Response& res) {
              Editor(req, res, req.matches[1].str(), "");
            });
  http.Post(R"(/api/editor/([a-z-]+)/([a-z-]+))",
            [this](const httplib::Request& req, httplib::Response& res) {
              Editor(req, res, req.matches[1].str(), req.matches[2].str());
            });
}

}  // namespace tavora
