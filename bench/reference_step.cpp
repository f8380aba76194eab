#include "reference_step.h"

#include <cstring>

#include "solver/step_kernel.h"

namespace tavora::bench {

namespace {
// Clones of the sweep for the vector units the compiler knows, picked at load time.
#define TAVORA_REFERENCE_CLONES \
  __attribute__((target_clones("arch=skylake-avx512", "arch=haswell", "default")))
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
  const int s = m.iVlastnosti == 1 ? 1 : 0;
  K_.resize(kernel::kTableRows);
  dK_.assign(kernel::kTableRows, 0.0);
  EP_.resize(kernel::kTableRows + 1);
  for (int i = 0; i < kernel::kTableRows; ++i) {
    K_[i] = m.KPOLE0[i * 2 + s];
    EP_[i] = m.EPOLE0[i * 2 + s];
  }
  EP_[kernel::kTableRows] = EP_[kernel::kTableRows - 1];
  for (int i = 0; i + 1 < kernel::kTableRows; ++i) dK_[i] = K_[i + 1] - K_[i];

  const int n = n_, mm = m_;
  const double dx = m.xek / (n - 1), dy = m.yek / (mm - 1);
  const double dz = kk_ > 1 ? m.zek / (kk_ - 1) : m.zek;
  c_ = kk_ >= 2 ? vps_ * dz : 0.0;
  auto dxe = [&](int x) { return (x == 0 || x == n - 1) ? dx / 2 : dx; };
  auto dye = [&](int y) { return (y == 0 || y == mm - 1) ? dy / 2 : dy; };
  const std::size_t nm = static_cast<std::size_t>(n) * mm;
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
    r.Y.resize(nm + n);
    r.X.resize(nm + 1);
    r.Z.resize(nm);
    r.En.resize(nm);
    r.Tn.resize(nm);
    r.need.resize(nm);
  }
  plane_[0].resize(nm);
  plane_[1].resize(nm);
  below_.resize(nm);
  if (threads_ == 2) helper_ = std::thread([this] { Helper(); });
}

