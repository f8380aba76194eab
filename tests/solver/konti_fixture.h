// Small solver set-ups shared by the solver tests: a steel-like host, realistic boundary maps,
// and the plain sweep of the scheme on arrays of arrays (indices from 1, x-inner loops) that the
// fast step must reproduce bit for bit.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "solver/konti_model.h"
#include "solver/step_kernel.h"

namespace tavora::test {

/// A carbon steel in round figures: capacity 680 J/(kg·K) solid, 800 liquid, latent heat
/// 260 kJ/kg released linearly between 1450 and 1520 °C, conductivity falling from 45 to 28.
class SteelHost : public TKontiHost {
 public:
  // Falls linearly from 45 at 0 °C to about 30.5 just below 1450 °C, then holds at 28.0 from 1450
  // °C upward.
  double Conductivity(double T) override { return T < 1450 ? 45.0 - 0.01 * T : 28.0; }
  // The three pieces meet: at 1450 °C both give 986000 J/kg, and at 1520 °C both give 1293600.
  // Halfway through the mushy range, at 1485 °C, it gives 1009800 + 130000.
  double Enthalpy(double T) override {
    const double ts = 1450, tl = 1520, L = 260e3;
    if (T <= ts) return 680.0 * T;
    if (T < tl) return 680.0 * T + L * (T - ts) / (tl - ts);
    return 680.0 * tl + L + 800.0 * (T - tl);
  }
  double Density(double) override { return 7400.0; }
  // Leaves the caller's maps untouched until `maps_` has been filled, which is detected by an
  // empty `TOMH`. After that it copies every map.
  void CopyBoundaryMaps(TBoundaryMaps& maps) override {
    if (!maps_.TOMH.empty()) maps = maps_;
  }
  TBoundaryMaps maps_;
};

/// Mould (imposed flux), sprays (coefficients varying along and across) and air at the end,
/// on both broad faces and the side; `same_faces` gives both broad faces the same maps.
inline void FillRealisticMaps(TBoundaryMaps& b, int iek, int jek, int kk, bool same_faces) {
  // Sizes the maps first. Per-x maps are flattened as z·iek + x, and per-y maps as z·jek + y.
  b.Resize(iek, jek, kk);
  for (int z = 0; z < kk; ++z) {
    // With kk = 40, the mould is slices 0–5 (6/40 is not below 0.15) and air is slices 33–39
    // (32/40 is not above 0.8).
    const double f = static_cast<double>(z) / kk;
    const bool mould = f < 0.15;
    const bool air = f > 0.8;
    b.TOMH[z] = mould ? 35.0 : (air ? 30.0 : 20.0);
    b.TOMD[z] = same_faces ? b.TOMH[z] : b.TOMH[z] + 5.0;
    b.TOMY[z] = b.TOMH[z];
    for (int x = 0; x < iek; ++x) {
      // The imposed flux exists only in the mould and drops along z and across x. Slice 0, node 0
      // gets 1.6e6.
      const double q = mould ? 1.6e6 - 4e5 * f - 1e4 * x : 0.0;
      // The mould has no coefficient, and air gives 5 on odd x only. Sprays cycle through 300, 340
      // … 460 as (x + z) % 5 changes.
      const double a = mould || air ? (air && x % 2 ? 5.0 : 0.0) : 300.0 + 40.0 * ((x + z) % 5);
      b.QTOKXH[z * iek + x] = q;
      b.ALFXH[z * iek + x] = a;
      b.QTOKXD[z * iek + x] = same_faces ? q : 0.9 * q;
      b.ALFXD[z * iek + x] = same_faces ? a : a * 1.1;
    }
    for (int y = 0; y < jek; ++y) {
      b.QTOKY[z * jek + y] = mould ? 1.2e6 : 0.0;
      // The side coefficient grows toward the middle: with jek = 3 it runs 150, 160, 150.
      b.ALFY[z * jek + y] = mould || air ? 0.0 : 150.0 + 10.0 * std::min(y, jek - 1 - y);
    }
  }
}

/// Sets the scalar inputs of a small strand of iek × jek × kk nodes.
inline void SetSmallStrand(TKontiModel& m, int iek, int jek, int kk) {
  m.iek = iek;
  m.jek = jek;
  m.kk = kk;
  m.xek = 0.75;
  m.yek = 0.205;
  m.zek = 2.0;
  m.tp = 1545;
  m.vmpm = 1.2;
  m.ckk = 0.5;
  m.tisk = 5;
  m.SlabLength = 2000;
  // The divisor is guarded so that kk = 1 does not divide by zero. With kk = 40 the spacing is
  // 2000/39.
  m.Slabdz = 2000.0 / (kk - 1 > 0 ? kk - 1 : 1);
  m.Slabnz = kk;
  m.CasterLength = 2000;
}

/// The scheme as one plain sweep, indices from 1 and arrays of arrays, x innermost.
class ReferenceSweep {
 public:
  using A1 = std::vector<double>;
  using A2 = std::vector<A1>;
  using A3 = std::vector<A2>;

