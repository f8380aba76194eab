/*
 * Runs the solver's explicit step on its own copy of the field. The constructor copies sizes,
 * property tables and boundary maps and precomputes each node's face coefficients. Step resets the
 * top slice, then Sweep walks slices in rising z, summing the face flows of each node into a new
 * enthalpy and turning it back into a temperature; each slice's z flow is carried to the next one
 * through `plane`. With two threads, Helper sweeps the lower half while the caller sweeps the
 * upper. The halves are joined by a plane that Plane computes from the old field, and the go_ and
 * done_ counters hand each part over and back.
 */
#include "reference_step.h"

#include <cstring>

#include "solver/step_kernel.h"

namespace tavora::bench {

namespace {
// Clones of the sweep for the vector units the compiler knows, picked at load time.
#define TAVORA_REFERENCE_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
}  // namespace

TReferenceStep::TReferenceStep(const TKontiModel& m, int threads)
    : n_(m.iek),
      m_(m.jek),
      kk_(m.kk),
      threads_(threads >= 2 && m.kk >= 4 ? 2 : 1),
      ckk_(m.ckk),
      dt_(m.LastStep()),
      vps_(m.vps),
      tp_(m.tp),
      EPnula_(m.EPnula),
      Tminimal_(m.Tminimal),
      parts_(m.SubSteps()),
      maps_(m.Maps) {
  T = m.TTT;
  E = m.EEE;
  // KPOLE0 and EPOLE0 interleave two columns per row; s picks column 1 when iVlastnosti is 1, else
  // column 0.
  const int s = m.iVlastnosti == 1 ? 1 : 0;
  K_.resize(kernel::kTableRows);
  dK_.assign(kernel::kTableRows, 0.0);
  EP_.resize(kernel::kTableRows + 1);
  for (int i = 0; i < kernel::kTableRows; ++i) {
    K_[i] = m.KPOLE0[i * 2 + s];
    EP_[i] = m.EPOLE0[i * 2 + s];
  }
  // The extra entry repeats the last row, so a read one past the final row stays in range.
  EP_[kernel::kTableRows] = EP_[kernel::kTableRows - 1];
  // dK_ holds row-to-row differences; its last entry stays 0, so interpolation at the top row is
  // flat.
  for (int i = 0; i + 1 < kernel::kTableRows; ++i) dK_[i] = K_[i + 1] - K_[i];

  const int n = n_, mm = m_;
  const double dx = m.xek / (n - 1), dy = m.yek / (mm - 1);
  const double dz = kk_ > 1 ? m.zek / (kk_ - 1) : m.zek;
  c_ = kk_ >= 2 ? vps_ * dz : 0.0;
  // Edge nodes own half a cell: with dx = 10, nodes 0 and n-1 get 5 and the rest 10.
  auto dxe = [&](int x) { return (x == 0 || x == n - 1) ? dx / 2 : dx; };
  auto dye = [&](int y) { return (y == 0 || y == mm - 1) ? dy / 2 : dy; };
  const std::size_t nm = static_cast<std::size_t>(n) * mm;
  // Index 0 is the half-length first and last slices and 1 the interior, matching `kind` in Sweep.
  const double lengths[2] = {dz / 2, dz};
  for (int k = 0; k < 2; ++k) {
    const double D = lengths[k];
    vx_[k].resize(nm);
    vy_[k].resize(nm);
    cc_[k].resize(nm);
    vytop_[k].resize(n);
    for (int x = 0; x < n; ++x) vytop_[k][x] = dxe(x) * D;
    for (int y = 0; y < mm; ++y)
      for (int x = 0; x < n; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * n + x;
        // The last column's coefficient is not divided by dx, because FaceFlow at the side face
        // uses it.
        vx_[k][i] = x < n - 1 ? dye(y) * D / dx : dye(y) * D;
        vy_[k][i] = y < mm - 1 ? dxe(x) * D / dy : dxe(x) * D;
        cc_[k][i] = dxe(x) * dye(y) * D;
      }
  }
  czin_.resize(nm);
  czend_.resize(nm);
  for (int y = 0; y < mm; ++y)
    for (int x = 0; x < n; ++x) {
      czin_[y * n + x] = dxe(x) * dye(y) / dz;
      czend_[y * n + x] = dxe(x) * dye(y) / 1.0;
    }
  for (auto& r : rows_) {
    // Y has n extra entries for the top face and X one leading entry, so node i takes flows at i
    // and i+1.
    r.Y.resize(nm + n);
    r.X.resize(nm + 1);
    r.Z.resize(nm);
    r.En.resize(nm);
    r.Tn.resize(nm);
    r.need.resize(nm);
  }
  first_.assign(nm, 0);
  // Marks x = 0 in each row, so the flow leaving the previous row's end is not counted as inflow.
  for (int y = 0; y < mm; ++y) first_[static_cast<std::size_t>(y) * n] = 1;
  plane_[0].resize(nm);
  plane_[1].resize(nm);
  below_.resize(nm);
  // The helper starts only after every buffer it uses is sized.
  if (threads_ == 2) helper_ = std::thread([this] { Helper(); });
}

TReferenceStep::~TReferenceStep() {
  if (helper_.joinable()) {
    // quit_ is set before go_ is bumped, so the woken helper returns instead of sweeping.
    quit_.store(true);
    go_.fetch_add(1);
    go_.notify_one();
    helper_.join();
  }
}

TAVORA_REFERENCE_CLONES
void TReferenceStep::Plane(int z, double* out) const {
  const std::size_t nm = static_cast<std::size_t>(n_) * m_;
  const double* Tz = T.data() + z * nm;
  const double* Ez = E.data() + z * nm;
  const kernel::TTables tab{K_.data(), dK_.data(), EP_.data(), Tminimal_};
  // Same z flow as Sweep's interior Z, for slice z into z+1, from the current field.
  for (std::size_t i = 0; i < nm; ++i)
    out[i] = kernel::ConductionFlow(tab, czin_[i], Tz[i], Tz[i + nm]) - czin_[i] * c_ * Ez[i];
}

TAVORA_REFERENCE_CLONES
void TReferenceStep::Sweep(int z0, int z1, double* plane, const double* below, Rows& r) {
  const int n = n_, mm = m_;
  const int nm = n * mm;
  const kernel::TTables tab{K_.data(), dK_.data(), EP_.data(), Tminimal_};
  double* __restrict Y = r.Y.data();
  double* __restrict X = r.X.data();
  double* __restrict Z = r.Z.data();
  double* __restrict En = r.En.data();
  double* __restrict Tn = r.Tn.data();
  unsigned char* __restrict need = r.need.data();
  const double* __restrict czin = czin_.data();
  const double* __restrict czend = czend_.data();
  const double* __restrict EP = EP_.data();
  const double vps = vps_, c = c_, tp = tp_, EPnula = EPnula_, dt = part_;
  const double* __restrict K = K_.data();
  const double* __restrict dK = dK_.data();
  const unsigned char* __restrict first = first_.data();
  // The table look-up of the conductivity written out here, on pointers the compiler knows to
  // be apart from the rows written.
  auto flow = [&](double v, double Ta, double Tb) {
    // Mean of the two temperatures, clamped; for example 1000 and 1001 give i = 1000 and f = 0.5.
    double m = (Ta + Tb) / 2.0;
    m = m >= 0.0 ? m : 0.0;
    m = m <= kernel::kTableTop ? m : kernel::kTableTop;
    const int i = static_cast<int>(m);
    const double f = m - i;
    return v * (K[i] + f * dK[i]) * (Tb - Ta);
  };
  for (int z = z0; z < z1; ++z) {
    const bool last = z == kk_ - 1;
    const int kind = (z == 0 || last) ? 0 : 1;
    double* __restrict Tz = T.data() + static_cast<std::size_t>(z) * nm;
    double* __restrict Ez = E.data() + static_cast<std::size_t>(z) * nm;
    const double* __restrict vx = vx_[kind].data();
    const double* __restrict vy = vy_[kind].data();
    const double* __restrict cc = cc_[kind].data();
    const double* qh = &maps_.QTOKXH[z * n];
    const double* ah = &maps_.ALFXH[z * n];
    const double* qd = &maps_.QTOKXD[z * n];
    const double* ad = &maps_.ALFXD[z * n];
    const double tomh = maps_.TOMH[z], tomd = maps_.TOMD[z], tomy = maps_.TOMY[z];

    for (int x = 0; x < n; ++x)
      Y[x] = -kernel::FaceFlow(vytop_[kind][x], tomh, Tz[x], qh[x], ah[x]);
#pragma omp simd
    for (int i = 0; i < nm - n; ++i) Y[n + i] = flow(vy[i], Tz[i], Tz[i + n]);
    for (int x = 0; x < n; ++x) {
      const int i = nm - n + x;
      Y[n + i] = kernel::FaceFlow(vy[i], tomd, Tz[i], qd[x], ad[x]);
    }
    // x flows over the whole slice; the pair across each row's end becomes the side face.
#pragma omp simd
    for (int i = 0; i < nm - 1; ++i) X[i + 1] = flow(vx[i], Tz[i], Tz[i + 1]);
    for (int y = 0; y < mm; ++y) {
      const int i = y * n + n - 1;
      X[i + 1] =
          kernel::FaceFlow(vx[i], tomy, Tz[i], maps_.QTOKY[z * mm + y], maps_.ALFY[z * mm + y]);
    }
    // The upper half's last slice takes the precomputed plane, so both halves use the same flow
    // across the cut.
    if (!last && below && z == z1 - 1) {
      std::memcpy(Z, below, sizeof(double) * nm);
    } else if (!last) {
#pragma omp simd
      for (int i = 0; i < nm; ++i) Z[i] = flow(czin[i], Tz[i], Tz[i + nm]) - czin[i] * c * Ez[i];
    } else {
      // The last slice has no slice below; only the casting speed carries enthalpy out.
      for (int i = 0; i < nm; ++i) Z[i] = -czend[i] * vps * Ez[i];
    }
#pragma omp simd
    for (int i = 0; i < nm; ++i) {
      const double xin = first[i] ? 0.0 : X[i];
      // Net inflow: the far-side flows add and the near-side flows (top, x-in, previous plane)
      // subtract.
      const double S = Y[n + i] + -Y[i] + X[i + 1] + -xin + Z[i] + -plane[i];
      const double e = Ez[i] + S * dt / cc[i];
      double t;
      // Nodes where the search near the old temperature fails are marked and solved by the full
      // search below.
      need[i] = !kernel::TemperatureFromEnthalpyNear(EP, Tz[i], e, t);
      En[i] = e;
      Tn[i] = t;
    }
    // The search gets a copy of its own: the tables the loops read then never escape, and the
    // compiler keeps their pointers in registers.
    kernel::TTables search = tab;
    for (int i = 0; i < nm; ++i)
      if (need[i]) Tn[i] = kernel::TemperatureFromEnthalpy(search, Tz[i], En[i]);
#pragma omp simd
    for (int i = 0; i < nm; ++i) {
      // Nodes above tp are reset to the pouring state, and slice 0 is always held at tp.
      const bool hot = Tn[i] > tp;
      Ez[i] = hot ? EPnula : En[i];
      Tz[i] = z == 0 ? tp : (hot ? tp : Tn[i]);
      plane[i] = Z[i];
    }
  }
}

void TReferenceStep::Helper() {
  unsigned seen = 0;
  for (;;) {
    // Sleeps until go_ moves past the last generation handled; done_ gets that same generation
    // back.
    go_.wait(seen);
    seen = go_.load();
    if (quit_.load()) return;
    Sweep(kk_ / 2, kk_, plane_[1].data(), nullptr, rows_[1]);
    done_.store(seen);
    done_.notify_one();
  }
}

void TReferenceStep::Step() {
  // The step length alternates, for example ckk_ = 0.2 gives 0.3, 0.2, 0.3.
  dt_ = dt_ == ckk_ ? 1.5 * ckk_ : ckk_;
  part_ = dt_ / parts_;
  const std::size_t nm = static_cast<std::size_t>(n_) * m_;
  for (int p = 0; p < parts_; ++p) {
    for (std::size_t i = 0; i < nm; ++i) {
      T[i] = tp_;
      // Each part starts from the pouring temperature, with the inflow above slice 0 at enthalpy
      // EPnula_.
      plane_[0][i] = -czend_[i] * vps_ * EPnula_;
    }
    if (threads_ == 1) {
      Sweep(0, kk_, plane_[0].data(), nullptr, rows_[0]);
      continue;
    }
    // Two halves, the second fed by the flow below the first half's last slice from the old field.
    const int h = kk_ / 2;
    // Computed before either half runs, so it comes from the old field.
    Plane(h - 1, below_.data());
    plane_[1] = below_;
    // g is this part's generation, and the caller waits until the helper reports it in done_.
    const unsigned g = go_.fetch_add(1) + 1;
    go_.notify_one();
    Sweep(0, h, plane_[0].data(), below_.data(), rows_[0]);
    unsigned d;
    while ((d = done_.load()) != g) done_.wait(d);
  }
}

}  // namespace tavora::bench