TReferenceStep::~TReferenceStep() {
  if (helper_.joinable()) {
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
  for (std::size_t i = 0; i < nm; ++i)
    out[i] = kernel::ConductionFlow(tab, czin_[i], Tz[i], Tz[i + nm]) - czin_[i] * c_ * Ez[i];
}

TAVORA_REFERENCE_CLONES
void TReferenceStep::Sweep(int z0, int z1, double* plane, const double* below, Rows& r) {
  const int n = n_, mm = m_;
  const int nm = n * mm;
  const kernel::TTables tab{K_.data(), dK_.data(), EP_.data(), Tminimal_};
  double* Y = r.Y.data();
  double* X = r.X.data();
  double* Z = r.Z.data();
  double* En = r.En.data();
  double* Tn = r.Tn.data();
  unsigned char* need = r.need.data();
  for (int z = z0; z < z1; ++z) {
    const bool last = z == kk_ - 1;
    const int kind = (z == 0 || last) ? 0 : 1;
    double* Tz = T.data() + static_cast<std::size_t>(z) * nm;
    double* Ez = E.data() + static_cast<std::size_t>(z) * nm;
    const double* vx = vx_[kind].data();
    const double* vy = vy_[kind].data();
    const double* cc = cc_[kind].data();
    const double* qh = &maps_.QTOKXH[z * n];
    const double* ah = &maps_.ALFXH[z * n];
    const double* qd = &maps_.QTOKXD[z * n];
    const double* ad = &maps_.ALFXD[z * n];
    const double tomh = maps_.TOMH[z], tomd = maps_.TOMD[z], tomy = maps_.TOMY[z];

    for (int x = 0; x < n; ++x)
      Y[x] = -kernel::FaceFlow(vytop_[kind][x], tomh, Tz[x], qh[x], ah[x]);
    for (int i = 0; i < nm - n; ++i)
      Y[n + i] = kernel::ConductionFlow(tab, vy[i], Tz[i], Tz[i + n]);
    for (int x = 0; x < n; ++x) {
      const int i = nm - n + x;
      Y[n + i] = kernel::FaceFlow(vy[i], tomd, Tz[i], qd[x], ad[x]);
    }
    for (int y = 0; y < mm; ++y) {
      const int i0 = y * n;
      X[i0] = 0.0;
      for (int x = 0; x < n - 1; ++x)
        X[i0 + x + 1] = kernel::ConductionFlow(tab, vx[i0 + x], Tz[i0 + x], Tz[i0 + x + 1]);
    }
    if (!last && below && z == z1 - 1) {
      std::memcpy(Z, below, sizeof(double) * nm);
    } else if (!last) {
      for (int i = 0; i < nm; ++i)
        Z[i] = kernel::ConductionFlow(tab, czin_[i], Tz[i], Tz[i + nm]) - czin_[i] * c_ * Ez[i];
    } else {
      for (int i = 0; i < nm; ++i) Z[i] = -czend_[i] * vps_ * Ez[i];
    }
    // Per row: the x flows of a row in X[y·n … y·n + n − 1] with the side face last.
    for (int y = 0; y < mm; ++y) {
      const int i0 = y * n;
      const double side = kernel::FaceFlow(vx[i0 + n - 1], tomy, Tz[i0 + n - 1],
                                           maps_.QTOKY[z * mm + y], maps_.ALFY[z * mm + y]);
      for (int x = 0; x < n; ++x) {
        const int i = i0 + x;
        const double xout = x + 1 < n ? X[i + 1] : side;
        const double S = Y[n + i] + -Y[i] + xout + -X[i] + Z[i] + -plane[i];
        const double e = Ez[i] + S * part_ / cc[i];
        double t;
        need[i] = !kernel::TemperatureFromEnthalpyNear(EP_.data(), Tz[i], e, t);
        En[i] = e;
        Tn[i] = t;
      }
    }
    for (int i = 0; i < nm; ++i)
      if (need[i]) Tn[i] = kernel::TemperatureFromEnthalpy(tab, Tz[i], En[i]);
    for (int i = 0; i < nm; ++i) {
      const bool hot = Tn[i] > tp_;
      Ez[i] = hot ? EPnula_ : En[i];
      Tz[i] = z == 0 ? tp_ : (hot ? tp_ : Tn[i]);
      plane[i] = Z[i];
    }
  }
}

void TReferenceStep::Helper() {
  unsigned seen = 0;
  for (;;) {
    go_.wait(seen);
    seen = go_.load();
    if (quit_.load()) return;
    Sweep(kk_ / 2, kk_, plane_[1].data(), nullptr, rows_[1]);
    done_.store(seen);
    done_.notify_one();
  }
}

void TReferenceStep::Step() {
  dt_ = dt_ == ckk_ ? 1.5 * ckk_ : ckk_;
  part_ = dt_ / parts_;
  const std::size_t nm = static_cast<std::size_t>(n_) * m_;
  for (int p = 0; p < parts_; ++p) {
    for (std::size_t i = 0; i < nm; ++i) {
      T[i] = tp_;
      plane_[0][i] = -czend_[i] * vps_ * EPnula_;
    }
    if (threads_ == 1) {
      Sweep(0, kk_, plane_[0].data(), nullptr, rows_[0]);
      continue;
    }
    // Two halves, the second fed by the flow below the first half's last slice from the old field.
    const int h = kk_ / 2;
    Plane(h - 1, below_.data());
    plane_[1] = below_;
    const unsigned g = go_.fetch_add(1) + 1;
    go_.notify_one();
    Sweep(0, h, plane_[0].data(), below_.data(), rows_[0]);
    unsigned d;
    while ((d = done_.load()) != g) done_.wait(d);
  }
}

}  // namespace tavora::bench