  // Copies the model into 1-based arrays, leaving index 0 and the kk + 1 slot as padding or
  // boundary faces.
  explicit ReferenceSweep(const TKontiModel& m)
      : iek(m.iek),
        jek(m.jek),
        kk(m.kk),
        tp(m.tp),
        vps(m.vps),
        EPnula(m.EPnula),
        ckk(m.ckk),
        Tminimal(m.Tminimal) {
    // Reads the even-indexed entries of the model's tables.
    K.resize(kernel::kTableRows);
    EP.resize(kernel::kTableRows);
    for (int i = 0; i < kernel::kTableRows; ++i) {
      K[i] = m.KPOLE0[i * 2];
      EP[i] = m.EPOLE0[i * 2];
    }
    auto a3 = [&](int zs) { return A3(iek + 1, A2(jek + 1, A1(zs, 0.0))); };
    TTT = a3(kk + 2);
    EEE = a3(kk + 2);
    VVX = a3(kk + 2);
    VVY = a3(kk + 2);
    VVZ = a3(kk + 2);
    CC = a3(kk + 1);
    for (int z = 1; z <= kk; ++z)
      for (int y = 1; y <= jek; ++y)
        for (int x = 1; x <= iek; ++x) {
          TTT[x][y][z] = m.TTT[m.Index(x - 1, y - 1, z - 1)];
          EEE[x][y][z] = m.EEE[m.Index(x - 1, y - 1, z - 1)];
        }
    // Chained assignment gives all four maps the same zeroed shape before they are filled.
    ALFXH = ALFXD = QTOKXH = QTOKXD = A2(iek + 1, A1(kk + 2, 0.0));
    ALFY = QTOKY = A2(jek + 1, A1(kk + 2, 0.0));
    TOMH = TOMD = TOMY = A1(kk + 2, 0.0);
    const TBoundaryMaps& b = m.Maps;
    for (int z = 1; z <= kk; ++z) {
      for (int x = 1; x <= iek; ++x) {
        ALFXH[x][z] = b.ALFXH[(z - 1) * iek + x - 1];
        ALFXD[x][z] = b.ALFXD[(z - 1) * iek + x - 1];
        QTOKXH[x][z] = b.QTOKXH[(z - 1) * iek + x - 1];
        QTOKXD[x][z] = b.QTOKXD[(z - 1) * iek + x - 1];
      }
      for (int y = 1; y <= jek; ++y) {
        ALFY[y][z] = b.ALFY[(z - 1) * jek + y - 1];
        QTOKY[y][z] = b.QTOKY[(z - 1) * jek + y - 1];
      }
      TOMH[z] = b.TOMH[z - 1];
      TOMD[z] = b.TOMD[z - 1];
      TOMY[z] = b.TOMY[z - 1];
    }
    // Mesh coefficients.
    const double dx = m.xek / (iek - 1), dy = m.yek / (jek - 1),
                 dz = kk > 1 ? m.zek / (kk - 1) : m.zek;
    // DDZU[z] is the spacing between slices z−1 and z, with 1 at the two outer faces. DDZ is the
    // slice thickness, halved at both ends.
    DDZU = DDZ = A1(kk + 2, 0.0);
    DDZU[1] = 1;
    for (int z = 2; z <= kk; ++z) DDZU[z] = dz;
    DDZU[kk + 1] = 1;
    DDZ[1] = dz / 2;
    for (int z = 2; z <= kk - 1; ++z) DDZ[z] = dz;
    DDZ[kk] = dz / 2;
    auto dxe = [&](int x) { return x == 1 || x == iek ? dx / 2 : dx; };
    auto dye = [&](int y) { return y == 1 || y == jek ? dy / 2 : dy; };
    // For x < iek this is the face area over dx toward the next node. At x = iek it is the
    // boundary face's bare area, to be multiplied by a transfer coefficient.
    for (int x = 1; x <= iek; ++x)
      for (int y = 1; y <= jek; ++y)
        for (int z = 1; z <= kk; ++z)
          VVX[x][y][z] = x < iek ? dye(y) * DDZ[z] / dx : dye(y) * DDZ[z];
    // y runs from 0, so faces 0 and jek are the two broad-face boundaries.
    for (int y = 0; y <= jek; ++y)
      for (int x = 1; x <= iek; ++x)
        for (int z = 1; z <= kk; ++z)
          VVY[x][y][z] = (y > 0 && y < jek) ? dxe(x) * DDZ[z] / dy : dxe(x) * DDZ[z];
    // Faces z = 1 and kk + 1 are the inflow and outflow; DDZU = 1 there, so they hold the bare
    // area.
    for (int z = 1; z <= kk + 1; ++z)
      for (int x = 1; x <= iek; ++x)
        for (int y = 1; y <= jek; ++y) VVZ[x][y][z] = dxe(x) * dye(y) / DDZU[z];
    // This is the node's volume; a corner node gets (dx/2)(dy/2)(dz/2).
    for (int x = 1; x <= iek; ++x)
      for (int y = 1; y <= jek; ++y)
        for (int z = 1; z <= kk; ++z) CC[x][y][z] = dxe(x) * dye(y) * DDZ[z];
  }

