// The result views' part of the JSON API: each view's data from one published state of the field
// store and a copy of the plant values (the model lock is held only for that copy), and the
// views' opening and closing reports.
#include <httplib.h>

#include <climits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/dm_global.h"
#include "app/init_data.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "cooling/boundary_condition.h"
#include "platform/number_format.h"
#include "results/temperature_file.h"
#include "solver/konti_model.h"
#include "ui/api_routes.h"
#include "ui/compact_answer.h"
#include "ui/ui_api.h"
#include "views/boundary_view.h"
#include "views/channel_table.h"
#include "views/result_charts.h"
#include "views/view_plant.h"
#include "views/view_reports.h"

namespace tavora {

using nlohmann::json;

namespace {

constexpr int kCodeBadRequest = 809;

void SendView(const httplib::Request& req, httplib::Response& res, const json& body) {
  SendCompactJson(req, res, body.dump());
}

bool ModelMissing(httplib::Response& res) {
  if (InitData && InitData->VoTemperature && InitData->VoHeat && InitData->VoBoundaryCondition)
    return false;
  SendNoModel(res);
  return true;
}

// The published field and a copy of the plant values.
struct ViewInputs {
  std::shared_ptr<const TFieldSnapshot> field;
  TViewPlant plant;
};

// The plant values: copied when the model lock is free; while the auxiliary pass holds it, the
// copy taken last (from the same model) serves, so that a view never waits for the pass.
TViewPlant PlantCopy() {
  static std::mutex cache_mutex;
  static const TInitData* cached_model = nullptr;
  static TViewPlant cached;
  std::unique_lock model(InitData->ModelLock, std::try_to_lock);
  if (!model.owns_lock()) {
    std::lock_guard cache(cache_mutex);
    if (cached_model == InitData.get()) return cached;
    model.lock();  // no copy of this model yet
  }
  TViewPlant plant = GatherViewPlant(*InitData);
  model.unlock();
  std::lock_guard cache(cache_mutex);
  cached_model = InitData.get();
  cached = plant;
  return plant;
}

ViewInputs TakeInputs() {
  ViewInputs in;
  in.field = InitData->VoTemperature->Snapshot();
  in.plant = PlantCopy();
  return in;
}

using ChartOf = json (*)(const TFieldSnapshot&, const TViewPlant&);

json SurfaceMaps(const TFieldSnapshot& f, const TViewPlant& p) {
  return TemperatureMaps(f, p, true);
}
json FieldMaps(const TFieldSnapshot& f, const TViewPlant& p) {
  return TemperatureMaps(f, p, false);
}

// A whole number query parameter within [low, high]; `fallback` when absent.
std::optional<double> Parameter(const httplib::Request& req, const char* name, double fallback,
                                double low, double high) {
  if (!req.has_param(name)) return fallback;
  const auto v = ParseFloat(req.get_param_value(name));
  if (!v || !(*v >= low && *v <= high)) return std::nullopt;
  return v;
}

}  // namespace

void TUiApi::RegisterResultViews(TApiRoutes& http) {
  SetViewTextSource(&UiText);
  static const std::pair<const char*, ChartOf> charts[] = {
      {"temperature-history", &TemperatureHistory},
      {"temperature-field", &FieldMaps},
      {"surface-temperature", &SurfaceMaps},
      {"three-band", &ThreeBand},
      {"nine-curves", &NineCurves},
      {"liquidus-solidus", &LiquidusSolidus},
      {"interval", &SolidificationInterval},
      {"zone-heat", &ZoneHeat},
  };
  for (const auto& [name, chart] : charts)
    http.Get(std::string("/api/views/") + name,
             [chart](const httplib::Request& req, httplib::Response& res) {
               if (ModelMissing(res)) return;
               const ViewInputs in = TakeInputs();
               SendView(req, res, chart(*in.field, in.plant));
             });

  http.Get("/api/views/boundary", [](const httplib::Request& req, httplib::Response& res) {
    if (ModelMissing(res)) return;
    const auto face = Parameter(req, "face", 0, 0, 2);
    const auto flow = Parameter(req, "flow", 0, 0, 1);
    const auto across = Parameter(req, "across", 0, 0, 1);
    const auto position = Parameter(req, "position", 0, 0, 1e7);
    if (!face || !flow || !across || !position)
      return SendError(res, 400, kCodeBadRequest, "Request not understood");
    const TBoundaryChoice choice{static_cast<int>(*face), *flow > 0, *across > 0, *position};
    const ViewInputs in = TakeInputs();
    TBoundaryMaps maps;
    TBoundaryMesh mesh;
    const TBoundaryCondition& bc = *InitData->VoBoundaryCondition;
    {
      std::lock_guard model(InitData->ModelLock);
      mesh = {bc.nw, bc.nh, bc.nz, bc.dw, bc.dh, bc.dz};
    }
    bc.CopyTo(maps);
    SendView(req, res, BoundaryLine(maps, mesh, *in.field, in.plant, choice));
  });

  http.Get("/api/views/channels", [this](const httplib::Request& req, httplib::Response& res) {
    if (!InitData || !InitData->VVirtualValues) return SendNoModel(res);
    // The channel set is rebuilt by a start: taken one request at a time with the run control.
    std::lock_guard lock(run_mutex_);
    SendView(req, res, ChannelTable(*InitData->VVirtualValues));
  });

  for (const char* action : {"open", "close"})
    http.Post(std::string(R"(/api/views/(\d+)/)") + action,
              [this, action](const httplib::Request& req, httplib::Response& res) {
                // Digits beyond any view's number name no view (and no int).
                const auto number = ParseInteger(req.matches[1].str());
                const int view = number && *number > 0 && *number <= INT_MAX ? int(*number) : 0;
                const TViewReport* report = ViewReport(view);
                if (!report) return SendError(res, 404, kCodeBadRequest, "Request not understood");
                const bool open = std::string_view(action) == "open";
                json answer = {{"view", view}};
                if (open && view == 16 && InitData) {
                  std::lock_guard lock(run_mutex_);
                  const bool running = DMglobal && DMglobal->StartYes();
                  std::lock_guard model(InitData->ModelLock);
                  answer["computed"] = OpenBoundaryView(*InitData, running) && !running;
                }
                ReportMessage(kKindMessage, report->Code,
                              Translate(open ? report->Open : report->Close));
                SendView(req, res, answer);
              });
}

}  // namespace tavora
