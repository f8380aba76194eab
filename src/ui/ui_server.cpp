#include "ui/ui_server.h"

#include <httplib.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "app/init_data.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "platform/number_format.h"
#include "platform/paths.h"
#include "ui/api_routes.h"
#include "ui/openapi_document.h"
#include "ui/ui_api.h"
#include "ui/ui_connections.h"
#include "ui/ui_guard.h"
#include "views/about.h"

namespace tavora {

namespace fs = std::filesystem;

namespace {

constexpr int kCodeListening = 800;
constexpr int kCodeBeyondLoopback = 801;
constexpr int kCodeCannotListen = 802;
constexpr int kCodeNoFrontEnd = 803;
constexpr int kCodeForeignHost = 804;
constexpr int kCodeToken = 805;
constexpr int kCodeForeignOrigin = 806;
constexpr int kCodeBodyTooLarge = 807;
constexpr int kCodeStopped = 810;
constexpr int kCodeHelpInstalled = 811;
constexpr int kCodeChunked = 921;
constexpr int kCodeRequestFailed = 922;

const char* MimeType(const fs::path& file) {
  static const std::map<std::string, const char*> types = {{".html", "text/html; charset=utf-8"},
                                                           {".js", "text/javascript"},
                                                           {".css", "text/css"},
                                                           {".svg", "image/svg+xml"},
                                                           {".png", "image/png"},
                                                           {".jpg", "image/jpeg"},
                                                           {".ico", "image/x-icon"},
                                                           {".json", "application/json"},
                                                           {".txt", "text/plain; charset=utf-8"}};
  const auto t = types.find(file.extension().string());
  return t == types.end() ? "application/octet-stream" : t->second;
}

bool ChangesState(const std::string& method) {
  return method != "GET" && method != "HEAD" && method != "OPTIONS";
}

// The shipped user's manual: "manual" next to the program or in the source tree above it.
fs::path ShippedManual() {
  const fs::path program = fs::path(ProgramFile()).parent_path();
  for (const fs::path& candidate : {program / "manual", program.parent_path() / "manual"})
    if (fs::exists(candidate / "index.html")) return candidate;
  return {};
}

bool IsManualPage(const fs::path& name) {
  static const std::set<std::string> kinds = {".html", ".css", ".svg", ".png", ".jpg"};
  return kinds.count(name.extension().string()) > 0;
}

bool HasFile(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  const auto file = folder.empty() ? std::nullopt : FileInFolder(folder, name);
  return file && fs::is_regular_file(*file, ec);
}

// The help route serves the manual and nothing else: the files the shipped manual has, as the
// help folder holds them (a copy the plant may have edited) or else as shipped. Without a shipped
// manual, the help folder's pages.
fs::path HelpFolderOf(const std::string& name) {
  const fs::path help = Setting ? fs::path(Setting->DirHelp) : fs::path("help");
  const fs::path manual = ShippedManual();
  if (manual.empty()) return IsManualPage(name) ? help : fs::path();
  if (!HasFile(manual, name)) return {};
  return HasFile(help, name) ? help : manual;
}

}  // namespace

fs::path FindWebRoot(const fs::path& configured) {
  if (!configured.empty()) return configured;
  const fs::path program = fs::path(ProgramFile()).parent_path();
  for (const fs::path& candidate : {program / "web", program.parent_path() / "web" / "dist"})
    if (fs::exists(candidate / "index.html")) return candidate;
  return program / "web";
}

void InstallHelp(const fs::path& help_folder) {
  std::error_code ec;
  if (help_folder.empty() || fs::exists(help_folder / "index.html", ec)) return;
  const fs::path manual = ShippedManual();
  if (manual.empty()) return;
  fs::create_directories(help_folder, ec);
  fs::copy(manual, help_folder, fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
  if (!ec)
    ReportMessage(kKindMessage, kCodeHelpInstalled, "Help installed into " + help_folder.string());
}

TUiServer::TUiServer(TUiOptions options) : options_(std::move(options)) {}

TUiServer::~TUiServer() { Stop(); }

const std::string& TUiServer::Token() const { return guard_->Token(); }

const std::vector<TApiRoute>& TUiServer::ApiRoutes() const {
  static const std::vector<TApiRoute> none;
  return routes_ ? routes_->Routes() : none;
}

int TUiServer::ApiRoutesBypassed() const { return routes_ ? routes_->Bypassed() : 0; }

std::string TUiServer::Address() const {
  const bool v6 = options_.Host.find(':') != std::string::npos;
  const std::string host = v6 ? "[" + options_.Host + "]" : options_.Host;
  return "http://" + (options_.Host == "0.0.0.0" ? std::string("127.0.0.1") : host) + ":" +
         std::to_string(port_) + "/";
}

bool TUiServer::Start() {
  http_ = std::make_unique<TUiHttpServer>(options_.Connections);
  guard_ = std::make_unique<TUiGuard>(options_.Host, options_.Port);
  api_ = std::make_unique<TUiApi>();
  // The limit of the reader; each request's own limit is checked before its body is read.
  http_->set_payload_max_length(std::max(options_.MaxBody, options_.MaxPictureBody));
  Routes();
  port_ = http_->Bind(options_.Host, options_.Port);
  if (port_ <= 0) {
    ReportMessage(
        kKindError, kCodeCannotListen,
        Format("User interface cannot listen on %s port %d", options_.Host.c_str(), options_.Port));
    return false;
  }
  guard_->SetPort(port_);
  if (!IsLoopbackHost(options_.Host))
    ReportMessage(kKindWarning, kCodeBeyondLoopback,
                  "User interface listens beyond this computer on " + options_.Host +
                      ": anyone who reaches this address can open it");
  if (!fs::exists(options_.WebRoot / "index.html"))
    ReportMessage(
        kKindError, kCodeNoFrontEnd,
        "Front end not built: " + (options_.WebRoot / "index.html").string() + " missing");
  if (Setting) InstallHelp(Setting->DirHelp);
  if (Setting && !options_.FolderRoot.empty()) Setting->FolderRootForRun = options_.FolderRoot;
  thread_ = std::thread([this] {
    try {
      http_->listen_after_bind();
    } catch (const std::exception& e) {
      ReportMessage(kKindError, kCodeRequestFailed,
                    std::string("User interface stopped on a failure: ") + e.what());
    }
  });
  ReportMessage(kKindMessage, 2,
                Translate("Programm start") + " " + TAVORA_VERSION + "-" + BuildDate());
  ReportMessage(kKindMessage, kCodeListening, "User interface at " + Address());
  return true;
}

void TUiServer::Stop() {
  if (!thread_.joinable()) return;
  http_->stop();
  thread_.join();
  ReportMessage(kKindMessage, kCodeStopped, "User interface stopped");
}

void TUiServer::ServeFile(const fs::path& root, const std::string& name, void* response) const {
  auto& res = *static_cast<httplib::Response*>(response);
  const auto file = root.empty() ? std::nullopt : FileInFolder(root, name);
  std::error_code ec;
  if (!file || !fs::is_regular_file(*file, ec)) {
    res.status = 404;
    res.set_content("Not found", "text/plain");
    return;
  }
  std::ifstream in(*file, std::ios::binary);
  std::ostringstream read;
  read << in.rdbuf();
  auto content = std::make_shared<const std::string>(read.str());
  // Sent as it is, through a provider of known length: the server would otherwise compress
  // every answer on the fly, and the chart library alone then costs seconds of processor time
  // per page load, taken from the solver. The built assets carry a hash in their names.
  if (name.rfind("assets/", 0) == 0) res.set_header("Cache-Control", "max-age=31536000, immutable");
  res.set_content_provider(
      content->size(), MimeType(*file),
      [content](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        return sink.write(content->data() + offset, length);
      });
}

// Only a picture export may send a picture; every other body stays small. A body must state its
// length, so that it is refused before it is read (a chunked body is refused before this).
bool TUiServer::BodyAllowed(const httplib::Request& req) const {
  const std::size_t limit =
      req.path == "/api/export/jpg" ? options_.MaxPictureBody : options_.MaxBody;
  if (!req.has_header("Content-Length")) return true;
  const std::string length = req.get_header_value("Content-Length");
  if (length.empty() || length.size() > 12 ||
      length.find_first_not_of("0123456789") != std::string::npos)
    return false;
  return std::stoull(length) <= limit;
}

void TUiServer::Routes() {
  http_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    const std::string host = req.get_header_value("Host");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("X-Frame-Options", "SAMEORIGIN");
    if (!guard_->HostAllowed(host)) {
      SendError(res, 403, kCodeForeignHost, "Request refused: unknown Host");
      return httplib::Server::HandlerResponse::Handled;
    }
    // A body in chunks would be read whatever length it states; no page of this server sends
    // one.
    if (req.has_header("Transfer-Encoding")) {
      SendError(res, 411, kCodeChunked, "Request refused: a body must state its length");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (ChangesState(req.method)) {
      if (!TUiGuard::OriginAllowed(req.get_header_value("Origin"), host)) {
        SendError(res, 403, kCodeForeignOrigin, "Request refused: foreign Origin");
        return httplib::Server::HandlerResponse::Handled;
      }
      if (!guard_->TokenValid(req.get_header_value("X-Tavora-Token"))) {
        SendError(res, 403, kCodeToken, "Request refused: missing or wrong token");
        return httplib::Server::HandlerResponse::Handled;
      }
      if (!BodyAllowed(req)) {
        SendError(res, 413, kCodeBodyTooLarge, "Request refused: body too large");
        return httplib::Server::HandlerResponse::Handled;
      }
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  http_->set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.status == 413)
      SendError(res, 413, kCodeBodyTooLarge, "Request refused: body too large");
  });
  // A handler's failure is reported and answered; the server and the program go on.
  http_->set_exception_handler(
      [](const httplib::Request& req, httplib::Response& res, std::exception_ptr failure) {
        std::string what = "unknown failure";
        try {
          std::rethrow_exception(failure);
        } catch (const std::exception& e) {
          what = e.what();
        } catch (...) {
        }
        ReportMessage(kKindError, kCodeRequestFailed, "Request failed: " + req.path + ": " + what);
        res = httplib::Response();
        res.status = 500;
        res.set_content(
            "{\"error\":{\"code\":" + std::to_string(kCodeRequestFailed) +
                ",\"text\":\"Request failed\"}}",
            "application/json");
      });

  // The token reaches only pages of this origin: the browser keeps other sites from reading
  // this answer, and the Host check keeps rebound names away.
  // Every route of the API goes through the table, which keeps what is registered for the test
  // that holds it against the OpenAPI document.
  routes_ = std::make_unique<TApiRoutes>(*http_);
  routes_->Get("/api/session", [this](const httplib::Request&, httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    res.set_content("{\"token\":\"" + guard_->Token() + "\"}", "application/json");
  });
  routes_->Get("/api/openapi.json", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(OpenApiDocument(), "application/json");
  });
  api_->Register(*routes_);
  http_->Get("/api/.*", [](const httplib::Request&, httplib::Response& res) {
    SendError(res, 404, 809, "Request not understood");
  });
  http_->Get("/help/(.*)", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string name = req.matches[1].str().empty() ? "index.html" : req.matches[1].str();
    ServeFile(HelpFolderOf(name), name, &res);
  });
  http_->Get("/(.*)", [this](const httplib::Request& req, httplib::Response& res) {
    if (!fs::exists(options_.WebRoot / "index.html")) {
      res.status = 503;
      res.set_content("<!doctype html><title>Tavora</title><p>The front end has not been built: " +
                          (options_.WebRoot / "index.html").string() +
                          " is missing. Build it with <code>sh scripts/build.sh</code>.</p>",
                      "text/html; charset=utf-8");
      return;
    }
    const std::string name = req.matches[1].str().empty() ? "index.html" : req.matches[1].str();
    ServeFile(options_.WebRoot, name, &res);
  });
}

}  // namespace tavora
