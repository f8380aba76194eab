// Cost of the field files on the default mesh (32 × 29 × 1000 nodes): the enthalpy state file
// that the auxiliary thread writes every fifth output, and the result workbook that a save or an
// HTTP request builds.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/workbook.h"
#include "results/field_files.h"
#include "results/temperature_file.h"

namespace {

namespace fs = std::filesystem;
using tavora::TFieldSetup;
using tavora::TTemperatureFile;

constexpr int kNw = 32, kNh = 29, kNz = 1000;

void PrepareStore(TTemperatureFile& f) {
  TFieldSetup s;
  s.nw = kNw, s.nh = kNh, s.nz = kNz;
  s.Width = 1500, s.Height = 205, s.Length = 26000;
  s.dw = 750.0 / 31, s.dh = 205.0 / 14, s.dz = 26000.0 / 999;
  s.CasterLength = 26000, s.MouldLevel = 100;
  f.VytvorPole(s);
  for (int i = 0; i < kNw; ++i)
    for (int j = 0; j < kNh; ++j)
      for (int k = 0; k < kNz; ++k) {
        f.Temperature3D(i, j, k) = 1540 - 0.5 * k + j;
        f.SetEntalpie(i, j, k, 7400.0 * 700 * (1540 - 0.5 * k + j));
      }
  tavora::TFieldInputs in;
  in.CasterLength = 26000, in.Width = 1500, in.Height = 205, in.CastSpeed = 1;
  f.Analyza(in);
  f.NajdiIzoCary(in);
  f.MoveBLOB();
  f.Publish();
}

/// The state file written whole (temporary file, flush to the disk, rename) into the system's
/// temporary folder.
void BM_WriteEnthalpyState(benchmark::State& state) {
  const fs::path file = fs::temp_directory_path() / "tavora_bench_EEET01.BIN";
  const std::vector<double> values(static_cast<std::size_t>(kNw) * kNh * kNz, 3.5e9);
  for (auto _ : state) tavora::WriteEnthalpyState(file, kNw, kNh, kNz, values);
  state.SetBytesProcessed(state.iterations() * (tavora::kStateHeaderBytes + values.size() * 8));
  fs::remove(file);
}
BENCHMARK(BM_WriteEnthalpyState)->Unit(benchmark::kMillisecond);

void BM_ReadEnthalpyState(benchmark::State& state) {
  const fs::path file = fs::temp_directory_path() / "tavora_bench_EEET01.BIN";
  std::vector<double> values(static_cast<std::size_t>(kNw) * kNh * kNz, 3.5e9);
  tavora::WriteEnthalpyState(file, kNw, kNh, kNz, values);
  for (auto _ : state)
    benchmark::DoNotOptimize(tavora::ReadEnthalpyState(file, kNw, kNh, kNz, values));
  fs::remove(file);
}
BENCHMARK(BM_ReadEnthalpyState)->Unit(benchmark::kMillisecond);

/// The result workbook in memory, then as .xlsx bytes (what the HTTP server sends).
void BM_ResultWorkbookBytes(benchmark::State& state) {
  TTemperatureFile store;
  PrepareStore(store);
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out;
    tavora::SaveXLSX(store, 1, &out);
    bytes = out.size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ResultWorkbookBytes)->Unit(benchmark::kMillisecond);

void BM_ResultWorkbookBuildOnly(benchmark::State& state) {
  TTemperatureFile store;
  PrepareStore(store);
  for (auto _ : state) benchmark::DoNotOptimize(tavora::BuildResultWorkbook(store));
}
BENCHMARK(BM_ResultWorkbookBuildOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
