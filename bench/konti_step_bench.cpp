// Speed of the solver's step on the default mesh (32 × 29 × 1000 nodes) with realistic boundary
// maps: node updates per second and real-time factor (simulated seconds per wall-clock second),
// on one and two threads, with the other core busy, and for whole outputs including the
// auxiliary pass.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

#include "reference_step.h"
#include "solver/konti_model.h"

namespace tavora {
namespace {

constexpr int kIek = 32, kJek = 29, kKk = 1000;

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
    const double dz = 26000.0 / (kk - 1);
    for (int z = 0; z < kk; ++z) {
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
      for (int y = 0; y < jek; ++y) {
        b.QTOKY[z * jek + y] = mould ? 1.5e6 - 1e3 * pos : 0.0;
        b.ALFY[z * jek + y] = mould || air || pos > 3000 ? 0.0 : 0.5 * spray;
      }
    }
  }
  int jek = kJek, kk = kKk;  ///< the mesh the maps are made for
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

void SetStrand(TKontiModel& m, BenchHost& host, int threads, int jek = kJek, int kk = kKk) {
  host.jek = jek;
  host.kk = kk;
  m.Host = &host;
  m.iek = kIek;
  m.jek = jek;
  m.kk = kk;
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
  m.Slabdz = 26000.0 / (kk - 1);
  m.Slabnz = kk;
  m.CasterLength = 26000;
  m.Clock = TKontiClock::Offline;
}

void SetDefaultStrand(TKontiModel& m, BenchHost& host, int threads) { SetStrand(m, host, threads); }

/// A thread that keeps one core busy (pinned to the last processor) while it lives.
class BusyCore {
 public:
  BusyCore() {
    thread_ = std::thread([this] {
      cpu_set_t set;
      CPU_ZERO(&set);
      CPU_SET(static_cast<int>(std::thread::hardware_concurrency()) - 1, &set);
      pthread_setaffinity_np(pthread_self(), sizeof(set), &set);
      volatile double x = 1;
      while (!stop_.load(std::memory_order_relaxed)) x = x * 1.0000001 + 1e-9;
    });
  }
  ~BusyCore() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

/// A strand that has been cast for a while (the field has its shell and pool).
bool CastForAWhile(benchmark::State& state, TKontiModel& m, int steps = 3000) {
  if (!m.StartVypoctu()) {
    state.SkipWithError("start failed");
    return false;
  }
  for (int s = 0; s < steps; ++s) m.Step();
  return true;
}

/// Node updates per second of the solver's step. `choose`: the solver picks one or two threads
/// from the steps' timing (as it does in a run); otherwise it keeps `threads`.
void StepBench(benchmark::State& state, int threads, bool choose, bool other_core_busy) {
  BenchHost host;
  TKontiModel m;
  SetDefaultStrand(m, host, threads);
  m.ChooseThreads = choose;
  if (!CastForAWhile(state, m)) return;
  std::unique_ptr<BusyCore> busy;
  if (other_core_busy) busy = std::make_unique<BusyCore>();
  double simulated = 0, threads_used = 0;
  const double cpu0 = ProcessCpuSeconds();
  for (auto _ : state) {
    m.Step();
    simulated += m.LastStep();
    threads_used += m.StepThreads();
  }
  const double cpu = ProcessCpuSeconds() - cpu0;
  busy.reset();
  const double nodes = static_cast<double>(kIek) * kJek * kKk;
  state.counters["nodes/s"] =
      benchmark::Counter(nodes * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["realtime_factor"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
  state.counters["threads"] = threads_used / std::max<double>(1, state.iterations());
  // On a loaded machine the wall clock says little: node updates per second of processor time
  // of the whole process (both step threads) show the work per core.
  if (!other_core_busy && cpu > 0) state.counters["nodes/cpu_s"] = nodes * state.iterations() / cpu;
  state.SetLabel(SweepName(m.Kernel));
}

void BM_Step_OneThread(benchmark::State& s) { StepBench(s, 1, false, false); }
void BM_Step_TwoThreads(benchmark::State& s) { StepBench(s, 2, false, false); }
void BM_Step_OneThread_OtherCoreBusy(benchmark::State& s) { StepBench(s, 1, false, true); }
void BM_Step_TwoThreads_OtherCoreBusy(benchmark::State& s) { StepBench(s, 2, true, true); }
void BM_Step_TwoThreadsFixed_OtherCoreBusy(benchmark::State& s) { StepBench(s, 2, false, true); }
BENCHMARK(BM_Step_OneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Step_TwoThreads)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Step_OneThread_OtherCoreBusy)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_Step_TwoThreads_OtherCoreBusy)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_Step_TwoThreadsFixed_OtherCoreBusy)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

/// The solver's step against the reference implementation, taking turns step by step on the
/// same field (both stay equal bit for bit, so both do the same work); arg: threads, and for
/// the solver the vector unit (TSweepKind, −1 the widest). The ratio is the solver's speed over
/// the reference's.
void BM_VersusReference(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  BenchHost host;
  TKontiModel m;
  SetDefaultStrand(m, host, threads);
  m.ChooseThreads = false;
  if (state.range(1) >= 0) m.Kernel = static_cast<TSweepKind>(state.range(1));
  if (!SweepSupported(m.Kernel)) {
    state.SkipWithError("vector unit not on this processor");
    return;
  }
  if (!CastForAWhile(state, m)) return;
  bench::TReferenceStep ref(m, threads);
  auto same = [&] {
    return std::memcmp(m.TTT.data(), ref.T.data(), m.TTT.size() * sizeof(double)) == 0 &&
           std::memcmp(m.EEE.data(), ref.E.data(), m.EEE.size() * sizeof(double)) == 0;
  };
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    m.Step();
    const auto t1 = std::chrono::steady_clock::now();
    ref.Step();
    const auto t2 = std::chrono::steady_clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    theirs += std::chrono::duration<double>(t2 - t1).count();
  }
  if (!same()) {
    state.SkipWithError("the reference's field differs from the solver's");
    return;
  }
  const double nodes = static_cast<double>(kIek) * kJek * kKk * state.iterations();
  state.counters["solver_nodes/s"] = nodes / ours;
  state.counters["reference_nodes/s"] = nodes / theirs;
  state.counters["speed_ratio"] = theirs / ours;
  state.SetLabel(SweepName(m.Kernel));
}
BENCHMARK(BM_VersusReference)
    ->ArgsProduct({{1, 2}, {-1}})
    ->Args({1, static_cast<int>(TSweepKind::Avx2)})
    ->Args({1, static_cast<int>(TSweepKind::Plain)})
    ->ArgNames({"threads", "kind"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

/// Cost of one simulated second, wall-clock seconds, on the default mesh and meshes twice as fine
/// through the thickness and along the strand (the steps split as the stability limit needs);
/// args: nodes through the thickness, slices.
void BM_SimulatedSecond(benchmark::State& state) {
  BenchHost host;
  TKontiModel m;
  SetStrand(m, host, 2, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (!CastForAWhile(state, m, 400)) return;
  double simulated = 0, wall = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    m.Step();
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    simulated += m.LastStep();
  }
  state.counters["wall_s/simulated_s"] = wall / simulated;
  state.counters["parts"] = m.SubSteps();
  state.counters["nodes"] = static_cast<double>(m.iek) * m.jek * m.kk;
}
BENCHMARK(BM_SimulatedSecond)
    ->Args({kJek, kKk})
    ->Args({2 * kJek - 1, kKk})
    ->Args({kJek, 2 * kKk - 1})
    ->ArgNames({"jek", "kk"})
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
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(wall);
    state.counters["realtime_factor"] = m.ComputeTime / wall;
    state.counters["outputs"] = m.PassesDone();
  }
}
BENCHMARK(BM_Outputs)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavora

BENCHMARK_MAIN();
