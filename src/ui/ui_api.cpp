/*
 * Core of the UI's JSON API: shared error and text helpers, the status and simulation-panel
 * endpoints, and Register. Register binds these routes, then gives the same route table and run
 * mutex to the picture, replay and other API parts. Handlers that touch the model take run_mutex_
 * first, so no start replaces the solver meanwhile. They take the model's ModelLock inside it only
 * for short copies, and build the JSON after both are released. The panel's controls come from the
 * settings and heat through PanelControls, are overlaid by the request body in ReadControls,
 * limited against their previous values, and stored back before the action runs.
 */
#include "ui/ui_api.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "app/dm_global.h"
#include "app/init_data.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "app/ui_language.h"
#include "caster/heat.h"
#include "control/control_api.h"
#include "quality/quality_api.h"
#include "results/temperature_file.h"
#include "sweep/sweep_api.h"
#include "transient/transient_api.h"
#include "ui/api_routes.h"
#include "ui/app_routes.h"
#include "ui/compact_answer.h"
#include "ui/link_api.h"
#include "ui/picture_api.h"
#include "ui/replay_api.h"
#include "ui/ui_guard.h"
#include "views/about.h"
#include "views/main_window.h"
#include "views/overview.h"
#include "views/simulation.h"

namespace tavora {

using nlohmann::json;

namespace {

constexpr int kCodeBadRequest = 809;
constexpr int kCodeOutsideFolder = 808;
constexpr int kCodeRefused = 514;
constexpr int kCodeRunsAlready = 812;
// Upper bound on the number of texts one /api/texts request may list.
constexpr std::size_t kMaxTexts = 1000;

// localtime_r fills a local struct, so concurrent requests do not share a static result. The
// format yields 19 characters, which fit the 32-byte buffer.
std::string LocalTime(std::chrono::system_clock::time_point t) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// The request's JSON body; an object is required.
std::optional<json> Body(const httplib::Request& req, httplib::Response& res) {
  // An empty body counts as "{}", so actions with no fields need no body. With exceptions off, bad
  // JSON yields a discarded value instead of throwing.
  json body = json::parse(req.body.empty() ? std::string("{}") : req.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) {
    SendError(res, 400, kCodeBadRequest, "Request not understood");
    return std::nullopt;
  }
  return body;
}

// The panel's time step is the one the solver takes at its start: shown from the model (its
// caster workbook may set it) and written back there as well as into the settings. The caller
// holds the model lock.
TSimulationControls PanelControls() {
  TSimulationControls c = LoadControls(*Setting, *InitData->VoHeat);
  // The settings' step is overridden by the model's, which the caster workbook may have set.
  c.TimeStep = InitData->TimeStep;
  return c;
}

json ControlsJson(const TSimulationControls& c) {
  std::string file = c.TransientFile;
  // The input-folder prefix is stripped, so with DirInput "in/" a file "in/run.xlsx" is sent as
  // "run.xlsx". ReadControls rebuilds it as DirInput + name.
  if (Setting && !file.empty() && file.rfind(Setting->DirInput, 0) == 0 &&
      !Setting->DirInput.empty())
    file = file.substr(Setting->DirInput.size());
  return {{"timeStep", c.TimeStep},
          {"timeInput", c.TimeInput},
          {"timeOutput", c.TimeOutput},
          {"castingMode", c.CastingMode},
          {"calculationMode", c.CalculationMode},
          {"transientFile", file},
          {"pace", PaceName(c.Pace)},
          {"catchUpTime", c.CatchUpTime}};
}

// The controls of the request over `current`; the transient file must be a name in the input
// folder. False (with the error sent) when the body does not fit.
bool ReadControls(const json& body, TSimulationControls& c, httplib::Response& res) {
  // Kept so that LimitControls can weigh the new values against the current ones.
  const TSimulationControls previous = c;
  try {
    // value() keeps the current field when the key is absent. A key of the wrong type throws
    // json::exception, which is answered 400. On false the caller drops c, so fields already
    // overwritten are never stored.
    c.TimeStep = body.value("timeStep", c.TimeStep);
    c.TimeInput = body.value("timeInput", c.TimeInput);
    c.TimeOutput = body.value("timeOutput", c.TimeOutput);
    c.CastingMode = body.value("castingMode", c.CastingMode);
    c.CalculationMode = body.value("calculationMode", c.CalculationMode);
    c.CatchUpTime = body.value("catchUpTime", c.CatchUpTime);
    if (body.contains("pace")) {
      // get<std::string> throws when "pace" is not a string, which also ends in the 400 answer.
      const auto pace = ParsePace(body.at("pace").get<std::string>());
      if (!pace) {
        SendError(res, 400, kCodeBadRequest, "The pace must be realtime, catchup or fast");
        return false;
      }
      c.Pace = *pace;
    }
    if (body.contains("transientFile")) {
      const std::string name = body.at("transientFile").get<std::string>();
      // An empty name clears the transient file instead of naming one.
      if (name.empty()) {
        c.TransientFile.clear();
      } else {
        // FileInFolder must accept the name as lying within the input folder; otherwise the
        // request is refused with 400.
        const auto file = FileInFolder(Setting->DirInput, name);
        if (!file) {
          SendError(res, 400, kCodeOutsideFolder, "File name leaves its folder");
          return false;
        }
        c.TransientFile = Setting->DirInput + name;
      }
    }
  } catch (const json::exception&) {
    SendError(res, 400, kCodeBadRequest, "Request not understood");
    return false;
  }
  // The limited controls are what the caller stores and sends back.
  c = LimitControls(c, previous);
  return true;
}

json Choices(const std::vector<std::string>& captions) {
  json list = json::array();
  for (const auto& c : captions) list.push_back(UiText(c));
  return list;
}

json PaceChoicesJson() {
  json list = json::array();
  for (const auto& p : PaceChoices())
    list.push_back({{"name", PaceName(p.Pace)}, {"text", UiText(p.Caption)}});
  return list;
}

// The settings' pace and, while a simulation runs, what its loop does now. The caller holds the
// run mutex (no start replaces the solver meanwhile).
json PaceJson() {
  // Defaults sent when no simulation runs: the settings' pace (or "fast" without settings) and an
  // empty state.
  json pace = {{"setting", Setting ? PaceName(Setting->Pace) : "fast"},
               {"state", ""},
               {"ratio", 0},
               {"lag", 0},
               {"behind", false},
               {"simulated", 0}};
  // Any missing piece leaves the defaults in place.
  if (!DMglobal || !DMglobal->StartYes() || !InitData || !InitData->VKontiModel) return pace;
  const TPacer& p = InitData->VKontiModel->Pacer;
  // "simulated" stays 0 until the solver has published a snapshot.
  if (const auto out = InitData->VKontiModel->Snapshot()) pace["simulated"] = out->ComputeTime;
  pace["state"] = PaceStateName(p.State());
  pace["ratio"] = p.Ratio();
  pace["lag"] = p.Lag();
  pace["behind"] = p.Behind();
  return pace;
}

json MenuJson() {
  json menu = json::array();
  for (const auto& category : MainMenu()) {
    json entries = json::array();
    for (const auto& e : category.Entries)
      entries.push_back({{"caption", e.Caption},
                         {"text", UiText(e.Caption)},
                         {"hint", UiText(e.Hint)},
                         {"view", e.View},
                         {"address", ViewAddress(e.Caption)}});
    menu.push_back(
        {{"caption", category.Caption}, {"text", UiText(category.Caption)}, {"entries", entries}});
  }
  return menu;
}

json RowsJson(const std::vector<TOverviewRow>& rows) {
  json out = json::array();
  for (const auto& r : rows) out.push_back({{"caption", UiText(r.Caption)}, {"cells", r.Cells}});
  return out;
}

json MarkJson(const TDrawMark& m) {
  return {{"label", m.Label}, {"s", m.s},          {"x", m.At.x},
          {"y", m.At.y},      {"nx", m.Outward.x}, {"ny", m.Outward.y}};
}

json OverviewJson(const TOverview& o) {
  json x = json::array(), y = json::array();
  for (const auto& p : o.Drawing.CentreLine) x.push_back(p.x), y.push_back(p.y);
  auto marks = [](const std::vector<TDrawMark>& list) {
    json out = json::array();
    for (const auto& m : list) out.push_back(MarkJson(m));
    return out;
  };
  json columns = json::array();
  // Each column keeps what follows its first four characters, after the translated word "Zone".
  for (const auto& c : o.ZoneColumns) columns.push_back(UiText("Zone") + c.substr(4));
  return {{"caster", o.CasterName},
          {"drawing",
           {{"line", {{"x", x}, {"y", y}}},
            {"thickness", o.Drawing.Thickness},
            {"length", o.Drawing.Length},
            {"mould", MarkJson(o.Drawing.MouldExit)},
            {"segments", marks(o.Drawing.Segments)},
            {"pyrometers", marks(o.Drawing.Pyrometers)},
            {"unbending", MarkJson(o.Drawing.Unbending)},
            {"endCage", MarkJson(o.Drawing.EndCage)}}},
          {"steel", RowsJson(o.Steel)},
          {"zoneColumns", columns},
          {"zones", RowsJson(o.Zones)},
          {"crossSection", o.CrossSection},
          {"width", o.Width},
          {"thickness", o.Thickness}};
}

}  // namespace

// Without settings, the text is returned as given.
std::string UiText(std::string_view text) {
  return Setting ? ShownText(*Setting, text) : std::string(text);
}

void ShowLanguage(int language) { SetShownLanguage(language); }

// Status 500 or above is logged as an error, lower ones as warnings, e.g. 503 as an error and 409
// as a warning. The log gets the translated text, the answer the shown one.
void SendError(httplib::Response& res, int status, int code, std::string_view text) {
  ReportMessage(status >= 500 ? kKindError : kKindWarning, code, Translate(text));
  res.status = status;
  SendJson(res, {{"error", {{"code", code}, {"text", UiText(text)}}}});
}

// Every missing-model answer is 503 with code 420.
void SendNoModel(httplib::Response& res) { SendError(res, 503, 420, kNoModelText); }

TUiApi::TUiApi()
    : pictures_(std::make_unique<TPictureApi>(run_mutex_)),
      replay_(std::make_unique<TReplayApi>()) {}
TUiApi::~TUiApi() = default;

void TUiApi::Status(httplib::Response& res) {
  double load = 0;
  {
    // cpu_mutex_ serialises the sampler, so two status polls never sample the counters at once.
    std::lock_guard lock(cpu_mutex_);
    cpu_.SampleCpuCounters();
    load = ProcessorDisplayLoad(cpu_);
  }
  // The message list is read without the run mutex.
  const auto list = MessageList();
  int output = 0;
  // Values sent as they are when there are no settings or no model.
  double time_output = 20, pool = 0;
  json pace;
  {
    std::lock_guard lock(run_mutex_);
    // A run that failed is ended on the next status poll, under the run mutex.
    if (DMglobal) DMglobal->EndFailedRun();
    pace = PaceJson();
    if (InitData && InitData->VoTemperature) {
      const auto field = InitData->VoTemperature->Snapshot();
      output = field->NumberCalculation;
      pool = field->LiquidPoolLengthMax;
    }
    if (Setting) time_output = Setting->TimeOutput;
  }
  // "running" is read again after the lock is released.
  SendJson(res, {{"running", DMglobal && DMglobal->StartYes()},
                 {"counter", InitData ? InitData->GlobalCounterModel.load() : 0},
                 {"cpu",
                  {{"text", ProcessorText(load)}, {"level", static_cast<int>(std::lround(load))}}},
                 {"output", output},
                 {"pool", pool},
                 {"timeOutput", time_output},
                 {"messages", list ? list->Count() : 0},
                 {"hint", list ? list->Hint() : std::string()},
                 {"language", ShownLanguage()},
                 {"pace", pace}});
}

void TUiApi::Simulation(const httplib::Request& req, httplib::Response& res,
                        std::string_view action) {
  // The body is checked before the run mutex is taken, so malformed requests never wait for it.
  const auto body = Body(req, res);
  if (!body) return;
  std::lock_guard lock(run_mutex_);
  // Every action needs all four; otherwise the answer is 503.
  if (!DMglobal || !InitData || !InitData->VoHeat || !Setting) {
    SendNoModel(res);
    return;
  }
  DMglobal->EndFailedRun();
  // A second start would replace the solver under its running threads.
  if (action == "start" && DMglobal->StartYes())
    return SendError(res, 409, kCodeRunsAlready, "Simulation runs already");
  // Only close, change and start store the controls; the other actions leave them untouched.
  const bool stores = action == "close" || action == "change" || action == "start";
  if (stores) {
    std::lock_guard model(InitData->ModelLock);
    TSimulationControls c = PanelControls();
    // On a refusal nothing is stored, the guard releases the model lock, and no pace is applied.
    if (!ReadControls(*body, c, res)) return;
    StoreControls(c, *Setting, *InitData->VoHeat);
    InitData->TimeStep = c.TimeStep;
  }
  // The pace is the one control a running simulation takes over at once.
  if (stores) DMglobal->ApplyPace();
  json answer = json::object();
  if (action == "open") {
    ReportMessage(kKindMessage, 421, Translate("Simulation panel is open"));
  } else if (action == "close") {
    ReportMessage(kKindMessage, 422, Translate("Simulation panel is close"));
  } else if (action == "start") {
    DMglobal->StartofSimulation();
    // A refused start is still a 200 answer; it carries the code and text the start last reported.
    if (!DMglobal->StartYes())
      answer["refused"] = {{"code", LastReportedErrorCode()}, {"text", LastReportedText()}};
  } else if (action == "stop") {
    DMglobal->StopofSimulation();
  } else if (action == "erase") {
    const bool refused = DMglobal->StartYes();
    DMglobal->EraseTmpData();
    if (refused) return SendError(res, 409, kCodeRefused, "Do not erase, simulation runs");
  } else if (action == "save-result") {
    // SaveResult and SaveBoundary send their own error and return false.
    if (!SaveResult(answer, res)) return;
  } else if (action == "save-boundary") {
    if (!SaveBoundary(answer, res)) return;
  }
  {
    // The controls sent back are those stored after limiting, read under the model lock.
    std::lock_guard model(InitData->ModelLock);
    answer["controls"] = ControlsJson(PanelControls());
  }
  answer["running"] = DMglobal->StartYes();
  SendJson(res, answer);
}

void TUiApi::Register(TApiRoutes& http) {
  // The shown language starts from the settings when the routes are registered.
  if (Setting) SetShownLanguage(Setting->iLang);
  pictures_->Register(http);
  http.Get("/api/status", [this](const httplib::Request&, httplib::Response& res) { Status(res); });

  http.Get("/api/ui", [](const httplib::Request&, httplib::Response& res) {
    const std::string version = TAVORA_VERSION;
    const std::string program = Setting ? Setting->ProgramFileName : "tavora";
    SendJson(res, {{"title", "Tavora"},
                   {"caption", program + "  " + version + "  " + BuildDate()},
                   {"menu", MenuJson()},
                   {"castingModes", Choices(CastingModeChoices())},
                   {"calculationModes", Choices(CalculationModeChoices())},
                   {"timeStepLimits", {kTimeStepMin, kTimeStepMax}},
                   {"paces", PaceChoicesJson()},
                   {"language", ShownLanguage()}});
  });

  http.Post("/api/texts", [](const httplib::Request& req, httplib::Response& res) {
    const auto body = Body(req, res);
    if (!body) return;
    // A missing "texts" means an empty list. A non-array, or more than kMaxTexts entries, is
    // refused. Non-strings are skipped, and duplicates collapse into one key.
    const json texts = body->value("texts", json::array());
    if (!texts.is_array() || texts.size() > kMaxTexts)
      return SendError(res, 400, kCodeBadRequest, "Request not understood");
    // The page's texts are listed for translation within bounds: a client must not grow the
    // dictionary, and with it the settings workbook, without end.
    json out = json::object();
    for (const auto& t : texts) {
      if (!t.is_string()) continue;
      const std::string text = t.get<std::string>();
      const std::string translated = Setting ? Setting->TranslateOffered(text) : text;
      out[text] = ShownFor(text, translated);
    }
    SendJson(res, {{"texts", out}});
  });

  http.Post("/api/language", [this](const httplib::Request& req, httplib::Response& res) {
    const auto body = Body(req, res);
    if (!body) return;
    const json language = body->value("language", json());
    // Only 0 and 1 are accepted; anything else, including a non-integer, is answered 400.
    if (!language.is_number_integer() || language.get<int>() < 0 || language.get<int>() > 1)
      return SendError(res, 400, kCodeBadRequest, "Request not understood");
    // The settings are written under the run mutex, like the other settings writers.
    std::lock_guard lock(run_mutex_);
    if (Setting) Setting->iLang = language.get<int>();
    SetShownLanguage(language.get<int>());
    SendJson(res, {{"language", language}});
  });

  http.Get("/api/messages", [](const httplib::Request& req, httplib::Response& res) {
    std::size_t from = 0;
    try {
      // stoul throws on text that is not a number, which is answered 400.
      if (req.has_param("from")) from = std::stoul(req.get_param_value("from"));
    } catch (const std::exception&) {
      return SendError(res, 400, kCodeBadRequest, "Request not understood");
    }
    json rows = json::array();
    if (const auto list = MessageList())
      for (const auto& m : list->EntriesFrom(from))
        rows.push_back(
            {{"time", LocalTime(m.time)}, {"kind", m.kind}, {"code", m.code}, {"text", m.text}});
    SendJson(res, {{"from", from}, {"messages", rows}});
  });

  http.Get("/api/overview", [](const httplib::Request&, httplib::Response& res) {
    if (!InitData) return SendNoModel(res);
    TOverview overview;
    {
      std::lock_guard model(InitData->ModelLock);
      // The overview is built under the model lock; its JSON is built after the lock is released.
      overview = BuildOverview(*InitData);
    }
    SendJson(res, OverviewJson(overview));
  });

  http.Get("/api/about", [](const httplib::Request&, httplib::Response& res) {
    const TAboutInfo a = AboutInfo();
    SendJson(res, {{"program", a.Program},
                   {"version", a.Version},
                   {"buildDate", a.BuildDate},
                   {"processor", a.Processor},
                   {"cores", a.Cores},
                   {"memory", a.Memory},
                   {"operatingSystem", a.OperatingSystem}});
  });

  http.Get("/api/files/input", [](const httplib::Request&, httplib::Response& res) {
    json names = json::array();
    std::error_code ec;
    // With an error_code, a missing folder gives an empty list instead of an exception.
    if (Setting)
      for (const auto& entry : std::filesystem::directory_iterator(Setting->DirInput, ec))
        if (entry.is_regular_file(ec)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    SendJson(res, {{"files", names}});
  });

  http.Get("/api/simulation/chart", [this](const httplib::Request&, httplib::Response& res) {
    std::shared_ptr<const TFieldSnapshot> field;
    double cast_length = 0, level = 0;
    {
      // The model's pieces are checked and copied under run_mutex_, with ModelLock nested inside
      // for the heat's values.
      std::lock_guard lock(run_mutex_);
      if (!InitData || !InitData->VoTemperature || !InitData->VoHeat) return SendNoModel(res);
      field = InitData->VoTemperature->Snapshot();
      std::lock_guard model(InitData->ModelLock);
      cast_length = InitData->VoHeat->CastLength;
      level = InitData->VoHeat->Level;
    }
    // The chart is drawn after the locks are released, from the snapshot the shared pointer keeps
    // alive.
    const TStrandChart chart = StrandChart(*field, cast_length, level);
    SendJson(res, {{"castLength", chart.CastLength},
                   {"output", field->NumberCalculation},
                   {"x", chart.x},
                   {"y", chart.y}});
  });

  // Every part registers on the same route table, and most share run_mutex_.
  RegisterAppRoutes(http, run_mutex_);
  RegisterResultViews(http);
  RegisterQualityApi(http);
  forecast_.Register(http, run_mutex_);
  RegisterSweepApi(http);
  RegisterTransientApi(http, run_mutex_);
  replay_->Register(http, run_mutex_);
  RegisterEditors(http);
  RegisterLinkApi(http, run_mutex_);
  RegisterControlApi(http, run_mutex_);

  // All eight actions share one handler; the captured pointers name string literals, which live
  // for the whole program.
  for (const char* action :
       {"open", "close", "change", "start", "stop", "erase", "save-result", "save-boundary"})
    http.Post(std::string("/api/simulation/") + action,
              [this, action](const httplib::Request& req, httplib::Response& res) {
                Simulation(req, res, action);
              });
}

}  // namespace tavora
