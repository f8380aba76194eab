// The time step of the solver: the fast sweep against the plain sweep bit for bit, the heat
// balance of a step, an adiabatic strand, symmetric cooling, and the per-node arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <tuple>

#include "konti_fixture.h"
#include "test_support.h"

namespace tavora::test {
namespace {

/// A host whose saved state is a scrambled field between 40 % and 100 % of the casting enthalpy,
/// so that the first steps cross phase changes and jump many table rows.
class ScrambledHost : public SteelHost {
 public:
  void ReadInitialEnthalpy(double fill, int iek, int jek, int kk, std::vector<double>& E) override {
    E.resize(static_cast<std::size_t>(iek) * jek * kk);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0.4, 1.0);
    for (double& e : E) e = fill * u(rng);
  }
};

struct SplitCase {
  int iek, jek, kk, threads, steps;
};

/// Every vector unit's sweep against the plain sweep of the scheme, on one thread and on two
/// (with the team's choice of threads switching between them, and with two fixed).
class KontiBitForBit : public ::testing::TestWithParam<std::tuple<SplitCase, TSweepKind, bool>> {};

TEST_P(KontiBitForBit, FastSweepEqualsPlainSweep) {
  const auto [p, kind, choose] = GetParam();
  if (!SweepSupported(kind)) GTEST_SKIP() << SweepName(kind) << " not on this processor";
  ScrambledHost host;
  FillRealisticMaps(host.maps_, p.iek, p.jek, p.kk, false);
  TKontiModel m;
  m.Host = &host;
  SetSmallStrand(m, p.iek, p.jek, p.kk);
  m.Threads = p.threads;
  m.ChooseThreads = choose;
  m.Kernel = kind;
  ASSERT_TRUE(m.StartVypoctu());
  ReferenceSweep ref(m);
  m.PrepareSteps();
  for (int s = 0; s < p.steps; ++s) {
    m.Step();
    ref.Step();
  }
  int differing = 0;
  for (int z = 1; z <= p.kk; ++z)
    for (int y = 1; y <= p.jek; ++y)
      for (int x = 1; x <= p.iek; ++x) {
        const std::size_t i = m.Index(x - 1, y - 1, z - 1);
        if (std::memcmp(&m.TTT[i], &ref.TTT[x][y][z], sizeof(double)) != 0 ||
            std::memcmp(&m.EEE[i], &ref.EEE[x][y][z], sizeof(double)) != 0) {
          if (++differing <= 3)
            ADD_FAILURE() << "node " << x << "," << y << "," << z << ": T " << m.TTT[i] << " vs "
                          << ref.TTT[x][y][z] << ", E " << m.EEE[i] << " vs " << ref.EEE[x][y][z];
        }
      }
  EXPECT_EQ(differing, 0);
  // The field must have moved away from its start for the comparison to mean something.
  EXPECT_LT(m.EEE[m.Index(0, 0, p.kk - 1)], m.EPnula * 0.99);
}

// Widths that leave vector remainders (5, 3, 2 nodes) and fill whole vectors (32), blocks of one
// slice, single slices and whole meshes.
INSTANTIATE_TEST_SUITE_P(
    Splits, KontiBitForBit,
    ::testing::Combine(::testing::Values(SplitCase{5, 4, 12, 1, 30}, SplitCase{5, 4, 12, 2, 30},
                                         SplitCase{8, 6, 37, 2, 25}, SplitCase{32, 15, 40, 2, 12},
                                         SplitCase{32, 15, 40, 1, 12}, SplitCase{8, 6, 37, 1, 25},
                                         SplitCase{8, 6, 37, 2, 1}, SplitCase{2, 2, 1, 2, 10},
                                         SplitCase{3, 2, 2, 2, 10}, SplitCase{13, 7, 20, 2, 30}),
                       ::testing::Values(TSweepKind::Plain, TSweepKind::Avx2, TSweepKind::Avx512),
                       ::testing::Bool()));

/// A strand of the default spacing along it (26 mm slices over 2 m) and across it.
void SetFineStrand(TKontiModel& m, SteelHost& host, double speed, double step) {
  const int iek = 8, jek = 9, kk = 78;
  FillRealisticMaps(host.maps_, iek, jek, kk, false);
  m.Host = &host;
  SetSmallStrand(m, iek, jek, kk);
  m.xek = 0.17;  // 24 mm across the half width, 26 mm through the thickness
  m.vmpm = speed;
  m.ckk = step;
}

struct OperatingPoint {
  double speed, step;  // m/min, s
};

class KontiStability : public ::testing::TestWithParam<OperatingPoint> {};

// Over the whole range of speeds and steps the program accepts, the field stays between the
// coldest surroundings and the casting temperature once the strand has passed the whole mesh,
// and a step is split exactly when its longer variant exceeds the stability limit of the
// temperatures the field holds.
TEST_P(KontiStability, FieldStaysBetweenSurroundingsAndCastingTemperature) {
  const OperatingPoint p = GetParam();
  MessageRecorder messages;
  SteelHost host;
  TKontiModel m;
  SetFineStrand(m, host, p.speed, p.step);
  ASSERT_TRUE(m.StartVypoctu());
  m.PrepareSteps();
  const double limit = m.StableStep();
  ASSERT_GT(limit, 0.0);
  const bool split = 1.5 * p.step > limit;
  EXPECT_EQ(m.SubSteps() > 1, split) << "limit " << limit;
  EXPECT_LE(1.5 * p.step / m.SubSteps(), limit);
  EXPECT_EQ(messages.Count(130), split ? 1 : 0);

  const double passage = 1.5 * 2.0 / (p.speed / 60.0);  // 1.5 strand passages, s
  double t = 0;
  while (t < passage) {
    m.Step();
    t += m.LastStep();
  }
  const double coldest = 20.0;  // lowest surroundings temperature of the maps
  for (std::size_t i = 0; i < m.TTT.size(); ++i) {
    ASSERT_TRUE(std::isfinite(m.EEE[i]));
    ASSERT_GE(m.TTT[i], coldest) << "node " << i;
    ASSERT_LE(m.TTT[i], m.tp) << "node " << i;
  }
  // Below the mould the centre cools monotonically along the strand.
  const int centre = m.jek / 2;
  for (int z = m.kk * 15 / 100 + 2; z + 1 < m.kk; ++z)
    ASSERT_LE(m.TTT[m.Index(0, centre, z + 1)], m.TTT[m.Index(0, centre, z)] + 1e-9)
        << "slice " << z;
  // The split is chosen again as the field cools: the bound then covers the colder nodes too.
  const bool split_now = 1.5 * p.step > m.StableStep();
  EXPECT_EQ(m.SubSteps() > 1, split_now);
  EXPECT_LE(1.5 * p.step / m.SubSteps(), m.StableStep());
  EXPECT_EQ(messages.Count(130) > 0, split || split_now);
}

INSTANTIATE_TEST_SUITE_P(Range, KontiStability,
                         ::testing::Values(OperatingPoint{0.3, 0.5}, OperatingPoint{1.0, 0.5},
                                           OperatingPoint{2.4, 0.5}, OperatingPoint{6.0, 0.5},
                                           OperatingPoint{10.0, 0.5}, OperatingPoint{1.0, 2.0},
                                           OperatingPoint{10.0, 2.0}, OperatingPoint{2.4, 0.01}));

// A split step is the plain sweep run with the parts, bit for bit; the step itself keeps its
// length for the clocks.
TEST(KontiStability, SplitStepIsThePlainSweepInParts) {
  SteelHost host;
  TKontiModel m;
  SetFineStrand(m, host, 6.0, 0.5);
  ASSERT_TRUE(m.StartVypoctu());
  ReferenceSweep ref(m);
  m.PrepareSteps();
  const int parts = m.SubSteps();
  ASSERT_GT(parts, 1);
  for (int s = 0; s < 20; ++s) {
    m.Step();
    ref.Step(parts);
  }
  EXPECT_EQ(m.LastStep(), 0.75);
  for (int z = 1; z <= m.kk; ++z)
    for (int y = 1; y <= m.jek; ++y)
      for (int x = 1; x <= m.iek; ++x) {
        const std::size_t i = m.Index(x - 1, y - 1, z - 1);
        ASSERT_EQ(std::memcmp(&m.EEE[i], &ref.EEE[x][y][z], sizeof(double)), 0)
            << "node " << x << "," << y << "," << z;
      }
}

/// Stored heat Σ E · V over the cells, J, with cell volumes worked out independently.
long double StoredHeat(const TKontiModel& m) {
  const double dx = m.xek / (m.iek - 1), dy = m.yek / (m.jek - 1), dz = m.zek / (m.kk - 1);
  long double h = 0;
  for (int z = 0; z < m.kk; ++z)
    for (int y = 0; y < m.jek; ++y)
      for (int x = 0; x < m.iek; ++x) {
        const double vx = (x == 0 || x == m.iek - 1) ? dx / 2 : dx;
        const double vy = (y == 0 || y == m.jek - 1) ? dy / 2 : dy;
        const double vz = (z == 0 || z == m.kk - 1) ? dz / 2 : dz;
        h += static_cast<long double>(m.EEE[m.Index(x, y, z)]) * vx * vy * vz;
      }
  return h;
}

TEST(KontiStep, HeatBalanceOfOneStep) {
  // Change of stored heat = advection in at the meniscus − advection out at the end − the
  // losses of the three cooled faces, all from the old field; the interior flows cancel.
  SteelHost host;
  const int iek = 6, jek = 5, kk = 14;
  FillRealisticMaps(host.maps_, iek, jek, kk, false);
  TKontiModel m;
  m.Host = &host;
  SetSmallStrand(m, iek, jek, kk);
  m.Threads = 2;
  ASSERT_TRUE(m.StartVypoctu());
  m.PrepareSteps();
  for (int s = 0; s < 9; ++s) m.Step();  // next step is 0.75 s

  const double dx = m.xek / (iek - 1), dy = m.yek / (jek - 1), dz = m.zek / (kk - 1);
  auto ex = [&](int x) { return (x == 0 || x == iek - 1) ? dx / 2 : dx; };
  auto ey = [&](int y) { return (y == 0 || y == jek - 1) ? dy / 2 : dy; };
  auto ez = [&](int z) { return (z == 0 || z == kk - 1) ? dz / 2 : dz; };
  const TBoundaryMaps& b = m.Maps;
  long double flows = 0, scale = 0;
  auto add = [&](double w) {
    flows += w;
    scale += std::fabs(w);
  };
  for (int y = 0; y < jek; ++y)
    for (int x = 0; x < iek; ++x) {
      add(ex(x) * ey(y) * m.vps * m.EPnula);
      add(-(ex(x) * ey(y) * m.vps * m.EEE[m.Index(x, y, kk - 1)]));
    }
  for (int z = 0; z < kk; ++z) {
    // The meniscus slice computes its flows with the casting temperature.
    auto T = [&](int x, int y) { return z == 0 ? m.tp : m.TTT[m.Index(x, y, z)]; };
    for (int x = 0; x < iek; ++x) {
      add(kernel::FaceFlow(ex(x) * ez(z), b.TOMH[z], T(x, 0), b.QTOKXH[z * iek + x],
                           b.ALFXH[z * iek + x]));
      add(kernel::FaceFlow(ex(x) * ez(z), b.TOMD[z], T(x, jek - 1), b.QTOKXD[z * iek + x],
                           b.ALFXD[z * iek + x]));
    }
    for (int y = 0; y < jek; ++y)
      add(kernel::FaceFlow(ey(y) * ez(z), b.TOMY[z], T(iek - 1, y), b.QTOKY[z * jek + y],
                           b.ALFY[z * jek + y]));
  }
  const long double before = StoredHeat(m);
  m.Step();
  ASSERT_EQ(m.LastStep(), 0.75);
  const long double change = StoredHeat(m) - before;
  const long double expected = flows * 0.75L;
  EXPECT_NEAR(static_cast<double>(change), static_cast<double>(expected),
              static_cast<double>(scale * 0.75L * 1e-10L));
  EXPECT_GT(static_cast<double>(std::fabs(expected)), 1e3);  // a real imbalance was measured
}

TEST(KontiStep, AdiabaticStrandStaysAtCastingTemperature) {
  SteelHost host;
  const int iek = 7, jek = 5, kk = 16;
  host.maps_.Resize(iek, jek, kk);
  for (int z = 0; z < kk; ++z) host.maps_.TOMH[z] = host.maps_.TOMD[z] = host.maps_.TOMY[z] = 1545;
  TKontiModel m;
  m.Host = &host;
  SetSmallStrand(m, iek, jek, kk);
  ASSERT_TRUE(m.StartVypoctu());
  for (int s = 0; s < 40; ++s) m.Step();
  for (std::size_t i = 0; i < m.TTT.size(); ++i) {
    ASSERT_NEAR(m.TTT[i], 1545.0, 1e-9) << "node " << i;
    ASSERT_NEAR(m.EEE[i], m.EPnula, m.EPnula * 1e-13) << "node " << i;
  }
}

TEST(KontiStep, EqualBroadFacesGiveSymmetricThickness) {
  SteelHost host;
  const int iek = 6, jek = 7, kk = 20;
  FillRealisticMaps(host.maps_, iek, jek, kk, true);
  TKontiModel m;
  m.Host = &host;
  SetSmallStrand(m, iek, jek, kk);
  ASSERT_TRUE(m.StartVypoctu());
  for (int s = 0; s < 60; ++s) m.Step();
  double worst = 0;
  for (int z = 0; z < kk; ++z)
    for (int y = 0; y < jek / 2; ++y)
      for (int x = 0; x < iek; ++x)
        worst =
            std::max(worst, std::fabs(m.TTT[m.Index(x, y, z)] - m.TTT[m.Index(x, jek - 1 - y, z)]));
  EXPECT_LT(worst, 1e-8);
  // The faces have cooled well below the centre.
  EXPECT_LT(m.TTT[m.Index(0, 0, kk - 1)], m.TTT[m.Index(0, jek / 2, kk - 1)] - 50);
}

TEST(KontiKernel, FaceCoefficientsOfTheWorkedExample) {
  EXPECT_NEAR(TKontiModel::RadiationCoefficient(30, 1000), 110.83, 0.005);
  EXPECT_NEAR(TKontiModel::ConvectionCoefficient(30, 1000), 8.296, 0.0005);
  EXPECT_NEAR(kernel::FaceCoefficient(30, 1000, 0, 50), 160.83, 0.005);
  // Below the surroundings neither radiation nor convection cools.
  EXPECT_EQ(TKontiModel::RadiationCoefficient(30, 20), 0.0);
  EXPECT_EQ(TKontiModel::ConvectionCoefficient(30, 30), 0.0);
  // A small α loses against natural convection; the short cut for large α keeps the value.
  EXPECT_EQ(kernel::FaceCoefficient(30, 1000, 0, 5),
            kernel::RadiationCoefficient(30, 1000) + kernel::ConvectionCoefficient(30, 1000));
  EXPECT_EQ(kernel::FaceCoefficient(30, 1000, 0, 500),
            kernel::RadiationCoefficient(30, 1000) + 500.0);
  // An imposed flux at the surroundings temperature stays finite; otherwise q / |ΔT| wins.
  EXPECT_EQ(kernel::FaceCoefficient(100, 100, 1e6, 0), 1e6);
  EXPECT_NEAR(kernel::FaceCoefficient(35, 1035, 1e6, 0), 1000.0, 1e-9);
  EXPECT_EQ(kernel::FaceFlow(2.0, 100, 100, 1e6, 0), 0.0);
}

class KernelTables : public ::testing::Test {
 protected:
  void SetUp() override {
    SteelHost host;
    K.resize(kernel::kTableRows);
    dK.resize(kernel::kTableRows);
    EP.resize(kernel::kTableRows);
    for (int T = 1; T <= 1600; ++T) {
      K[T] = host.Conductivity(T);
      EP[T] = host.Enthalpy(T) * 7400.0;
    }
    K[0] = K[1];
    K[1601] = K[1600];
    EP[1601] = EP[1600];
    for (int i = 0; i + 1 < kernel::kTableRows; ++i) dK[i] = K[i + 1] - K[i];
    t = kernel::TTables{K.data(), dK.data(), EP.data(), 600.0};
  }
  std::vector<double> K, dK, EP;
  kernel::TTables t;
};

TEST_F(KernelTables, NearInversionEqualsTheSearchBitForBit) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> ut(-5.0, 1610.0), step(-3.0, 3.0);
  int near = 0;
  for (int n = 0; n < 200000; ++n) {
    const double T0 = ut(rng);
    const double Tt = std::clamp(T0 + step(rng) * (n % 7 == 0 ? 40 : 1), 0.0, 1605.0);
    // The enthalpy of a target temperature near the guess (now and then far from it, at the
    // table's ends, or none at all).
    const int i = static_cast<int>(std::min(Tt, 1600.0));
    double E = EP[i] + (Tt - i) * (EP[i + 1] - EP[i]) + (Tt > 1600 ? (Tt - 1600) * 6e6 : 0.0);
    if (n % 97 == 0) E = 0.0;
    double fast = 0;
    if (kernel::TemperatureFromEnthalpyNear(EP.data(), T0, E, fast)) {
      ++near;
      const double slow = kernel::TemperatureFromEnthalpy(t, T0, E);
      ASSERT_EQ(std::memcmp(&fast, &slow, sizeof(double)), 0)
          << "guess " << T0 << " E " << E << ": " << fast << " vs " << slow;
    }
  }
  EXPECT_GT(near, 30000);
}

