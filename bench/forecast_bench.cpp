// Wall time of a 20-minute forecast on the default mesh (32 × 29 × 1000 nodes) of the built-in
// plant: beside a live run that goes on computing (the case the operator meets), and alone.
// Each forecast is one iteration; the counters give the wall time, the real-time factor and the
// time grid used.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/dm_global.h"
#include "app/init_data.h"
#include "app/setting.h"
#include "forecast/forecast.h"
#include "solver/konti_model.h"

namespace tavora {
namespace {

constexpr double kHorizon = 1200;  // s

/// The application in a scratch folder with a live run going on, from molten steel.
class LiveRun {
 public:
  LiveRun() {
    dir_ = std::filesystem::temp_directory_path() /
           ("tavora-forecast-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    Setting = std::make_unique<ToSetting>();
    Setting->WorkingDirectory = dir_.string();
    Setting->GetFileAndDirectory();
    DMglobal = std::make_unique<TDMglobal>();
    DMglobal->Offline = true;
    DMglobal->StartofSimulation();
    while (InitData->VKontiModel && InitData->VKontiModel->PassesDone() < 1)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ~LiveRun() {
    if (DMglobal && DMglobal->StartYes()) DMglobal->StopofSimulation();
    DMglobal.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

 private:
  std::filesystem::path dir_;
};

void Forecast(benchmark::State& state, bool beside_live) {
  LiveRun live;
  const TForecastStart start = TakeLiveStart(*InitData);
  if (!beside_live) DMglobal->StopofSimulation();
  TForecastPlan plan;
  plan.Horizon = kHorizon;
  plan.Speed = 0.9;
  plan.Threads = beside_live ? 1 : 2;
  TForecastResult r;
  for (auto _ : state) r = RunForecast(start, plan);
  if (!r.Ok) state.SkipWithError(r.Error.c_str());
  state.counters["wall_s"] = r.Wall;
  state.counters["realtime_x"] = r.Wall > 0 ? kHorizon / r.Wall : 0;
  state.counters["step_s"] = r.Step;
  state.counters["parts"] = r.Splits;
  state.counters["samples"] = static_cast<double>(r.Samples.size());
  state.counters["limit_s"] = r.StableStep;
  state.counters["ml_end_mm"] = r.Samples.empty() ? 0 : r.Samples.back().MetallurgicalMax;
}

void BM_Forecast20MinBesideLiveRun(benchmark::State& state) { Forecast(state, true); }
void BM_Forecast20MinAlone(benchmark::State& state) { Forecast(state, false); }

BENCHMARK(BM_Forecast20MinBesideLiveRun)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Forecast20MinAlone)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace tavora

BENCHMARK_MAIN();
