// Server time of each result view's data on the default mesh (32 × 29 × 1000 nodes) of the
// built-in plant: the copy of the plant values, the view's series from one published state of
// the field store, the JSON text and its compression, as one request does it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "app/dm_global.h"
#include "app/init_data.h"
#include "app/setting.h"
#include "cooling/boundary_condition.h"
#include "results/temperature_file.h"
#include "results/virtual_values.h"
#include "solver/konti_model.h"
#include "solver/slab.h"
#include "ui/compact_answer.h"
#include "views/boundary_view.h"
#include "views/channel_table.h"
#include "views/result_charts.h"
#include "views/view_plant.h"

namespace {

using namespace tavora;

// The built-in plant started in a scratch folder, its store holding a cooling strand with a
// pool ending near 20 m, analysed and published as after an output.
struct Model {
  Model() {
    folder = std::filesystem::temp_directory_path() / "tavora-views-bench";
    std::filesystem::create_directories(folder);
    Setting = std::make_unique<ToSetting>();
    Setting->WorkingDirectory = folder.string();
    Setting->GetFileAndDirectory();
    DMglobal = std::make_unique<TDMglobal>();
    TTemperatureFile& f = *InitData->VoTemperature;
    f.VytvorPole();
    const TSlab& s = *InitData->VoSlab;
    for (int i = 0; i < s.nw; ++i)
      for (int j = 0; j < s.nh; ++j) {
        const double depth = std::min(j, s.nh - 1 - j) * s.dh + 0.1 * i;
        for (int k = 0; k < s.nz; ++k)
          f.Temperature3D(i, j, k) = 1540 - 0.02 * k * s.dz + 3 * depth;
      }
    f.Analyza();
    f.NajdiIzoCary();
    f.MoveBLOB();
    f.Publish();
    InitData->VoBoundaryCondition->LoadOOstrik();
    InitData->VoBoundaryCondition->Execute();
  }
  ~Model() {
    DMglobal.reset();
    Setting.reset();
    std::filesystem::remove_all(folder);
  }
  std::filesystem::path folder;
};

Model& TheModel() {
  static Model model;
  return model;
}

// What every request does around the view's own computation.
void Answer(const nlohmann::json& body, benchmark::State& state) {
  const std::string text = body.dump();
  const auto packed = GzipFast(text);
  state.counters["json_kB"] = text.size() / 1024.0;
  state.counters["packed_kB"] = packed ? packed->size() / 1024.0 : 0;
}

template <nlohmann::json (*View)(const TFieldSnapshot&, const TViewPlant&)>
void BM_View(benchmark::State& state) {
  TheModel();
  for (auto _ : state) {
    const auto field = InitData->VoTemperature->Snapshot();
    TViewPlant plant;
    {
      std::lock_guard lock(InitData->ModelLock);
      plant = GatherViewPlant(*InitData);
    }
    Answer(View(*field, plant), state);
  }
}

nlohmann::json FieldMaps(const TFieldSnapshot& f, const TViewPlant& p) {
  return TemperatureMaps(f, p, false);
}

BENCHMARK(BM_View<&TemperatureHistory>)->Name("TemperatureHistory")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_View<&FieldMaps>)->Name("TemperatureField")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_View<&ThreeBand>)->Name("ThreeBand")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_View<&NineCurves>)->Name("NineCurves")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_View<&LiquidusSolidus>)->Name("LiquidusSolidus")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_View<&SolidificationInterval>)
    ->Name("SolidificationInterval")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_View<&ZoneHeat>)->Name("ZoneHeat")->Unit(benchmark::kMillisecond);

void BM_Boundary(benchmark::State& state) {
  TheModel();
  const TBoundaryCondition& bc = *InitData->VoBoundaryCondition;
  const TBoundaryMesh mesh{bc.nw, bc.nh, bc.nz, bc.dw, bc.dh, bc.dz};
  for (auto _ : state) {
    const auto field = InitData->VoTemperature->Snapshot();
    TViewPlant plant;
    {
      std::lock_guard lock(InitData->ModelLock);
      plant = GatherViewPlant(*InitData);
    }
    TBoundaryMaps maps;
    bc.CopyTo(maps);
    Answer(BoundaryLine(maps, mesh, *field, plant, {0, true, false, 0}), state);
  }
}
BENCHMARK(BM_Boundary)->Name("Boundary")->Unit(benchmark::kMillisecond);

void BM_Channels(benchmark::State& state) {
  TheModel();
  for (auto _ : state) Answer(ChannelTable(*InitData->VVirtualValues), state);
}
BENCHMARK(BM_Channels)->Name("ChannelTable")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
