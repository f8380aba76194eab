// Text of one boundary map row by row: the fast fixed-point formatter against fmt, which wrote
// the boundary files before, on values like theirs (coefficients, fluxes, temperatures).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/number_format.h"

namespace {

std::vector<double> MapValues() {
  std::mt19937_64 random(4);
  std::uniform_real_distribution<double> value(0.0, 2000.0);
  std::vector<double> values(32 * 1000);
  for (double& v : values) v = value(random);
  return values;
}

void BM_FixedFast(benchmark::State& state) {
  const std::vector<double> values = MapValues();
  std::string out;
  for (auto _ : state) {
    out.clear();
    for (const double v : values) tavora::AppendFixed(out, v, 3, 10);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}
BENCHMARK(BM_FixedFast);

void BM_FixedFmt(benchmark::State& state) {
  const std::vector<double> values = MapValues();
  std::string out;
  for (auto _ : state) {
    out.clear();
    for (const double v : values) fmt::format_to(std::back_inserter(out), "{:10.3f}", v);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}
BENCHMARK(BM_FixedFmt);

}  // namespace

BENCHMARK_MAIN();