TEST_F(KernelTables, InversionEndsAndLookups) {
  EXPECT_EQ(kernel::TemperatureFromEnthalpy(t, 1000, 0.0), 600.0);  // no enthalpy: Tminimal
  EXPECT_EQ(kernel::TemperatureFromEnthalpy(t, 1000, -5.0), 600.0);
  EXPECT_EQ(kernel::TemperatureFromEnthalpy(t, 1590, EP[1600] * 2), 1600.0);  // above the table
  EXPECT_EQ(kernel::TemperatureFromEnthalpy(t, 1601.4, EP[1600] * 2), 1600.0);
  const double below = kernel::TemperatureFromEnthalpy(t, 3, EP[1] / 4);  // under row 1
  EXPECT_NEAR(below, 0.25, 1e-12);
  EXPECT_NEAR(kernel::TemperatureFromEnthalpy(t, 200, EP[1000] + 0.5 * (EP[1001] - EP[1000])),
              1000.5, 1e-9);
  EXPECT_NEAR(kernel::TemperatureFromEnthalpy(t, 1599.7, EP[1200]), 1200.0, 1e-9);
  // Guesses outside the table and NaN never index outside it.
  EXPECT_NEAR(kernel::TemperatureFromEnthalpy(t, -40, EP[10]), 10.0, 1e-9);
  EXPECT_NEAR(kernel::TemperatureFromEnthalpy(t, 1e9, EP[10]), 10.0, 1e-9);
  EXPECT_NEAR(kernel::TemperatureFromEnthalpy(t, std::nan(""), EP[10]), 10.0, 1e-9);
  EXPECT_EQ(kernel::Conductivity(t, 5000.0), K[1600]);
  EXPECT_EQ(kernel::Conductivity(t, -3.0), K[0]);
  EXPECT_EQ(kernel::Conductivity(t, std::nan("")), K[0]);
  EXPECT_DOUBLE_EQ(kernel::Conductivity(t, 100.25), K[100] + 0.25 * (K[101] - K[100]));
}

}  // namespace
}  // namespace tavora::test
