// Speed of the solver's step on the default mesh (32 × 15 × 1000 nodes) with realistic boundary
// maps: node updates per second and real-time factor (simulated seconds per wall-clock second),
// on one and two threads, with the other core busy, and for whole outputs including the
// auxiliary pass.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include <time.h>

#include "solver/konti_model.h"

namespace tavora {
namespace {

constexpr int kIek = 32, kJek = 15, kKk = 1000;

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

/// A carbon steel in round figures and the maps of a slab caster of 26 m: mould (imposed flux)
/// over the first 0.8 m, sprays whose coefficients vary along the strand and across the face
/// down to 20 m, then air.
class BenchHost : public TKontiHost {
 public:
  double Conductivity(double T) override { return T < 1450 ? 45.0 - 0.01 * T : 28.0; }
  double Enthalpy(double T) override {
    const double ts = 1450, tl = 1520, L = 260e3;
    if (T <= ts) return 680.0 * T;
    if (T < tl) return 680.0 * T + L * (T - ts) / (tl - ts);
    return 680.0 * tl + L + 800.0 * (T - tl);
  }
  double Density(double) override { return 7400.0; }
  void CopyBoundaryMaps(TBoundaryMaps& b) override {
    const double dz = 26000.0 / kKk;
    for (int z = 0; z < kKk; ++z) {
      const double pos = z * dz;  // mm below the meniscus
      const bool mould = pos < 800;
      const bool air = pos > 20000;
      b.TOMH[z] = b.TOMD[z] = b.TOMY[z] = mould ? 35.0 : (air ? 30.0 : 25.0);
      const double spray = 900.0 * std::exp(-pos / 8000.0);
      for (int x = 0; x < kIek; ++x) {
        const double across = 1.0 + 0.3 * std::cos(x * 0.7 + z * 0.9);  // nozzle pattern
        b.QTOKXH[z * kIek + x] = b.QTOKXD[z * kIek + x] = mould ? 1.8e6 - 1.2e3 * pos : 0.0;
        b.ALFXH[z * kIek + x] = mould || air ? 0.0 : spray * across;
        b.ALFXD[z * kIek + x] = mould || air ? 0.0 : 0.9 * spray * across;
      }
      for (int y = 0; y < kJek; ++y) {
        b.QTOKY[z * kJek + y] = mould ? 1.5e6 - 1e3 * pos : 0.0;
        b.ALFY[z * kJek + y] = mould || air || pos > 3000 ? 0.0 : 0.5 * spray;
      }
    }
  }
  /// A pass of the weight of the field analysis: for every node line along the strand the
  /// first slice below the solidus, and the extremes.
  void AuxiliaryPass(TKontiModel&, const TKontiSnapshot& out, bool) override {
    double lo = 1e9, hi = -1e9, ml = 0;
    for (int y = 0; y < out.jek; ++y)
      for (int x = 0; x < out.iek; ++x)
        for (int z = 0; z < out.kk; ++z) {
          const double t = out.T(x, y, z);
          lo = std::min(lo, t);
          hi = std::max(hi, t);
          if (t < 1450) {
            ml = std::max(ml, z * 26.0);
            break;
          }
        }
    benchmark::DoNotOptimize(lo + hi + ml);
  }
  void StoreField(const TKontiSnapshot& out) override {
    if (out.Output >= stop_at) StopFlag = true;
  }
  int stop_at = 1 << 30;
};

void SetDefaultStrand(TKontiModel& m, BenchHost& host, int threads) {
  m.Host = &host;
  m.iek = kIek;
  m.jek = kJek;
  m.kk = kKk;
  m.xek = 0.75;
  m.yek = 0.205;
  m.zek = 26.0;
  m.tp = 1545;
  m.vmpm = 1.0;
  m.ckk = 0.5;
  m.tisk = 5;
  m.OperationMode = 3;
  m.Threads = threads;
  m.SlabLength = 26000;
  m.Slabdz = 26000.0 / 999;
  m.Slabnz = kKk;
  m.CasterLength = 26000;
  m.Clock = TKontiClock::Offline;
}

/// Steps a strand that has been cast for a while (the field has its shell and pool).
void StepBench(benchmark::State& state, int threads, bool other_core_busy) {
  BenchHost host;
  TKontiModel m;
  SetDefaultStrand(m, host, threads);
  if (!m.StartVypoctu()) {
    state.SkipWithError("start failed");
    return;
  }
  for (int s = 0; s < 3000; ++s) m.Step();  // 1875 s of casting: the pool is well formed

  std::atomic<bool> stop{false};
  std::thread busy;
  if (other_core_busy) {
    busy = std::thread([&] {
      volatile double x = 1;
      while (!stop.load(std::memory_order_relaxed)) x = x * 1.0000001 + 1e-9;
    });
  }
  double simulated = 0;
  const double cpu0 = ProcessCpuSeconds();
  for (auto _ : state) {
    m.Step();
    simulated += m.LastStep();
  }
  const double cpu = ProcessCpuSeconds() - cpu0;
  stop = true;
  if (busy.joinable()) busy.join();
  const double nodes = static_cast<double>(kIek) * kJek * kKk;
  state.counters["nodes/s"] =
      benchmark::Counter(nodes * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["realtime_factor"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
  // On a loaded machine the wall clock says little: node updates per second of processor time
  // of the whole process (both step threads) show the work per core.
  if (!other_core_busy && cpu > 0) state.counters["nodes/cpu_s"] = nodes * state.iterations() / cpu;
}

void BM_Step_OneThread(benchmark::State& s) { StepBench(s, 1, false); }
void BM_Step_TwoThreads(benchmark::State& s) { StepBench(s, 2, false); }
void BM_Step_TwoThreads_OtherCoreBusy(benchmark::State& s) { StepBench(s, 2, true); }
BENCHMARK(BM_Step_OneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Step_TwoThreads)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Step_TwoThreads_OtherCoreBusy)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

/// Whole outputs: the thread body with its outputs and auxiliary passes, off-line clock.
void BM_Outputs(benchmark::State& state) {
  const int outputs = 40;
  for (auto _ : state) {
    BenchHost host;
    TKontiModel m;
    SetDefaultStrand(m, host, static_cast<int>(state.range(0)));
    host.stop_at = outputs;
    if (!m.StartVypoctu()) {
      state.SkipWithError("start failed");
      return;
    }
    // A run ends by raising the stop flag; the run control lowers it before each start.
    StopFlag = false;
    const auto t0 = std::chrono::steady_clock::now();
    m.Execute();
    m.WaitFor();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(wall);
    state.counters["realtime_factor"] = m.ComputeTime / wall;
    state.counters["outputs"] = m.PassesDone();
  }
}
BENCHMARK(BM_Outputs)->Arg(1)->Arg(2)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavora

BENCHMARK_MAIN();
