#include "solver/konti_model.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <limits>
#include <new>
#include <stdexcept>

#include "app/init_data.h"
#include "app/report_message.h"
#include "platform/number_format.h"
#include "platform/thread_priority.h"
#include "solver/step_kernel.h"
#include "solver/step_sweep.h"

namespace tavora {

namespace {

constexpr double kLongStepFactor = 1.5;  // every second step is 1.5 · ckk
// The stability bound's table rows start this far below the field's coldest node, K, and the
// split is chosen again after this many steps (besides every output).
constexpr double kStabilityMargin = 300.0;
constexpr int kStabilityEvery = 16;
constexpr double kMinPerSec = 60.0;      // m/min → m/s
constexpr double kMillimetres = 1000.0;  // m → mm
constexpr int kCounterLimit = 1000000;   // GlobalCounterModel wraps above this
constexpr int kProgressEvery = 10;       // the progress line at every tenth output
constexpr int kChunksPerStep = 16;       // slice blocks a step is split into

/// One thread's working rows for a slice, allocated with the team.
struct ScratchStore {
  std::vector<double> buf;
  std::vector<int> marked;
  TSweepScratch view;
  void Resize(int n, int m) {
    // Each row starts on a cache line of its own, and the last one ends a vector past the data.
    const std::size_t nm = static_cast<std::size_t>(n) * m;
    const std::size_t row = (nm + n + 1 + 7) / 8 * 8 + 8;
    const std::size_t side = static_cast<std::size_t>(TSweepScratch::SideRow(m));
    buf.assign(row * 5 + side * 5, 0.0);
    marked.assign(nm + 64, 0);
    double* p = buf.data();
    view.Side = p + 5 * row;
    view.Y = p;
    view.X = p + row;
    view.Z = p + 2 * row;
    view.En = p + 3 * row;
    view.Tn = p + 4 * row;
    view.Marked = marked.data();
  }
};

}  // namespace

// ------------------------------------------------------------------------------------------
// The team that shares a step: slice blocks taken in order by the solver thread and, with two
// threads, one helper that sleeps between steps. Each block starts from an inflow plane
// computed from the old field before any block is swept, so the blocks are independent and the
// result is that of one sweep for any split, on one thread or two.
//
// Two threads only pay when both get a core: when another program takes the second core, the
// helper is preempted in the middle of a block and the solver thread sleeps at the next plane.
// So the team times its steps and, with two threads allowed, runs short trials of one and of two
// threads now and then and keeps the faster until the next trial. The same holds inside the
// program: while the auxiliary pass of an output runs, the steps use one thread, so that the pass
// has the other core and is done before the next output instead of holding it up.

class TStepTeam {
 public:
  TStepTeam(const TKontiModel& m, int threads, bool choose, TSweepKind kind)
      : fns_(&SweepFunctions(kind)), choose_(choose) {
    const int kk = m.kk;
    chunk_ = std::max(1, (kk + kChunksPerStep - 1) / kChunksPerStep);
    chunks_ = (kk + chunk_ - 1) / chunk_;
    const std::size_t nm = static_cast<std::size_t>(m.iek) * m.jek;
    // Plane buffers of neighbouring blocks kept apart by a cache line of padding.
    stride_ = (nm + 15) / 8 * 8 + 8;
    planes_.assign(stride_ * chunks_, 0.0);
    below_.assign(stride_ * chunks_, 0.0);
    state_ = std::make_unique<std::atomic<int>[]>(static_cast<std::size_t>(chunks_));
    workers_ = threads >= 2 && chunks_ >= 2 ? 2 : 1;
    active_ = chosen_ = workers_;
    for (int w = 0; w < workers_; ++w) scratch_[w].Resize(m.iek, m.jek);
    // The helper starts from generation 0, whatever it finds when it first runs.
    if (workers_ == 2) helper_ = std::thread([this] { HelperLoop(0); });
  }
  ~TStepTeam() {
    if (helper_.joinable()) {
      quit_.store(true);
      generation_.fetch_add(1);
      generation_.notify_one();
      helper_.join();
    }
  }

  /// Threads the steps use now (1 or 2).
  int Active() const { return active_; }