  // Clamps to 0–1600 °C and interpolates between whole degrees, so 1600 reads K[1601]. For
  // example, 1200.25 gives K[1200] + 0.25·(K[1201] − K[1200]).
  double Cond(double T) const {
    double c = T >= 0.0 ? T : 0.0;
    c = c <= 1600.0 ? c : 1600.0;
    const int i = static_cast<int>(c);
    const double f = c - i;
    return K[i] + f * (K[i + 1] - K[i]);
  }
  double TFromE(double guess, double E) const {
    kernel::TTables t{K.data(), K.data(), EP.data(), Tminimal};  // the search reads EP only
    return kernel::TemperatureFromEnthalpy(t, guess, E);
  }
  // With an imposed flux, the returned coefficient times (Tm − T) gives a magnitude of q, since
  // the difference is floored at kFluxMinDifference. Radiation wins if it is larger. Without a
  // flux, it is radiation plus the larger of alpha and convection.
  double W(double Tm, double T, double q, double alpha) const {
    using namespace kernel;
    if (q > 0) {
      double d = std::fabs(Tm - T);
      if (d < kFluxMinDifference) d = kFluxMinDifference;
      return std::max(q / d, RadiationCoefficient(Tm, T));
    }
    return RadiationCoefficient(Tm, T) + std::max(alpha, ConvectionCoefficient(Tm, T));
  }

  /// One step of the scheme, in `parts` equal sweeps (as the solver splits a step that exceeds
  /// its stability limit).
  void Step(int parts = 1) {
    // Alternates step lengths starting from dt = 0. With ckk = 0.5 it gives 0.5, 0.75, 0.5, and so
    // on.
    dt = dt == ckk ? 1.5 * ckk : ckk;
    if (parts == 1) {
      Sweep(dt);
      return;
    }
    for (int p = 0; p < parts; ++p) Sweep(dt / parts);
  }

