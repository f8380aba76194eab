// Cost of the per-assembly work of the spray and roller boundary: rebuilding a nozzle type's map
// at a new operating point, point look-ups, and the heat of every roller of a caster.
#include <benchmark/benchmark.h>

#include "cooling/nozzle.h"
#include "cooling/rollers.h"

namespace {

using tavora::TNozzle;

/// A broad-face type on a 10 mm mesh: 1200 x 400 mm, 121 x 41 points.
void PrepareBroad(TNozzle& n) {
  n.LimitX = 1200;
  n.LimitZ1 = n.LimitZ2 = 200;
  n.InitCalculation(10, 10);
}

void BM_EvalueFlow(benchmark::State& state) {
  TNozzle n;
  PrepareBroad(n);
  double flow = 10;
  for (auto _ : state) {
    n.FlowO = flow;
    flow = flow > 30 ? 10 : flow + 0.5;
    n.EvalueFlow();
    benchmark::DoNotOptimize(n.htc.data());
  }
  state.SetItemsProcessed(state.iterations() * n.NX * n.NZ);
}
BENCHMARK(BM_EvalueFlow);

void BM_InitCalculation(benchmark::State& state) {
  TNozzle n;
  for (auto _ : state) {
    PrepareBroad(n);
    benchmark::DoNotOptimize(n.zv.data());
  }
}
BENCHMARK(BM_InitCalculation);

void BM_GetAlfa(benchmark::State& state) {
  TNozzle n;
  PrepareBroad(n);
  double x = -590;
  for (auto _ : state) {
    benchmark::DoNotOptimize(n.GetAlfa(x, 15, 900));
    x = x > 590 ? -590 : x + 7;
  }
}
BENCHMARK(BM_GetAlfa);

void BM_RollerHeat(benchmark::State& state) {
  tavora::TRollers rollers;
  rollers.InitData(78, 78, 3);
  for (int i = 0; i < 78; ++i) {
    auto* r = rollers.GeTRoller(i, tavora::TSideType::SmallR);
    r->Diameter = 240;
    r->Length = 1800;
    r->HTC = 100;
    r->TempRoller = 150;
    r->T_Amb = 30;
  }
  for (auto _ : state) {
    for (auto side : {tavora::TSideType::SmallR, tavora::TSideType::LargeR,
                      tavora::TSideType::Side}) {
      for (int i = 0; i < rollers.GetNuRow(side); ++i) rollers.GeTRoller(i, side)->EvalueQflow();
    }
  }
  state.SetItemsProcessed(state.iterations() * 159);
}
BENCHMARK(BM_RollerHeat);

}  // namespace

BENCHMARK_MAIN();