  /// One sweep; `yield` asks for one thread (a third thread of the program needs a core now).
  void Run(const TSweepArgs& a, bool yield = false) {
    if (workers_ == 2 && choose_) active_ = yield ? 1 : chosen_;
    const bool timed = workers_ == 2 && choose_ && !yield;
    const auto t0 =
        timed ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
    args_ = &a;
    // The meniscus inflow of the first block; the other blocks' inflow planes are computed from
    // the old field inside the parallel part, by whichever of the two neighbouring blocks needs
    // it first (see Work).
    double* p0 = planes_.data();
    const std::size_t nm = static_cast<std::size_t>(a.n) * a.m;
    for (std::size_t i = 0; i < nm; ++i) p0[i] = -a.czend[i] * a.vps * a.EPnula;
    for (int c = 0; c < chunks_; ++c) state_[c].store(kPlaneOpen, std::memory_order_relaxed);
    next_.store(0);
    const bool two = active_ == 2;
    if (two) {
      pending_.store(1);
      generation_.fetch_add(1);
      generation_.notify_one();
    }
    Work(0);
    if (two) {
      unsigned v;
      while ((v = pending_.load()) != 0) pending_.wait(v);
    }
    if (error_) {
      std::exception_ptr e = error_;
      error_ = nullptr;
      std::rethrow_exception(e);
    }
    if (timed) Choose(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }

 private:
  static constexpr int kPlaneOpen = 0, kPlaneBusy = 1, kPlaneReady = 2;
  /// Sweeps per trial of one thread count (the first of each is not counted: it pays for the
  /// switch), and sweeps between trials. A trial is a few milliseconds, so a moment's
  /// disturbance can make one thread look faster; since two threads are about twice as fast
  /// when both have a core, one thread is first held briefly and the hold doubles only while
  /// the trials keep choosing it.
  static constexpr int kTrialSweeps = 6;
  static constexpr int kHoldSweeps = 400;
  static constexpr int kFirstHoldOne = 50;

  /// The trials: kTrialSweeps on two threads, then on one, then the faster for kHoldSweeps.
  void Choose(double seconds) {
    ++count_;
    if (phase_ == Phase::Hold) {
      if (count_ >= (chosen_ == 2 ? kHoldSweeps : hold_one_)) Begin(Phase::TrialTwo, 2);
      return;
    }
    if (count_ > 1) sum_[phase_ == Phase::TrialTwo ? 1 : 0] += seconds;
    if (count_ < kTrialSweeps) return;
    if (phase_ == Phase::TrialTwo) {
      Begin(Phase::TrialOne, 1);
      return;
    }
    // Sums, not medians: under load, most two-thread sweeps may run undisturbed while the rest
    // stall for a whole time slice, and what counts is the time the steps take together. A
    // second thread must save at least a few per cent to be worth its core.
    const int keep = sum_[1] < 0.95 * sum_[0] ? 2 : 1;
    if (keep == 2)
      hold_one_ = 0;
    else
      hold_one_ = hold_one_ == 0 ? kFirstHoldOne : std::min(kHoldSweeps, 2 * hold_one_);
    Begin(Phase::Hold, keep);
  }
  enum class Phase { TrialTwo, TrialOne, Hold };
  void Begin(Phase p, int threads) {
    if (p == Phase::TrialTwo) sum_[0] = sum_[1] = 0.0;
    phase_ = p;
    count_ = 0;
    chosen_ = threads;
  }

  double* Plane(int c) { return planes_.data() + stride_ * static_cast<std::size_t>(c); }
  /// The flux below the last slice of block c (c + 1 < chunks_), as the old field gives it.
  double* Below(int c) { return below_.data() + stride_ * static_cast<std::size_t>(c); }

  /// Makes the inflow plane of block c (c ≥ 1) ready. It reads the last slice of block c − 1
  /// and the first of block c, so both blocks call this before they change those slices: block
  /// c before it starts, block c − 1 before its last slice. The first caller computes it; a
  /// caller that finds it being computed sleeps until it is there.
  void EnsurePlane(int c) {
    std::atomic<int>& st = state_[c];
    int expected = kPlaneOpen;
    if (st.compare_exchange_strong(expected, kPlaneBusy)) {
      const TSweepArgs& a = *args_;
      fns_->Plane(a, c * chunk_ - 1, Below(c - 1));
      std::copy(Below(c - 1), Below(c - 1) + static_cast<std::size_t>(a.n) * a.m, Plane(c));
      st.store(kPlaneReady);
      st.notify_all();
      return;
    }
    int v;
    while ((v = st.load()) != kPlaneReady) st.wait(v);
  }

  void Work(int w) {
    const TSweepArgs& a = *args_;
    const TSweepScratch& s = scratch_[w].view;
    for (;;) {
      const int c = next_.fetch_add(1);
      if (c >= chunks_) break;
      const int z0 = c * chunk_;
      const int z1 = std::min(a.kk, z0 + chunk_);
      if (c > 0) EnsurePlane(c);
      if (c + 1 < chunks_) {
        if (z0 < z1 - 1) fns_->Sweep(a, z0, z1 - 1, Plane(c), nullptr, s);
        EnsurePlane(c + 1);
        fns_->Sweep(a, z1 - 1, z1, Plane(c), Below(c), s);
      } else {
        fns_->Sweep(a, z0, z1, Plane(c), nullptr, s);
      }
    }
  }

  void HelperLoop(unsigned seen) {
    for (;;) {
      generation_.wait(seen);
      seen = generation_.load();
      if (quit_.load()) return;
      try {
        Work(1);
      } catch (...) {
        error_ = std::current_exception();
      }
      pending_.store(0);
      pending_.notify_one();
    }
  }

  const TSweepFunctions* fns_;
  const TSweepArgs* args_ = nullptr;
  int chunk_ = 1, chunks_ = 1, workers_ = 1, active_ = 1;
  int chosen_ = 2;  ///< threads by the last trial (or the trial running)
  bool choose_ = true;
  Phase phase_ = Phase::TrialTwo;
  int count_ = 0;
  double sum_[2] = {0.0, 0.0};  ///< seconds of the counted trial sweeps on one and two threads
  int hold_one_ = 0;  ///< sweeps held on one thread after a trial chose it (0: two were chosen)
  std::size_t stride_ = 0;
  std::vector<double> planes_;
  std::vector<double> below_;
  std::unique_ptr<std::atomic<int>[]> state_;  ///< kPlane… per block
  alignas(64) ScratchStore scratch_[2];
  alignas(64) std::atomic<int> next_{0};
  alignas(64) std::atomic<unsigned> generation_{0};
  alignas(64) std::atomic<unsigned> pending_{0};
  std::atomic<bool> quit_{false};
  std::exception_ptr error_;
  std::thread helper_;
};

// ------------------------------------------------------------------------------------------

void TBoundaryMaps::Resize(int niek, int njek, int nkk) {
  iek = niek;
  jek = njek;
  kk = nkk;
  const std::size_t bx = static_cast<std::size_t>(niek) * nkk;
  const std::size_t by = static_cast<std::size_t>(njek) * nkk;
  for (auto* v : {&ALFXH, &ALFXD, &QTOKXH, &QTOKXD}) v->assign(bx, 0.0);
  for (auto* v : {&ALFY, &QTOKY}) v->assign(by, 0.0);
  for (auto* v : {&TOMH, &TOMD, &TOMY}) v->assign(static_cast<std::size_t>(nkk), 0.0);
}

double TKontiHost::Conductivity(double) { return 30.0; }
double TKontiHost::Enthalpy(double T) { return 700.0 * T; }
double TKontiHost::Density(double) { return 7400.0; }
void TKontiHost::ReadInitialEnthalpy(double fill, int iek, int jek, int kk,
                                     std::vector<double>& E) {
  E.assign(static_cast<std::size_t>(iek) * jek * kk, fill);
}

// ------------------------------------------------------------------------------------------

TKontiModel::TKontiModel() : ActualTime(std::chrono::system_clock::now()), StartTime(ActualTime) {}

TKontiModel::~TKontiModel() {
  Terminate();
  WaitFor();
}

TKontiHost& TKontiModel::host() { return Host ? *Host : default_host_; }

double TKontiModel::GetConductivity(int, double T) const {
  const int s = iVlastnosti;
  const double c = kernel::TableTemperature(T);
  const int i = static_cast<int>(c);
  const double f = c - i;
  return KPOLE0[i * 2 + s] + f * (KPOLE0[(i + 1) * 2 + s] - KPOLE0[i * 2 + s]);
}

double TKontiModel::TemperatureFromEnthalpy(double Guess, double E) const {
  kernel::TTables t{kcol_.data(), dkcol_.data(), ecol_.data(), Tminimal};
  return kernel::TemperatureFromEnthalpy(t, Guess, E);
}

double TKontiModel::RadiationCoefficient(double Tm, double T) {
  return kernel::RadiationCoefficient(Tm, T);
}

double TKontiModel::ConvectionCoefficient(double Tm, double T) {
  return kernel::ConvectionCoefficient(Tm, T);
}

double TKontiModel::EnthalpyAt(double T) const {
  const int s = iVlastnosti;
  const double c = kernel::TableTemperature(T);
  const int i = static_cast<int>(c);
  const double f = c - i;
  return EPOLE0[i * 2 + s] + f * (EPOLE0[(i + 1) * 2 + s] - EPOLE0[i * 2 + s]);
}

void TKontiModel::BuildTables() {
  const int s = iVlastnosti == 1 ? 1 : 0;
  KPOLE0.resize(kernel::kTableRows * 2, 0.0);
  EPOLE0.resize(kernel::kTableRows * 2, 0.0);
  try {
    TKontiHost& h = host();
    const double rho = h.Density(1000.0);
    for (int T = 1; T <= 1600; ++T) {
      const double k = h.Conductivity(static_cast<double>(T));
      const double e = h.Enthalpy(static_cast<double>(T)) * rho;
      if (!std::isfinite(k) || !std::isfinite(e))
        throw std::runtime_error(Format("steel property not finite at %d", T));
      KPOLE0[T * 2 + s] = k;
      EPOLE0[T * 2 + s] = e;
    }
    KPOLE0[1601 * 2 + s] = KPOLE0[1600 * 2 + s];
    KPOLE0[0 * 2 + s] = KPOLE0[1 * 2 + s];
    EPOLE0[1601 * 2 + s] = EPOLE0[1600 * 2 + s];
    EPOLE0[0 * 2 + s] = 0.0;
  } catch (...) {
    ReportMessage(kKindError, 210, "Exception Change of Steel");
  }
}

void TKontiModel::RefreshColumns() {
  const int s = iVlastnosti == 1 ? 1 : 0;
  tables_changed_ = false;
  kcol_.assign(kernel::kTableRows, 0.0);
  dkcol_.assign(kernel::kTableRows, 0.0);
  // One spare row past the end: the vector search loads four rows from i − 1 with i ≤ 1600.
  ecol_.assign(kernel::kTableRows + 1, 0.0);
  for (int i = 0; i < kernel::kTableRows; ++i) {
    kcol_[i] = KPOLE0[i * 2 + s];
    ecol_[i] = EPOLE0[i * 2 + s];
  }
  ecol_[kernel::kTableRows] = ecol_[kernel::kTableRows - 1];
  for (int i = 0; i + 1 < kernel::kTableRows; ++i) dkcol_[i] = kcol_[i + 1] - kcol_[i];
}

bool TKontiModel::StartVypoctu() {
  try {
    ReCalcWrite = std::make_unique<TAuxKmodel>(*this);
    ReCalcWrite->FOwner = FOwner;
  } catch (...) {
    ReportMessage(kKindError, 408, "Exception of start auxmiliary theader");
    LastErrorCode = 408;
  }
  if (iek < 2 || jek < 2 || kk < 1 || !(xek > 0) || !(yek > 0) || !(zek > 0) || !(ckk > 0) ||
      !(tisk > 0)) {
    ReportMessage(kKindError, 409,
                  Format("Solver mesh not usable: %d x %d x %d nodes, %g x %g x %g m, step %g s, "
                         "output %g s",
                         iek, jek, kk, xek, yek, zek, ckk, tisk));
    LastErrorCode = 409;
    return false;
  }
  const std::size_t nodes = static_cast<std::size_t>(iek) * jek * kk;
  TTT.assign(nodes, 0.0);
  EEE.assign(nodes, 0.0);
  KPOLE0.assign(kernel::kTableRows * 2, 0.0);
  EPOLE0.assign(kernel::kTableRows * 2, 0.0);
  BuildTables();
  RefreshColumns();
  vps = vmpm / kMinPerSec;
  EPnula = EnthalpyAt(tp);

  host().ReadInitialEnthalpy(EPnula, iek, jek, kk, EEE);
  if (EEE.size() != nodes) EEE.assign(nodes, EPnula);
  for (std::size_t i = 0; i < nodes; ++i) TTT[i] = TemperatureFromEnthalpy(tp, EEE[i]);
  for (std::size_t i = 0; i < static_cast<std::size_t>(iek) * jek; ++i) TTT[i] = tp;

  host().BuildBoundary();
  CopyBoundaryMaps();
  tp_step_ = tp;
  ckk_step_ = ckk;
  return true;
}

void TKontiModel::ZmenaMaterialu() {
  std::lock_guard<std::mutex> lock(tables_mutex_);
  BuildTables();
  // A running solver takes the new tables at its next output.
  if (running_.load())
    tables_changed_ = true;
  else
    RefreshColumns();
}

void TKontiModel::CopyBoundaryMaps() {
  Maps.Resize(iek, jek, kk);
  host().CopyBoundaryMaps(Maps);
  const std::size_t bx = static_cast<std::size_t>(iek) * kk;
  const std::size_t by = static_cast<std::size_t>(jek) * kk;
  const std::size_t bz = static_cast<std::size_t>(kk);
  const bool fits = Maps.ALFXH.size() == bx && Maps.ALFXD.size() == bx &&
                    Maps.QTOKXH.size() == bx && Maps.QTOKXD.size() == bx &&
                    Maps.ALFY.size() == by && Maps.QTOKY.size() == by && Maps.TOMH.size() == bz &&
                    Maps.TOMD.size() == bz && Maps.TOMY.size() == bz;
  if (!fits) {
    if (!maps_misfit_reported_)
      ReportMessage(kKindError, 410, "Boundary maps do not fit the solver mesh; faces adiabatic");
    maps_misfit_reported_ = true;
    Maps.Resize(iek, jek, kk);
  }
}

void TKontiModel::SetMeshCoefficients() {
  const int n = iek, m = jek;
  dx_ = xek / (iek - 1);
  dy_ = yek / (jek - 1);
  // Slices lie at both ends of the modelled length, like the nodes across the section, so that
  // slice k is k · dz from the meniscus in the solver, the boundary maps and the field store.
  dz_ = kk > 1 ? zek / (kk - 1) : zek;
  DDZU.assign(static_cast<std::size_t>(kk) + 2, 0.0);
  DDZ.assign(static_cast<std::size_t>(kk) + 2, 0.0);
  DDZU[1] = 1;
  for (int z = 2; z <= kk; ++z) DDZU[z] = dz_;
  DDZU[kk + 1] = 1;
  for (int z = 2; z <= kk - 1; ++z) DDZ[z] = dz_;
  DDZ[1] = dz_ / 2;
  DDZ[kk] = dz_ / 2;

  auto dxeff = [&](int x) { return (x == 0 || x == n - 1) ? dx_ / 2 : dx_; };
  auto dyeff = [&](int y) { return (y == 0 || y == m - 1) ? dy_ / 2 : dy_; };
  const std::size_t nm = static_cast<std::size_t>(n) * m;
  const double lengths[2] = {dz_ / 2, dz_};
  for (int k = 0; k < 2; ++k) {
    const double D = lengths[k];
    vx_[k].assign(nm, 0.0);
    vy_[k].assign(nm, 0.0);
    cc_[k].assign(nm, 0.0);
    vytop_[k].assign(static_cast<std::size_t>(n), 0.0);
    for (int x = 0; x < n; ++x) vytop_[k][x] = dxeff(x) * D;
    for (int y = 0; y < m; ++y) {
      for (int x = 0; x < n; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * n + x;
        vx_[k][i] = x < n - 1 ? dyeff(y) * D / dx_ : dyeff(y) * D;
        vy_[k][i] = y < m - 1 ? dxeff(x) * D / dy_ : dxeff(x) * D;
        cc_[k][i] = dxeff(x) * dyeff(y) * D;
      }
    }
  }
  // A cell of no volume takes the volume of the first node instead.
  const double cc111 = cc_[0][0];
  for (auto& v : cc_)
    for (double& c : v)
      if (c == 0.0) c = cc111;
  czin_.assign(nm, 0.0);
  czend_.assign(nm, 0.0);
  // The bit pattern of a double with every bit set: a mask that keeps a flow.
  const double keep = std::bit_cast<double>(~std::uint64_t{0});
  xkeep_.assign(nm, keep);
  for (int y = 0; y < m; ++y) xkeep_[static_cast<std::size_t>(y) * n] = 0.0;
  for (int y = 0; y < m; ++y) {
    for (int x = 0; x < n; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * n + x;
      czin_[i] = dxeff(x) * dyeff(y) / dz_;
      czend_[i] = dxeff(x) * dyeff(y) / 1.0;
    }
  }
}

void TKontiModel::PrepareSteps() {
  SetMeshCoefficients();
  team_ = std::make_unique<TStepTeam>(*this, Threads, ChooseThreads, Kernel);
  tp_step_ = tp;
  ckk_step_ = ckk;
  prepared_ = true;
  substeps_reported_ = 1;
  UpdateSubSteps();
}

namespace {

/// Largest slope, W/(m²·K), of the heat flow density of radiation plus natural convection from a
/// surface at T ≤ Tmax towards surroundings at Tm: the face's own weight in the explicit update
/// falls with it, so it bounds the step like a heat-transfer coefficient does.
double SurfaceLossSlope(double Tm, double Tmax) {
  auto q = [&](double T) {
    return (kernel::RadiationCoefficient(Tm, T) + kernel::ConvectionCoefficient(Tm, T)) * (T - Tm);
  };
  double slope = 0.0;
  for (double T = Tm; T < Tmax; T += 1.0) slope = std::max(slope, q(T + 1.0) - q(T));
  return slope;
}

double MaxOf(const std::vector<double>& v, double floor) {
  double m = floor;
  for (double a : v)
    if (a > m) m = a;
  return m;
}

double MinOf(const std::vector<double>& v, double ceiling) {
  double m = ceiling;
  for (double a : v)
    if (a < m) m = a;
  return m;
}

}  // namespace

// The update of a node is E' = E + dt/C · (Σ couplings · (T_neighbour − T) − A · vps · E + inflow).
// Linearised with dT = dE / c (c the volumetric heat capacity of a table row), a node's own
// enthalpy keeps the weight 1 − dt · r, with the rate
//   r = (Σ conduction couplings · k_max + Σ cooled face areas · W_max) / (C · c_min) + A · vps / C.
// k_max and c_min are taken over the table rows from kStabilityMargin below the field's coldest
// node up to the casting temperature (the steel's conductivity is highest and its heat capacity
// lowest far below any temperature a strand holds; a bound over the whole table would split
// every step of a fine mesh for rows no node comes near). The split is chosen again at every
// output and every kStabilityEvery steps, long before cooling could take a node that far below
// the coldest one. W_max is
// the largest heat-transfer coefficient of the maps plus the slope of radiation and convection;
// an imposed flux does not depend on the node's temperature and adds nothing.
// - Interior slices form a chain along the strand, each fed by the one above: unless every weight
//   stays non-negative (dt · r ≤ 1), an error grows from slice to slice (the upwind transport
//   amplifies by |1 − dt · r| + dt · r per step) and the field leaves [surroundings, casting
//   temperature].
// - The meniscus and end slices hold half cells and start or end the chain: their own error only
//   has to decay, including the chequered pattern across the slice, whose factor is
//   1 − dt · (r + in-plane couplings); it stays above −1 for dt · (r + in-plane) ≤ 2.
double TKontiModel::StableStep() const {
  const int n = iek, m = jek;
  if (n < 1 || m < 1 || kk < 1 || vx_[0].empty() || kcol_.empty()) return 0.0;
  const int top = std::clamp(static_cast<int>(std::ceil(tp_step_)), 2, kernel::kTableRows - 1);
  const double from = std::floor(coldest_ - kStabilityMargin);
  const int bottom = from > 1.0 ? std::min(static_cast<int>(from), top - 1) : 1;
  double kmax = 0.0, cmin = 0.0;
  for (int i = bottom; i < top; ++i) {
    kmax = std::max(kmax, kcol_[i]);
    const double c = ecol_[i + 1] - ecol_[i];
    if (c > 0.0 && (cmin == 0.0 || c < cmin)) cmin = c;
  }
  kmax = std::max({kmax, kcol_[bottom == 1 ? 0 : bottom], kcol_[top]});
  if (!(cmin > 0.0)) return 0.0;
  // The coldest surroundings (at most 0 °C), kept physical so that the scan below stays short.
  const double Tm = std::clamp(
      std::min({MinOf(Maps.TOMH, 0.0), MinOf(Maps.TOMD, 0.0), MinOf(Maps.TOMY, 0.0)}), -273.0, 0.0);
  const double alpha =
      std::max({MaxOf(Maps.ALFXH, 0.0), MaxOf(Maps.ALFXD, 0.0), MaxOf(Maps.ALFY, 0.0)});
  const double wmax = alpha + SurfaceLossSlope(Tm, std::clamp(tp_step_, Tm, 2000.0));

  double limit = std::numeric_limits<double>::infinity();
  for (int kind = 0; kind < 2; ++kind) {
    // kind 0: half cells of the meniscus and end slices, one z-neighbour; kind 1: interior.
    if (kind == 1 && kk < 3) continue;
    const double zlinks = kind == 0 ? 1.0 : 2.0;
    const double length = kind == 0 ? dz_ / 2 : dz_;
    for (int y = 0; y < m; ++y) {
      for (int x = 0; x < n; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * n + x;
        double plane = 0.0, faces = 0.0;
        if (x > 0) plane += vx_[kind][i - 1];
        (x < n - 1 ? plane : faces) += vx_[kind][i];
        if (y > 0)
          plane += vy_[kind][i - n];
        else
          faces += vytop_[kind][x];
        (y < m - 1 ? plane : faces) += vy_[kind][i];
        const double C = cc_[kind][i] * cmin;
        const double in_plane = plane * kmax / C;
        const double r =
            in_plane + (zlinks * czin_[i] * kmax + faces * wmax) / C + std::fabs(vps) / length;
        if (r > 0.0) limit = std::min(limit, kind == 1 ? 1.0 / r : 2.0 / (r + in_plane));
      }
    }
  }
  return std::isfinite(limit) ? limit : 0.0;
}

void TKontiModel::UpdateSubSteps() {
  coldest_ = TTT.empty() ? 0.0 : *std::min_element(TTT.begin(), TTT.end());
  steps_since_bound_ = 0;
  const double limit = StableStep();
  const double longest = kLongStepFactor * ckk_step_;
  int parts = 1;
  if (limit > 0.0 && longest > limit) {
    const double need = std::ceil(longest / limit);
    parts = need < 1e6 ? static_cast<int>(need) : 1000000;
  }
  substeps_ = parts;
  if (parts > substeps_reported_) {
    substeps_reported_ = parts;
    ReportMessage(kKindWarning, 130,
                  Format("Every second step is %.3f s (1.5 x the time step %.3f s), longer than "
                         "the stability limit %.4f s: each step computed in %d parts of at most "
                         "%.4f s",
                         longest, ckk_step_, limit, parts, longest / parts));
  }
}

void TKontiModel::ReportTimes() const {
  const TSolverTimes& t = times_;
  ReportMessage(kKindMessage, 131,
                Format("Solver thread: %.2f s in %ld steps (%s sweep, %.0f %% of the sweeps on two "
                       "threads), %.2f s waiting for the evaluation, %.2f s in outputs",
                       t.Steps, t.StepsDone, SweepName(Kernel),
                       t.Sweeps > 0 ? 100.0 * t.TwoThreadSweeps / t.Sweeps : 0.0, t.WaitEvaluation,
                       t.Outputs));
}

int TKontiModel::StepThreads() const { return team_ ? team_->Active() : 0; }

void TKontiModel::ReleaseBuffers() {
  team_.reset();
  prepared_ = false;
}

void TKontiModel::Step() {
  if (!prepared_) PrepareSteps();
  if (++steps_since_bound_ >= kStabilityEvery) UpdateSubSteps();
  dt_ = dt_ == ckk_step_ ? kLongStepFactor * ckk_step_ : ckk_step_;
  time_to_output_ -= dt_;
  const std::size_t nm = static_cast<std::size_t>(iek) * jek;
  for (std::size_t i = 0; i < nm; ++i) TTT[i] = tp_step_;

  TSweepArgs a;
  a.n = iek;
  a.m = jek;
  a.kk = kk;
  a.T = TTT.data();
  a.E = EEE.data();
  a.K = kcol_.data();
  a.dK = dkcol_.data();
  a.EP = ecol_.data();
  a.Tminimal = Tminimal;
  for (int k = 0; k < 2; ++k) {
    a.vx[k] = vx_[k].data();
    a.vy[k] = vy_[k].data();
    a.vytop[k] = vytop_[k].data();
    a.cc[k] = cc_[k].data();
  }
  a.czin = czin_.data();
  a.czend = czend_.data();
  a.xkeep = xkeep_.data();
  a.ALFXH = Maps.ALFXH.data();
  a.ALFXD = Maps.ALFXD.data();
  a.ALFY = Maps.ALFY.data();
  a.QTOKXH = Maps.QTOKXH.data();
  a.QTOKXD = Maps.QTOKXD.data();
  a.QTOKY = Maps.QTOKY.data();
  a.TOMH = Maps.TOMH.data();
  a.TOMD = Maps.TOMD.data();
  a.TOMY = Maps.TOMY.data();
  a.vps = vps;
  a.c = kk >= 2 ? vps * DDZU[2] : 0.0;
  a.tp = tp_step_;
  a.EPnula = EPnula;
  // A step beyond the stability limit is computed as equal parts that respect it (dt_ / 1 is
  // dt_ exactly); the step itself (clocks, outputs, the step counter) keeps its length. Each
  // sweep leaves the meniscus slice at the casting temperature for the next part.
  a.dt = dt_ / substeps_;
  // The step before an output leaves the field in the output's snapshot as it goes.
  if (in_run_ && time_to_output_ <= 0) {
    kept_ = FreeSnapshot();
    const std::size_t nodes = nm * static_cast<std::size_t>(kk);
    kept_->Temperature.resize(nodes);
    kept_->Enthalpy.resize(nodes);
  }
  for (int part = 0; part < substeps_; ++part) {
    const bool keep = kept_ && part == substeps_ - 1;
    a.KeepT = keep ? kept_->Temperature.data() : nullptr;
    a.KeepE = keep ? kept_->Enthalpy.data() : nullptr;
    // While an auxiliary pass runs, the steps leave it a core (see TStepTeam).
    team_->Run(a, ReCalcWrite && ReCalcWrite->Working());
    times_.TwoThreadSweeps += team_->Active() == 2;
  }
  times_.Sweeps += substeps_;
  ++times_.StepsDone;

  if (FOwner) {
    int counter = FOwner->GlobalCounterModel + 1;
    if (counter > kCounterLimit) counter = 0;
    FOwner->GlobalCounterModel = counter;
  }
  host().StepDone();
}

std::shared_ptr<TKontiSnapshot> TKontiModel::FreeSnapshot() {
  for (auto& p : pool_)
    if (p.use_count() == 1) return p;
  auto p = std::make_shared<TKontiSnapshot>();
  if (pool_.size() < 4) pool_.push_back(p);
  return p;
}

void TKontiModel::PublishSnapshot(std::shared_ptr<TKontiSnapshot> out) {
  std::lock_guard<std::mutex> lock(snapshot_mutex_);
  published_ = std::move(out);
}

std::shared_ptr<const TKontiSnapshot> TKontiModel::Snapshot() const {
  std::lock_guard<std::mutex> lock(snapshot_mutex_);
  return published_;
}

void TKontiModel::Output() {
  // The previous auxiliary pass must have ended before the store and the maps change.
  const auto entered = std::chrono::steady_clock::now();
  if (ReCalcWrite) ReCalcWrite->WaitIdle();
  const auto waited = std::chrono::steady_clock::now();
  times_.WaitEvaluation += std::chrono::duration<double>(waited - entered).count();
  if (ReCalcWrite && ReCalcWrite->Ended() && !failed_.exchange(true)) {
    // Without its evaluation the run would go on unseen (no results, no state, no end of a
    // study): it ends here, once, and says why.
    ReportMessage(kKindError, 146, "Evaluation of the outputs failed: the computation stops");
    konec.store(true);
  }
  TKontiHost& h = host();
  const std::size_t centre = Index(0, jek / 2 - 1, kk - 1);
  Rozdil = TTT[centre] - last_stored_centre_;

  // The last step has left the field in kept_ (see Step); an early output (a stop) copies it.
  std::shared_ptr<TKontiSnapshot> out = std::move(kept_);
  if (!out) {
    out = FreeSnapshot();
    out->Enthalpy.assign(EEE.begin(), EEE.end());
    out->Temperature.assign(TTT.begin(), TTT.end());
  }
  const std::size_t nm = static_cast<std::size_t>(iek) * jek;
  out->iek = iek;
  out->jek = jek;
  out->kk = kk;
  const double none = Tminimal - 1;
  if (OperationMode == 0 || OperationMode == 11) {
    std::fill(out->Temperature.begin(), out->Temperature.end(), none);
  } else {
    for (int z = 0; z < kk; ++z) {
      const int z1 = z + 1;
      const bool hidden = (DBYes && z1 >= db_slice_) || (TailYes && z1 <= tail_slice_);
      double* dst = out->Temperature.data() + z * nm;
      if (hidden) std::fill(dst, dst + nm, none);
    }
  }
  last_stored_centre_ = out->Temperature[centre];
  time_to_output_ = tisk;

  const auto now = std::chrono::steady_clock::now();
  double elapsed = std::chrono::duration<double>(now - watch_).count();
  if (Clock == TKontiClock::Offline) elapsed = tisk;
  double drv_strand = 0, drv_tail = 0;
  h.ReadDrives(drv_strand, drv_tail);
  // Increments since the previous output; the fields keep the absolute readings at every
  // output, so that a tail-out reading standing before tail-out is never booked as a step.
  const double strand_step = std::max(0.0, drv_strand - FDrvLength);
  const double tail_step = std::max(0.0, drv_tail - FDrvTailOut);
  FDrvLength = drv_strand;
  FDrvTailOut = drv_tail;
  watch_ = now;

  if (strand_step > 0)
    CastLength += strand_step;
  else if (TailYes && tail_step > 0)
    CastLength += tail_step;
  else
    CastLength += elapsed * vps * kMillimetres;

  CastLengthIC = 0;
  if (SlabLength > 0 && Slabdz > 0) {
    const double q = CastLength / SlabLength;
    const double frac = q - std::trunc(q);
    const double ic = std::nearbyint(frac * SlabLength / Slabdz);
    CastLengthIC = std::isfinite(ic) ? static_cast<int>(ic) : 0;
    if (CastLengthIC >= Slabnz) CastLengthIC = 0;
  }

  ActualTime = std::chrono::system_clock::now();
  CastTime += elapsed;
  ComputeLength += tisk * vps * kMillimetres;
  ComputeTime += tisk;
  if (StopAfter > 0 && ComputeTime >= StopAfter) konec.store(true);

  if (OperationMode != OldOperationMode) {
    ReportMessage(kKindMessage, 114, Format("Change of Operation mode %d", OperationMode));
    OldOperationMode = OperationMode;
    switch (OperationMode) {
      case 2:
        DBYes = true, TailYes = false, TailLength = 0, DBLength = 0;
        break;
      case 3:
        DBYes = false, TailYes = false, TailLength = 0, DBLength = CasterLength;
        break;
      case 7:
        DBYes = false, TailYes = true, TailLength = 0, DBLength = 0;
        break;
      default:
        break;
    }
  }
  auto slice_of = [&](double length) {
    if (!(Slabdz > 0)) return 0;
    const double s = std::nearbyint(length / Slabdz);
    return std::isfinite(s) && std::fabs(s) < 1e9 ? static_cast<int>(s) : 0;
  };
  if (DBYes) {
    DBLength += elapsed * vps * kMillimetres;
    db_slice_ = slice_of(DBLength);
  }
  if (TailYes) {
    TailLength += tail_step > 0 ? tail_step : elapsed * vps * kMillimetres;
    tail_slice_ = slice_of(TailLength);
  }

  if (iStepW == 1) {
    ReportMessage(kKindMessage, 113,
                  Format("Step:%10.3f, ST:%10.3f, CT:%10.3f, SL:%10.0f, CL:%10.0f, DT:%12.3f, "
                         "T: %6.1f,%d",
                         elapsed, CastTime, ComputeTime, CastLength, ComputeLength, Rozdil,
                         TTT[centre], CastLengthIC));
  }
  if (++iStepW > kProgressEvery) iStepW = 1;

  ++outputs_;
  out->Output = outputs_;
  out->OperationMode = OperationMode;
  out->CastLength = CastLength;
  out->CastLengthIC = CastLengthIC;
  out->CastTime = CastTime;
  out->ComputeLength = ComputeLength;
  out->ComputeTime = ComputeTime;
  out->Rozdil = Rozdil;
  out->DBLength = DBLength;
  out->TailLength = TailLength;
  out->DBYes = DBYes;
  out->TailYes = TailYes;
  out->Elapsed = elapsed;
  out->ActualTime = ActualTime;
  // The store's copy is a transposition of the whole field: where the host allows it, the
  // auxiliary thread makes it while the steps go on.
  const bool defer_store = ReCalcWrite && !ReCalcWrite->Ended() && h.StoreOnAuxiliaryThread();
  if (!defer_store) h.StoreField(*out);

  // Inputs the last auxiliary pass wrote take effect now, before the next pass may change them.
  vps = vmpm / kMinPerSec;
  {
    std::lock_guard<std::mutex> lock(tables_mutex_);
    if (tables_changed_) RefreshColumns();
    EPnula = EnthalpyAt(tp);
  }
  tp_step_ = tp;
  ckk_step_ = ckk;
  CopyBoundaryMaps();
  UpdateSubSteps();
  UpdatePaceInputs();

  if (ReCalcWrite) {
    const std::shared_ptr<TKontiSnapshot> kept = defer_store ? out : nullptr;
    if (!ReCalcWrite->Resume(std::move(out), defer_store) && kept) h.StoreField(*kept);
  }
  times_.Outputs +=
      std::chrono::duration<double>(std::chrono::steady_clock::now() - waited).count();
}

void TKontiModel::Execute() {
  running_.store(true);
  // The run control lowers StopFlag before the thread starts; lowering it here as well would
  // lose a stop raised between the start and the first step, and the stop would never end.
  konec.store(false);
  ReportMessage(kKindMessage, 111, "Start compute Tavora XXX");
  Rozdil = 0;
  try {
    PrepareSteps();
    dt_ = 0;
    time_to_output_ = tisk;
    watch_ = std::chrono::steady_clock::now();
    StartTime = {};
    host().ReadDrives(FDrvLength, FDrvTailOut);
    times_ = {};
    in_run_ = true;
    simulated_ = 0;
    UpdatePaceInputs();
    Pacer.Start(simulated_, watch_);
    for (;;) {
      const auto t0 = std::chrono::steady_clock::now();
      Step();
      times_.Steps += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      simulated_ += dt_;
      KeepPace();
      if (time_to_output_ <= 0 || StopSignal->load()) Output();
      if (StopSignal->load() || terminated_.load() || konec.load()) break;
    }
  } catch (const std::exception& e) {
    failed_.store(true);
    ReportMessage(kKindError, 150, Format("Error of computation thread: %s", e.what()));
  } catch (...) {
    failed_.store(true);
    ReportMessage(kKindError, 150, "Error of computation thread");
  }
  in_run_ = false;
  kept_.reset();
  StopSignal->store(true);
  ReportTimes();
  ReleaseBuffers();
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  {
    std::lock_guard<std::mutex> lock(ended_mutex_);
    running_.store(false);
  }
  ended_.notify_all();
}

void TKontiModel::UpdatePaceInputs() {
  Pacer.Tolerance = tisk;
  Pacer.Passage = PassageTime(zek, vmpm);
}

void TKontiModel::KeepPace() {
  using Clock = TPacer::Clock;
  const Clock::time_point wake = Pacer.Keep(simulated_, Clock::now());
  // Asleep in short slices, so that a stop, an end request or a new pace is seen at once; the
  // longest step is a few seconds of simulated time.
  constexpr auto kSlice = std::chrono::milliseconds(50);
  for (Clock::time_point now = Clock::now(); now < wake; now = Clock::now()) {
    if (StopSignal->load() || terminated_.load() || konec.load() || Pacer.ChangePending()) return;
    std::this_thread::sleep_for(std::min<Clock::duration>(wake - now, kSlice));
  }
}

bool TKontiModel::WaitEnded(std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(ended_mutex_);
  return ended_.wait_for(lock, timeout, [&] { return !running_.load(); });
}

void TKontiModel::Resume() {
  if (thread_.joinable()) return;
  running_.store(true);
  thread_ = std::thread([this] { Execute(); });
}

void TKontiModel::WaitFor() {
  if (thread_.joinable()) thread_.join();
  if (ReCalcWrite) ReCalcWrite->Terminate();
}

// ------------------------------------------------------------------------------------------

TAuxKmodel::TAuxKmodel(TKontiModel& model) : model_(model) {
  thread_ = std::thread([this] { Execute(); });
}

TAuxKmodel::~TAuxKmodel() { Terminate(); }

bool TAuxKmodel::Resume(std::shared_ptr<TKontiSnapshot> out, bool store_first) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ended_.load() || terminate_ || pending_ || busy_) return false;
    pending_ = std::move(out);
    pending_store_ = store_first;
    working_.store(true);
  }
  cv_.notify_all();
  return true;
}

