// What the solver pays for the steel at each start or change of material: tabulating the four
// selectors for every whole degree 1 ... 1600 °C, from the property table and from the formulas.
#include <benchmark/benchmark.h>

#include "material/builtin_ids.h"
#include "material/steel.h"

namespace {

void TabulateSelectors(benchmark::State& state) {
  tavora::ToSteel steel;
  steel.IDSYes = state.range(0) != 0;
  for (auto _ : state) {
    double sum = 0;
    for (int t = 1; t <= 1600; ++t)
      sum += steel.GetVlCapacity(t) + steel.GetVlConductivity(t) + steel.GetVlHustota(t) +
             steel.GetVlEntalphy(t);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(TabulateSelectors)->Arg(1)->Arg(0)->ArgNames({"table"})->Unit(benchmark::kMillisecond);

void TableLookup(benchmark::State& state) {
  tavora::ToSteel steel;
  double t = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(steel.Get_EntalphyIDS(t));
    t = t >= 1600 ? 1 : t + 0.7;
  }
}
BENCHMARK(TableLookup);

void ReadBuiltinText(benchmark::State& state) {
  tavora::ToSteel steel;
  for (auto _ : state) steel.ReadIDSStringS(tavora::BuiltinIdsText10012());
}
BENCHMARK(ReadBuiltinText)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