  // Updates nodes in place, z then y then x, so later nodes see neighbours already updated. Each
  // face flux is computed once, and the next node along takes its negation. This order is what the
  // fast step must match bit for bit.
  void Sweep(double step) {
    A2 pf(iek + 1, A1(jek + 1, 0.0)), pin = pf;
    A1 rf(iek + 1, 0.0), rin = rf;
    for (int y = 1; y <= jek; ++y)
      for (int x = 1; x <= iek; ++x) {
        // Pins the meniscus slice at the casting temperature. Inflow through face 1 carries EPnula
        // at the strand speed.
        TTT[x][y][1] = tp;
        pf[x][y] = -VVZ[x][y][1] * vps * EPnula;
      }
    double c = 0;
    for (int z = 1; z <= kk; ++z) {
      // `c` is only updated while a next slice exists; the last slice uses the outflow branch
      // instead.
      if (z < kk) c = vps * DDZU[z + 1];
      for (int x = 1; x <= iek; ++x) {
        const double T = TTT[x][1][z];
        // Fills the boundary flux of face y = 0 for this slice, which y = 1 then reads negated as
        // its incoming flux.
        rf[x] = -(VVY[x][0][z] * W(TOMH[z], T, QTOKXH[x][z], ALFXH[x][z]) * (TOMH[z] - T));
      }
      for (int y = 1; y <= jek; ++y) {
        double xf = 0, xin = 0;
        for (int x = 1; x <= iek; ++x) {
          const double T = TTT[x][y][z], E = EEE[x][y][z];
          // The incoming fluxes must be saved before the outgoing ones overwrite the same slots.
          pin[x][y] = -pf[x][y];
          rin[x] = -rf[x];
          xin = -xf;
          if (z == kk) {
            pf[x][y] = -VVZ[x][y][kk + 1] * vps * E;
          } else {
            const double Tn = TTT[x][y][z + 1];
            const double k = Cond((T + Tn) / 2);
            // Conduction toward the next slice, minus advection of this node's enthalpy.
            pf[x][y] = VVZ[x][y][z + 1] * k * (Tn - T) - VVZ[x][y][z + 1] * c * E;
          }
          if (y == jek) {
            rf[x] = VVY[x][jek][z] * W(TOMD[z], T, QTOKXD[x][z], ALFXD[x][z]) * (TOMD[z] - T);
          } else {
            const double Tn = TTT[x][y + 1][z];
            rf[x] = VVY[x][y][z] * Cond((T + Tn) / 2) * (Tn - T);
          }
          if (x == iek) {
            xf = VVX[iek][y][z] * W(TOMY[z], T, QTOKY[y][z], ALFY[y][z]) * (TOMY[z] - T);
          } else {
            const double Tn = TTT[x + 1][y][z];
            xf = VVX[x][y][z] * Cond((T + Tn) / 2) * (Tn - T);
          }
          const double S = rf[x] + rin[x] + xf + xin + pf[x][y] + pin[x][y];
          // An explicit update: the net flux of the six faces times the step, divided by the node
          // volume.
          const double En = E + S * step / CC[x][y][z];
          EEE[x][y][z] = En;
          TTT[x][y][z] = TFromE(T, En);
          // A node can never exceed the casting temperature; if it does, it is reset to the inflow
          // enthalpy.
          if (TTT[x][y][z] > tp) {
            TTT[x][y][z] = tp;
            EEE[x][y][z] = EPnula;
          }
          if (z == 1) TTT[x][y][1] = tp;
        }
      }
    }
  }

  int iek, jek, kk;
  // dt starts at 0, so the first Step uses ckk.
  double tp, vps, EPnula, ckk, Tminimal, dt = 0;
  A1 K, EP;
  A3 TTT, EEE, VVX, VVY, VVZ, CC;
  A1 DDZU, DDZ, TOMH, TOMD, TOMY;
  A2 ALFXH, ALFXD, ALFY, QTOKXH, QTOKXD, QTOKY;
};

}  // namespace tavora::test