void TAuxKmodel::WaitIdle() {
  std::unique_lock<std::mutex> lock(mutex_);
  cv_.wait(lock, [&] { return !pending_ && !busy_; });
}

void TAuxKmodel::Terminate() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    terminate_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

// The auxiliary pass runs beside the step threads on a machine that may have no core to spare.
// When the steps choose their threads, they step on one while a pass runs and leave it the other
// core, so the pass runs at normal priority and is not starved by other programs. With two step
// threads fixed, a pass at normal priority would preempt one of them and the other would stall at
// the next plane: a nicer thread then gets the cores while the steps wait for it at an output,
// which is the only time the solver needs it finished.

void TAuxKmodel::Execute() {
  if (!model_.ChooseThreads) LowerThisThreadPriority();
  FStarted.store(false);
  for (;;) {
    std::shared_ptr<TKontiSnapshot> out;
    bool store_first = false;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      cv_.wait(lock, [&] { return pending_ || terminate_; });
      if (!pending_) break;
      out = std::move(pending_);
      pending_.reset();
      store_first = pending_store_;
      busy_ = true;
    }
    bool ok = true;
    try {
      Pass(out, store_first);
    } catch (...) {
      ok = false;
      ReportMessage(kKindError, 898, "Error of Thread Result");
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      busy_ = false;
      working_.store(false);
      if (!ok) ended_.store(true);
    }
    cv_.notify_all();
    if (!ok) break;
  }
  FStarted.store(false);
}

void TAuxKmodel::Pass(const std::shared_ptr<TKontiSnapshot>& out, bool store_first) {
  FStarted.store(true);
  if (store_first) model_.host().StoreField(*out);
  ++icount;
  bool save = false;
  if (icount >= FVynechani) {
    icount = 0;
    save = true;
  }
  model_.host().AuxiliaryPass(model_, *out, save);
  model_.PublishSnapshot(out);
  model_.passes_done_.fetch_add(1);
  FStarted.store(false);
}

}  // namespace tavora
