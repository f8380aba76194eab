// The sweep's passes, written once over a vector type V and included by one translation unit per
// vector unit (compiled with that unit's target options). V::kWidth == 0 is the plain sweep.
// Every vector expression performs the IEEE operations of the per-node arithmetic of
// step_kernel.h in the same order, so each lane rounds exactly as the scalar code does; what a
// vector cannot do the same way (the power of natural convection, the long inversion search) is
// left to the scalar code for the lanes that need it.
//
// Include after defining TAVORA_KERNEL_ISA, inside no namespace; it defines the variant's
// functions in an anonymous namespace, and the including file defines the entry points.
#pragma once

#include <cstdint>
#include <cstring>

#include "solver/step_kernel.h"
#include "solver/step_sweep.h"

namespace tavora {
namespace {

/// The plain sweep: no vector part.
struct NoVec {
  static constexpr int kWidth = 0;
};

inline kernel::TTables Tables(const TSweepArgs& a) {
  return kernel::TTables{a.K, a.dK, a.EP, a.Tminimal};
}

/// out[i] = flow through the face of coefficient v[i] between nodes at T[i] and Tn[i].
template <class V>
inline void ConductionPass(const TSweepArgs& a, const double* v, const double* T, const double* Tn,
                           double* out, int cnt) {
  int i = 0;
  if constexpr (V::kWidth > 0) {
    const auto two = V::Set(2.0);
    for (; i + V::kWidth <= cnt; i += V::kWidth) {
      const auto t = V::Load(T + i);
      const auto tn = V::Load(Tn + i);
      const auto k = V::Conductivity(a.K, V::Div(V::Add(t, tn), two));
      V::Store(out + i, V::Mul(V::Mul(V::Load(v + i), k), V::Sub(tn, t)));
    }
  }
  const kernel::TTables tab = Tables(a);
  for (; i < cnt; ++i) out[i] = kernel::ConductionFlow(tab, v[i], T[i], Tn[i]);
}

/// out[i] = conduction to the next slice minus the enthalpy the strand carries through the face.
template <class V>
inline void ZFacePass(const TSweepArgs& a, const double* cz, const double* T, const double* Tn,
                      const double* E, double* out, int cnt) {
  int i = 0;
  if constexpr (V::kWidth > 0) {
    const auto two = V::Set(2.0);
    const auto c = V::Set(a.c);
    for (; i + V::kWidth <= cnt; i += V::kWidth) {
      const auto v = V::Load(cz + i);
      const auto t = V::Load(T + i);
      const auto tn = V::Load(Tn + i);
      const auto k = V::Conductivity(a.K, V::Div(V::Add(t, tn), two));
      const auto q = V::Mul(V::Mul(v, k), V::Sub(tn, t));
      V::Store(out + i, V::Sub(q, V::Mul(V::Mul(v, c), V::Load(E + i))));
    }
  }
  const kernel::TTables tab = Tables(a);
  for (; i < cnt; ++i)
    out[i] = kernel::ConductionFlow(tab, cz[i], T[i], Tn[i]) - cz[i] * a.c * E[i];
}

/// out[i] = flow into node i through a cooled face (its negative when `negate`), surroundings at
/// Tm. Lanes that need natural convection's power take it from V::Power where the vector type
/// has one (kPower) and it is sure of the rounding, and are done by the scalar code otherwise.
template <class V>
inline void FacePass(const double* area, double Tm, const double* T, const double* q,
                     const double* alpha, double* out, int cnt, bool negate) {
  int i = 0;
  if constexpr (V::kWidth > 0) {
    const auto tm = V::Set(Tm);
    const auto zero = V::Set(0.0);
    const auto one = V::Set(kernel::kFluxMinDifference);
    const double b = (Tm + 273.15) / 100.0;
    const double b2 = b * b;
    const auto b4 = V::Set(b2 * b2);
    for (; i + V::kWidth <= cnt; i += V::kWidth) {
      const auto t = V::Load(T + i);
      const auto qv = V::Load(q + i);
      const auto al = V::Load(alpha + i);
      const auto av = V::Div(V::Add(t, V::Set(273.15)), V::Set(100.0));
      const auto a2 = V::Mul(av, av);
      const auto eps = V::Sub(V::Add(V::Set(0.78828571429), V::Mul(V::Set(0.0003375), t)),
                              V::Mul(V::Mul(V::Set(0.0000004017857143), t), t));
      const auto rad_all =
          V::Div(V::Mul(V::Mul(V::Set(5.67), eps), V::Sub(V::Mul(a2, a2), b4)), V::Sub(t, tm));
      const auto rad = V::Select(V::Gt(t, tm), zero, rad_all);
      // An imposed flux as a coefficient, at least the radiation.
      auto d = V::Abs(V::Sub(tm, t));
      d = V::Select(V::Ge(d, one), one, d);
      const auto fa = V::Div(qv, d);
      const auto wq = V::Select(V::Gt(fa, rad), rad, fa);
      const auto wa = V::Add(rad, al);
      const auto qpos = V::Gt(qv, zero);
      const auto w = V::Select(qpos, wa, wq);
      const auto ar = V::Load(area + i);
      auto flow = V::Mul(V::Mul(ar, w), V::Sub(tm, t));
      // Without a flux, α wins over natural convection when α ≥ 10.6 (see FaceCoefficient).
      const auto fast = V::And(V::Ge(al, V::Set(10.6)), V::Le(V::Sub(t, tm), V::Set(2000.0)));
      const auto slow = V::Not(V::Or(qpos, fast));
      int scalar = V::Bits(slow);
      if constexpr (V::kPower) {
        if (scalar) {
          // Radiation plus the larger of α and natural convection, with the power on the
          // vector where it is sure to round as std::pow does; the other lanes go scalar.
          const auto hot = V::Gt(t, tm);
          typename V::M undecided;
          const auto pw =
              V::Power(V::Sub(t, tm), kernel::kConvectionExponent, V::And(slow, hot), undecided);
          const auto conv = V::Select(hot, zero, V::Mul(V::Set(0.84), pw));
          const auto wc = V::Add(rad, V::Select(V::Gt(al, conv), conv, al));
          flow = V::Select(slow, flow, V::Mul(V::Mul(ar, wc), V::Sub(tm, t)));
          scalar = V::Bits(undecided);
        }
      }
      if (negate) flow = V::Negate(flow);
      V::Store(out + i, flow);
      for (int l = 0; scalar && l < V::kWidth; ++l) {
        if (!(scalar >> l & 1)) continue;
        const int j = i + l;
        const double f = kernel::FaceFlow(area[j], Tm, T[j], q[j], alpha[j]);
        out[j] = negate ? -f : f;
      }
    }
  }
  for (; i < cnt; ++i) {
    const double f = kernel::FaceFlow(area[i], Tm, T[i], q[i], alpha[i]);
    out[i] = negate ? -f : f;
  }
}

/// The flows through the side face of slice z into s.X[y·n + n], each row's last node (after
/// the x faces of the slice, whose pairs across a row's end they replace).
template <class V>
inline void SideFacePass(const TSweepArgs& a, int z, const double* Tz, const double* vx,
                         const TSweepScratch& s) {
  const int n = a.n, m = a.m;
  const std::size_t zm = static_cast<std::size_t>(z) * m;
  const std::size_t row = static_cast<std::size_t>(TSweepScratch::SideRow(m));
  double* T = s.Side;
  double* area = T + row;
  double* q = area + row;
  double* alpha = q + row;
  double* out = alpha + row;
  for (int y = 0; y < m; ++y) {
    const int i = y * n + n - 1;
    T[y] = Tz[i];
    area[y] = vx[i];
    q[y] = a.QTOKY[zm + y];
    alpha[y] = a.ALFY[zm + y];
  }
  // Whole vectors: the lanes past the face carry a flux, which needs no power, and are dropped.
  int cnt = m;
  if constexpr (V::kWidth > 0) {
    for (; cnt % V::kWidth != 0; ++cnt) {
      T[cnt] = 1.0;
      area[cnt] = 0.0;
      q[cnt] = 1.0;
      alpha[cnt] = 0.0;
    }
  }
  FacePass<V>(area, a.TOMY[z], T, q, alpha, out, cnt, false);
  for (int y = 0; y < m; ++y) s.X[y * n + n] = out[y];
}

/// The clamp at the casting temperature and the write-back of one node (the meniscus slice
/// always shows the casting temperature); the flow through its lower face becomes the next
/// slice's inflow.
inline void FinishNode(const TSweepArgs& a, const TSweepScratch& s, bool menisc, double t, double e,
                       int i, double* T, double* E, double* P) {
  const bool hot = t > a.tp;
  E[i] = hot ? a.EPnula : e;
  T[i] = menisc ? a.tp : (hot ? a.tp : t);
  P[i] = s.Z[i];
}

/// A node left by UpdatePass, as s.Marked holds it: 2·i + 1 for the long search, 2·i for a
/// temperature already in s.Tn.
inline int Mark(int i, bool search) { return 2 * i + (search ? 1 : 0); }

/// New enthalpy and temperature of every node of a slice, written back at once where the search
/// from the old temperature ends one row away (nearly everywhere). A group of nodes with one that
/// needs the long search is kept in s.En / s.Tn and listed in s.Marked (in node order), since the
/// search starts from the old temperature still in T; returns how many nodes are listed.
template <class V>
inline int UpdatePass(const TSweepArgs& a, const TSweepScratch& s, bool menisc, double* P,
                      double* E, double* T, const double* cc, int cnt) {
  const int n = a.n;
  const double* Y = s.Y;
  const double* X = s.X;
  int marked = 0;
  int i = 0;
  if constexpr (V::kWidth > 0) {
    const auto dt = V::Set(a.dt);
    const auto one = V::Set(1.0);
    const auto top = V::Set(kernel::kTableTop);
    const auto zero = V::Set(0.0);
    const auto tp = V::Set(a.tp);
    const auto ep = V::Set(a.EPnula);
    for (; i + V::kWidth <= cnt; i += V::kWidth) {
      auto S = V::Sub(V::Load(Y + n + i), V::Load(Y + i));
      S = V::Add(S, V::Load(X + i + 1));
      S = V::Sub(S, V::AndBits(V::Load(X + i), V::Load(a.xkeep + i)));
      S = V::Add(S, V::Load(s.Z + i));
      S = V::Sub(S, V::Load(P + i));
      const auto e = V::Add(V::Load(E + i), V::Div(V::Mul(S, dt), V::Load(cc + i)));
      const auto r = V::Round(V::Load(T + i));
      const auto inside = V::And(V::And(V::Ge(r, one), V::Le(r, top)), V::Gt(e, zero));
      typename V::D lo, mid, hi;
      V::Rows3(a.EP, V::Select(inside, one, r), lo, mid, hi);
      const auto down = V::And(V::Le(e, mid), V::Lt(lo, e));
      const auto up = V::And(V::Gt(e, mid), V::Le(e, hi));
      const auto base = V::Select(down, V::Add(r, one), V::Sub(r, one));
      const auto num = V::Select(down, V::Sub(e, hi), V::Sub(e, lo));
      const auto den = V::Select(down, V::Sub(hi, mid), V::Sub(mid, lo));
      const auto t = V::Add(base, V::Div(num, den));
      const int ok = V::Bits(V::And(inside, V::Or(down, up)));
      if (ok == (1 << V::kWidth) - 1) {
        const auto hot = V::Gt(t, tp);
        V::Store(E + i, V::Select(hot, e, ep));
        V::Store(T + i, menisc ? tp : V::Select(hot, t, tp));
        V::Store(P + i, V::Load(s.Z + i));
        continue;
      }
      V::Store(s.En + i, e);
      V::Store(s.Tn + i, t);
      for (int l = 0; l < V::kWidth; ++l) s.Marked[marked++] = Mark(i + l, !(ok >> l & 1));
    }
  }
  for (int x = i % n; i < cnt; ++i, x = x + 1 == n ? 0 : x + 1) {
    const double xin = x == 0 ? 0.0 : X[i];
    const double S = Y[n + i] + -Y[i] + X[i + 1] + -xin + s.Z[i] + -P[i];
    const double e = E[i] + S * a.dt / cc[i];
    double t;
    if (kernel::TemperatureFromEnthalpyNear(a.EP, T[i], e, t)) {
      FinishNode(a, s, menisc, t, e, i, T, E, P);
      continue;
    }
    s.En[i] = e;
    s.Marked[marked++] = Mark(i, true);
  }
  return marked;
}

template <class V>
inline void SweepBody(const TSweepArgs& a, int z0, int z1, double* plane, const double* below,
                      const TSweepScratch& s) {
  const int n = a.n, m = a.m;
  const int nm = n * m;
  const kernel::TTables tab = Tables(a);
  for (int z = z0; z < z1; ++z) {
    const bool last = z == a.kk - 1;
    const int kind = (z == 0 || last) ? 0 : 1;
    double* Tz = a.T + static_cast<std::size_t>(z) * nm;
    double* Ez = a.E + static_cast<std::size_t>(z) * nm;
    const double* vx = a.vx[kind];
    const double* vy = a.vy[kind];
    const std::size_t zn = static_cast<std::size_t>(z) * n;
    const std::size_t bottom = static_cast<std::size_t>(m - 1) * n;

    // Flows from the old temperatures. y faces: the upper broad face (as the flow "towards row
    // −1" of the first row), between the rows, the lower broad face.
    FacePass<V>(a.vytop[kind], a.TOMH[z], Tz, a.QTOKXH + zn, a.ALFXH + zn, s.Y, n, true);
    ConductionPass<V>(a, vy, Tz, Tz + n, s.Y + n, nm - n);
    FacePass<V>(vy + bottom, a.TOMD[z], Tz + bottom, a.QTOKXD + zn, a.ALFXD + zn, s.Y + nm, n,
                false);
    // x faces over the whole slice (the pairs across a row's end are overwritten by the side
    // face of the row).
    ConductionPass<V>(a, vx, Tz, Tz + 1, s.X + 1, nm - 1);
    SideFacePass<V>(a, z, Tz, vx, s);
    // z faces.
    if (!last && below && z == z1 - 1) {
      // The next block may already be swept: its inflow plane, taken from the old field before
      // the step, is this flow.
      std::memcpy(s.Z, below, sizeof(double) * nm);
    } else if (!last) {
      ZFacePass<V>(a, a.czin, Tz, Tz + nm, Ez, s.Z, nm);
    } else {
      for (int i = 0; i < nm; ++i) s.Z[i] = -a.czend[i] * a.vps * Ez[i];
    }

    // New enthalpy and temperature; the long search only for the nodes that need it.
    const int marked = UpdatePass<V>(a, s, z == 0, plane, Ez, Tz, a.cc[kind], nm);
    for (int k = 0; k < marked; ++k) {
      const int i = s.Marked[k] >> 1;
      const double t = s.Marked[k] & 1 ? kernel::TemperatureFromEnthalpy(tab, Tz[i], s.En[i])
                                        : s.Tn[i];
      FinishNode(a, s, z == 0, t, s.En[i], i, Tz, Ez, plane);
    }
    if (a.KeepT) {
      std::memcpy(a.KeepT + static_cast<std::size_t>(z) * nm, Tz, sizeof(double) * nm);
      std::memcpy(a.KeepE + static_cast<std::size_t>(z) * nm, Ez, sizeof(double) * nm);
    }
  }
}

template <class V>
inline void PlaneBody(const TSweepArgs& a, int z, double* out) {
  const int nm = a.n * a.m;
  const double* T = a.T + static_cast<std::size_t>(z) * nm;
  const double* E = a.E + static_cast<std::size_t>(z) * nm;
  ZFacePass<V>(a, a.czin, T, T + nm, E, out, nm);
}

}  // namespace
}  // namespace tavora
