// Cost of one analysis pass of the field store on the default mesh (32 × 29 × 1000 nodes): the
// work the auxiliary thread adds to every output besides the boundary rebuild and the channels.
#include <benchmark/benchmark.h>

#include <cmath>

#include "results/temperature_file.h"

namespace {

using tavora::TFieldInputs;
using tavora::TFieldSetup;
using tavora::TTemperatureFile;

/// The default strand: 1500 × 205 mm, 26 m, a pool ending near 20 m, 17 zones of 4 rows each.
void Prepare(TTemperatureFile& f, TFieldInputs& in) {
  TFieldSetup s;
  s.nw = 32, s.nh = 29, s.nz = 1000;
  s.Width = 1500, s.Height = 205, s.Length = 26000;
  s.dw = 750.0 / 31, s.dh = 205.0 / 14, s.dz = 26000.0 / 999;
  s.CasterLength = 26000, s.MouldLevel = 100, s.MoldHeight = 900;
  s.EndRadius = 16659, s.EndCage = 23659;
  for (int g = 0; g < 14; ++g) s.Segments.push_back({900.0 + g * 1700, 900.0 + g * 1700 + 1650});
  s.NCircle = 17;
  for (int side = 0; side < 3; ++side)
    for (int r = 0; r < 68; ++r)
      s.Rows[side].push_back({1000.0 + r * 300, r / 4 + 1, 4, 1 + r % 3});
  f.VytvorPole(s);
  for (int i = 0; i < s.nw; ++i)
    for (int j = 0; j < s.nh; ++j) {
      const double depth = std::min(j, s.nh - 1 - j) * s.dh + 0.1 * i;
      for (int k = 0; k < s.nz; ++k) {
        const double T = 1540 - 0.02 * k * s.dz + 3 * depth;
        f.Temperature3D(i, j, k) = T;
        f.SetEntalpie(i, j, k, 7400 * 700 * T);
      }
    }
  in.TL = 1515, in.TS = 1465, in.MouldLevel = 100, in.HeatLevel = 100, in.CastSpeed = 1.0;
  in.CasterLength = 26000, in.Width = 1500, in.Height = 205, in.NSegments = 14, in.NCircle = 17;
  in.Pyrometers = {{tavora::TOrderType::otSmall, 12000}};
}

void BM_AnalysisPass(benchmark::State& state) {
  TTemperatureFile f;
  TFieldInputs in;
  Prepare(f, in);
  for (auto _ : state) {
    f.Analyza(in);
    f.NajdiIzoCary(in);
    f.MoveBLOB();
    f.Publish();
    benchmark::DoNotOptimize(f.MetallurgicalLengthMax);
  }
  state.SetItemsProcessed(state.iterations() * 32 * 29 * 1000);
}
BENCHMARK(BM_AnalysisPass)->Unit(benchmark::kMillisecond);

void BM_StoreSolverField(benchmark::State& state) {
  TTemperatureFile f;
  TFieldInputs in;
  Prepare(f, in);
  const std::vector<double> t(32 * 29 * 1000, 1500.0), e(32 * 29 * 1000, 7.7e9);
  for (auto _ : state) benchmark::DoNotOptimize(f.StoreSolverField(t, e));
  state.SetItemsProcessed(state.iterations() * 32 * 29 * 1000);
}
BENCHMARK(BM_StoreSolverField)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
