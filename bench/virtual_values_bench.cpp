// Cost of the value channels per solver output: filling the 871 channels and their histories,
// and logging one row (journal line, flushed), against the closing rewrite of a heat's log.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/init_data.h"
#include "app/setting.h"
#include "results/virtual_values.h"
#include "solver/konti_model.h"

namespace {

namespace fs = std::filesystem;
using namespace tavora;

/// A container with a solver whose outputs go to a fresh folder.
struct Bench {
  fs::path dir;
  TInitData c;

  Bench() {
    dir = fs::temp_directory_path() / ("tavora-vv-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    if (!Setting) Setting = std::make_unique<ToSetting>();
    Setting->DirOutput = dir.string();
    c.CreateObjets();
    c.VKontiModel = std::make_unique<TKontiModel>();
    c.VKontiModel->FOwner = &c;
  }
  ~Bench() {
    c.VVirtualValues->CloseFile();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

void BM_ActualValue(benchmark::State& state) {
  Bench b;
  int k = 0;
  for (auto _ : state) {
    b.c.VKontiModel->CastLengthIC = k;
    k = (k + 1) % 999;
    b.c.VVirtualValues->ActualValue();
  }
}
BENCHMARK(BM_ActualValue);

void BM_WriteRow(benchmark::State& state) {
  Bench b;
  b.c.VVirtualValues->OpenFile();
  b.c.VVirtualValues->ActualValue();
  for (auto _ : state) b.c.VVirtualValues->WriteRow();
  state.counters["rows"] = static_cast<double>(state.iterations());
}
BENCHMARK(BM_WriteRow);

// The whole workbook written from N rows (CloseFile; the background rewrite does the same).
void BM_CloseWithRows(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    state.PauseTiming();
    b.c.VVirtualValues->OpenFile();
    b.c.VVirtualValues->ActualValue();
    for (int r = 0; r < state.range(0); ++r) b.c.VVirtualValues->WriteRow();
    state.ResumeTiming();
    b.c.VVirtualValues->CloseFile();
  }
}
BENCHMARK(BM_CloseWithRows)->Arg(720)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
