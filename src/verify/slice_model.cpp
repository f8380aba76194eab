/*
 * Models a two-dimensional cross-section carried down the strand with explicit steps, as a
 * reference for the plant. RunSlice checks the setup and builds a TSection whose nodes all start
 * at the casting temperature. It chooses a step no larger than StableStep and steps while the
 * section travels Length at the casting speed. TSection keeps enthalpy per node and gets
 * temperature by inverting the enthalpy table. Heat moves between neighbours by the conductivity
 * table and through three faces, whose α, flux and surroundings TLaidFace interpolates along the
 * strand. The hottest node gives the pool and metallurgical lengths; the width-centre column gives
 * the shells and surfaces.
 */
#include "verify/slice_model.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace tavora {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kStepMargin = 0.9;
constexpr double kSeriesEvery = 0.02;  // m between the plots' samples
constexpr double kFluxFloor = 1.0;     // K: an imposed flux over a smaller difference counts as over 1 K

double Emissivity(double T) { return 0.78828571429 + 0.0003375 * T - 0.0000004017857143 * T * T; }

// Coefficient W/(m²·K) of radiation between T and surroundings Tm, °C. The constant 5.67 with
// temperatures over 100 is the Stefan–Boltzmann constant rescaled. It is zero unless T is hotter.
double Radiation(double Tm, double T) {
  if (!(T > Tm)) return 0.0;
  const double a = std::pow((T + 273.15) / 100.0, 4), b = std::pow((Tm + 273.15) / 100.0, 4);
  return 5.67 * Emissivity(T) * (a - b) / (T - Tm);
}

// Natural-convection coefficient, zero unless the steel is hotter than its surroundings.
double Convection(double Tm, double T) { return T > Tm ? 0.84 * std::pow(T - Tm, 0.333) : 0.0; }

/// A property table with linear interpolation between whole degrees.
class TTable {
 public:
  explicit TTable(const std::vector<double>& v) : v_(v) {
    if (v_.size() < 3) throw std::runtime_error("property table too short");
  }
  // T is clamped to [0, rows − 2] so that i + 1 stays in the table. For example, 1520.4 °C gives
  // v[1520] + 0.4 · (v[1521] − v[1520]).
  double At(double T) const {
    const double c = std::clamp(T, 0.0, static_cast<double>(v_.size() - 2));
    const auto i = static_cast<std::size_t>(c);
    return v_[i] + (c - static_cast<double>(i)) * (v_[i + 1] - v_[i]);
  }
  /// The temperature of a (rising) table value, searched from the row of `guess`.
  double Inverse(double value, double guess) const {
    const std::size_t last = v_.size() - 1;
    std::size_t i = static_cast<std::size_t>(std::clamp(guess, 0.0, static_cast<double>(last - 1)));
    while (i > 0 && v_[i] > value) --i;
    while (i + 1 < last && v_[i + 1] < value) ++i;
    const double span = v_[i + 1] - v_[i];
    const double f = span > 0 ? (value - v_[i]) / span : 0.0;
    return static_cast<double>(i) + std::clamp(f, 0.0, 1.0);
  }
  std::size_t Rows() const { return v_.size(); }
  double operator[](std::size_t i) const { return v_[i]; }

 private:
  // Only a reference: the setup's vectors must outlive the table and so the section.
  const std::vector<double>& v_;
};

/// One face's maps laid on the section's nodes: per map row, per node, α and q.
struct TLaidFace {
  std::vector<double> Position;  ///< m
  std::vector<double> Alpha, Flux, Surroundings;
  int Nodes = 0;

  // Map columns are evenly spaced across the face and interpolated onto node positions. For
  // example, 5 columns on 0.8 m give a 0.2 m pitch, and a node at 0.3 m takes p = 1.5, a = 1, w =
  // 0.5.
  TLaidFace(const TFaceMaps& m, int nodes, double length_across) : Nodes(nodes) {
    if (m.Rows < 1 || m.Across < 2) throw std::runtime_error("boundary map without rows");
    const double pitch = length_across / (m.Across - 1);
    const double h = length_across / (nodes - 1);
    for (int r = 0; r < m.Rows; ++r) {
      Position.push_back(m.Position[r] / 1000.0);
      Surroundings.push_back(m.Surroundings[r]);
      for (int n = 0; n < nodes; ++n) {
        const double p = std::min(n * h / pitch, m.Across - 1.0);
        // Keeps a + 1 inside the map at the last node, where w becomes 1.
        const int a = std::min(static_cast<int>(p), m.Across - 2);
        const double w = p - a;
        const std::size_t at = static_cast<std::size_t>(r) * m.Across + a;
        Alpha.push_back((1 - w) * m.Alpha[at] + w * m.Alpha[at + 1]);
        Flux.push_back((1 - w) * m.Flux[at] + w * m.Flux[at + 1]);
      }
    }
  }

  /// The values at distance z (m), by linear interpolation between rows.
  void At(double z, std::vector<double>& alpha, std::vector<double>& flux, double& tm) const {
    // Above the first row, z takes row 0. Past the last row, a and b both become the last row with
    // w = 0, so the end rows' values hold beyond the map.
    const auto upper = std::upper_bound(Position.begin(), Position.end(), z);
    std::size_t b = static_cast<std::size_t>(upper - Position.begin());
    std::size_t a = b == 0 ? 0 : b - 1;
    b = std::min(b, Position.size() - 1);
    const double w = b > a ? std::clamp((z - Position[a]) / (Position[b] - Position[a]), 0.0, 1.0) : 0.0;
    tm = (1 - w) * Surroundings[a] + w * Surroundings[b];
    for (int n = 0; n < Nodes; ++n) {
      const std::size_t i = a * Nodes + n, j = b * Nodes + n;
      alpha[n] = (1 - w) * Alpha[i] + w * Alpha[j];
      flux[n] = (1 - w) * Flux[i] + w * Flux[j];
    }
  }

  double MaxAlpha() const { return Alpha.empty() ? 0 : *std::max_element(Alpha.begin(), Alpha.end()); }
  double MinSurroundings() const { return *std::min_element(Surroundings.begin(), Surroundings.end()); }
};

/// The section: nodes [j · nx + i], j through the thickness from the small-radius face, i
/// across the half width from the centre plane.
class TSection {
 public:
  // Node counts come from rounding and spacings are recomputed, so nodes span the section exactly.
  // For example, 0.8 m at 0.03 m gives 26.67, rounded to 27 intervals, 28 nodes, hx = 0.8/27.
  explicit TSection(const TSliceSetup& s)
      : s_(s), H_(s.Enthalpy), K_(s.Conductivity),
        nx_(static_cast<int>(std::lround(s.HalfWidth / s.WidthSpacing)) + 1),
        ny_(static_cast<int>(std::lround(s.Thickness / s.Spacing)) + 1),
        hx_(s.HalfWidth / (nx_ - 1)), hy_(s.Thickness / (ny_ - 1)),
        top_(s.Faces.at(0), nx_, s.HalfWidth), bottom_(s.Faces.at(1), nx_, s.HalfWidth),
        side_(s.Faces.at(2), ny_, s.Thickness) {
    // The shell is measured to the solidification front as the program defines it: where half of
    // the latent heat between the solidus and the liquidus is gone, found in this table.
    front_ = H_.Inverse((H_.At(s.Solidus) + H_.At(s.Liquidus)) / 2, s.Solidus);
    // Every node starts molten at the casting temperature.
    const std::size_t n = static_cast<std::size_t>(nx_) * ny_;
    E_.assign(n, H_.At(s.TCast));
    T_.assign(n, s.TCast);
    net_.assign(n, 0.0);
    ta_.resize(nx_), tq_.resize(nx_), ba_.resize(nx_), bq_.resize(nx_), sa_.resize(ny_), sq_.resize(ny_);
  }

  int Nx() const { return nx_; }
  int Ny() const { return ny_; }
  double Lx(int i) const { return (i == 0 || i == nx_ - 1) ? hx_ / 2 : hx_; }
  double Ly(int j) const { return (j == 0 || j == ny_ - 1) ? hy_ / 2 : hy_; }
  double T(int i, int j) const { return T_[static_cast<std::size_t>(j) * nx_ + i]; }

  /// Largest stable step: every node keeps a non-negative weight of its own enthalpy.
  double StableStep() const {
    // Only table rows up to just above the casting temperature, which no node exceeds on its own,
    // enter the bounds.
    const int top = std::clamp(static_cast<int>(std::ceil(s_.TCast)) + 1, 2, static_cast<int>(H_.Rows()) - 1);
    double kmax = 0, cmin = std::numeric_limits<double>::infinity();
    for (int i = 0; i < top; ++i) {
      kmax = std::max(kmax, K_[i]);
      const double c = H_[i + 1] - H_[i];
      if (c > 0) cmin = std::min(cmin, c);
    }
    // The coldest surroundings of any face, or 0 °C if all are warmer.
    const double tm = std::min({top_.MinSurroundings(), bottom_.MinSurroundings(), side_.MinSurroundings(), 0.0});
    double slope = 0;  // of radiation plus convection, W/(m²·K)
    // Steepest rise per kelvin of the radiative and convective flow, found by 1 K differences, so
    // the bound covers radiation's growth with temperature.
    for (double T = tm; T < s_.TCast; T += 1.0) {
      auto q = [&](double t) { return (Radiation(tm, t) + Convection(tm, t)) * (t - tm); };
      slope = std::max(slope, q(T + 1) - q(T));
    }
    // The largest face coefficient any node can meet.
    const double w = std::max({top_.MaxAlpha(), bottom_.MaxAlpha(), side_.MaxAlpha()}) + slope;
    double rate = 0;
    for (int j = 0; j < ny_; ++j)
      for (int i = 0; i < nx_; ++i) {
        double links = 0, faces = 0;
        if (i > 0) links += Ly(j) / hx_;
        // The centre plane i = 0 has no face: it is the symmetry plane. The last column takes the
        // side face, and the first and last rows take the top and bottom faces.
        if (i < nx_ - 1) links += Ly(j) / hx_; else faces += Ly(j);
        if (j > 0) links += Lx(i) / hy_; else faces += Lx(i);
        if (j < ny_ - 1) links += Lx(i) / hy_; else faces += Lx(i);
        // Heat leaves a node at most at (conductances · kmax + face lengths · w) per kelvin,
        // against area times the smallest heat per kelvin. The step 0.9/rate keeps the node's own
        // weight positive.
        rate = std::max(rate, (links * kmax + faces * w) / (Lx(i) * Ly(j) * cmin));
      }
    return kStepMargin / rate;
  }

  /// One explicit step of length dt at distance z.
  void Step(double z, double dt) {
    // Each link's flow is computed once and added to one node and taken from the other, so
    // conduction moves heat without creating any.
    std::fill(net_.begin(), net_.end(), 0.0);
    for (int j = 0; j < ny_; ++j) {
      const std::size_t row = static_cast<std::size_t>(j) * nx_;
      const double cx = Ly(j) / hx_;
      for (int i = 0; i < nx_; ++i) {
        const std::size_t a = row + i;
        const double Ta = T_[a];
        if (i + 1 < nx_) {
          const double Tb = T_[a + 1];
          // Conductivity at the mean of the two temperatures, times the shared edge length over
          // the spacing.
          const double f = cx * K_.At((Ta + Tb) / 2) * (Tb - Ta);
          net_[a] += f;
          net_[a + 1] -= f;
        }
        if (j + 1 < ny_) {
          const double Tb = T_[a + nx_];
          const double f = Lx(i) / hy_ * K_.At((Ta + Tb) / 2) * (Tb - Ta);
          net_[a] += f;
          net_[a + nx_] -= f;
        }
      }
    }
    double tm = 0;
    top_.At(z, ta_, tq_, tm);
    // Top face on row 0 and bottom face on row ny − 1 use Lx; the side face on column nx − 1 uses
    // Ly.
    for (int i = 0; i < nx_; ++i) Face(static_cast<std::size_t>(i), Lx(i), tm, tq_[i], ta_[i]);
    bottom_.At(z, ba_, bq_, tm);
    for (int i = 0; i < nx_; ++i)
      Face(static_cast<std::size_t>(ny_ - 1) * nx_ + i, Lx(i), tm, bq_[i], ba_[i]);
    side_.At(z, sa_, sq_, tm);
    for (int j = 0; j < ny_; ++j)
      Face(static_cast<std::size_t>(j) * nx_ + nx_ - 1, Ly(j), tm, sq_[j], sa_[j]);
    for (int j = 0; j < ny_; ++j)
      for (int i = 0; i < nx_; ++i) {
        const std::size_t a = static_cast<std::size_t>(j) * nx_ + i;
        // net_ is W per m of strand, over the cell area in m², giving the enthalpy change per m³.
        E_[a] += dt * net_[a] / (Lx(i) * Ly(j));
        // Searching from the node's previous temperature keeps the inverse near its answer.
        T_[a] = H_.Inverse(E_[a], T_[a]);
      }
  }

  double Hottest() const { return *std::max_element(T_.begin(), T_.end()); }

  /// The width-centre column through the thickness, from the small-radius or the large-radius face.
  std::vector<double> CentreColumn(bool from_large) const {
    std::vector<double> c(static_cast<std::size_t>(ny_));
    for (int n = 0; n < ny_; ++n) c[static_cast<std::size_t>(n)] = T(0, from_large ? ny_ - 1 - n : n);
    return c;
  }

  TSliceStation Measure(double z) const {
    TSliceStation st;
    st.Z = z;
    // Spacing passed in mm, so shells come out in mm, measured to the front temperature rather
    // than to the solidus.
    st.ShellSR = ColumnShell(CentreColumn(false), hy_ * 1000, front_);
    st.ShellLR = ColumnShell(CentreColumn(true), hy_ * 1000, front_);
    st.SurfaceSR = T(0, 0);
    st.SurfaceLR = T(0, ny_ - 1);
    return st;
  }

 private:
  // The face flow per m of strand, with the coefficient by the same rule as the energy balance.
  void Face(std::size_t node, double length, double tm, double q, double alpha) {
    net_[node] += length * SliceFaceCoefficient(tm, T_[node], q, alpha) * (tm - T_[node]);
  }

  const TSliceSetup& s_;
  TTable H_, K_;
  double front_ = 0;  ///< °C, where the shell ends
  int nx_, ny_;
  double hx_, hy_;
  TLaidFace top_, bottom_, side_;
  std::vector<double> E_, T_, net_;
  std::vector<double> ta_, tq_, ba_, bq_, sa_, sq_;
};

void CheckSetup(const TSliceSetup& s) {
  if (!(s.HalfWidth > 0 && s.Thickness > 0 && s.Spacing > 0 && s.WidthSpacing > 0))
    throw std::runtime_error("the section needs a positive size and spacing");
  // Rounded interval counts: a ratio of 0.5 gives 2 nodes across the half width, 1.5 gives 3
  // through the thickness.
  if (s.HalfWidth / s.WidthSpacing < 0.5 || s.Thickness / s.Spacing < 1.5)
    throw std::runtime_error("the section needs at least two nodes each way");
  if (!(s.Speed > 0)) throw std::runtime_error("the section needs a casting speed");
  if (!(s.Length > 0)) throw std::runtime_error("the section needs a length to travel");
  // The section reads faces 0, 1 and 2 as top, bottom and side.
  if (s.Faces.size() != 3) throw std::runtime_error("the section needs the maps of three faces");
  if (s.Enthalpy.size() != s.Conductivity.size())
    throw std::runtime_error("the property tables differ in length");
}

/// Where a falling quantity passes `level` between two steps, by linear interpolation.
double Crossing(double z0, double v0, double z1, double v1, double level) {
  // For example, 1500 °C at 1.0 m and 1480 °C at 1.1 m cross 1490 °C at 1.05 m. Equal values give
  // the later position.
  return v1 != v0 ? z0 + (z1 - z0) * (v0 - level) / (v0 - v1) : z1;
}

}  // namespace

// With an imposed flux, the flux over at least 1 K or radiation, whichever is larger. Otherwise
// radiation plus the larger of α and natural convection. For example, q = 50000 W/m² over 1000 K
// gives 50 W/(m²·K).
double SliceFaceCoefficient(double Tm, double T, double q, double alpha) {
  const double r = Radiation(Tm, T);
  if (q > 0) return std::max(q / std::max(std::fabs(Tm - T), kFluxFloor), r);
  return r + std::max(alpha, Convection(Tm, T));
}

// Distance from the column's start to where it first reaches `solidus`, interpolated between
// nodes. A starting node at or above it gives 0. For example, h = 5 with 1400, 1450, 1500 and
// level 1475 gives (1 + 25/50) · 5 = 7.5. A column never reaching it gives half its length.
double ColumnShell(const std::vector<double>& column, double h, double solidus) {
  for (std::size_t n = 0; n < column.size(); ++n) {
    if (column[n] < solidus) continue;
    if (n == 0) return 0.0;
    return (static_cast<double>(n - 1) + (solidus - column[n - 1]) / (column[n] - column[n - 1])) * h;
  }
  return h * static_cast<double>(column.size() - 1) / 2;
}

TSliceResult RunSlice(const TSliceSetup& s) {
  CheckSetup(s);
  TSection section(s);
  TSliceResult r;
  r.Nx = section.Nx();
  r.Ny = section.Ny();
  const double v = s.Speed / 60.0;
  const double total = s.Length / v;  // s
  r.Step = section.StableStep();
  // Steps are rounded up and dt shrunk so that Steps · dt is exactly the travel time and dt stays
  // within the stable step.
  r.Steps = static_cast<long>(std::ceil(total / r.Step));
  const double dt = total / static_cast<double>(r.Steps);
  r.Pool = r.Metallurgical = kNaN;
  std::vector<double> stations = s.Stations;
  std::sort(stations.begin(), stations.end());
  std::size_t next_station = 0;
  double next_sample = 0, next_progress = 0.1;
  double hottest = s.TCast, z = 0;
  for (long n = 1; n <= r.Steps; ++n) {
    section.Step(z, dt);
    const double z1 = static_cast<double>(n) * dt * v;
    const double h = section.Hottest();
    // Set once, when the hottest node first falls below the liquidus, between the previous and
    // current positions. `hottest` starts at the casting temperature.
    if (std::isnan(r.Pool) && h < s.Liquidus) r.Pool = 1000 * Crossing(z, hottest, z1, h, s.Liquidus);
    if (std::isnan(r.Metallurgical) && h < s.Solidus)
      r.Metallurgical = 1000 * Crossing(z, hottest, z1, h, s.Solidus);
    hottest = h;
    z = z1;
    // Sorted stations let one index advance. The 1e-9 m allows for rounding in n · dt · v. A
    // station takes the state at the first step reaching it.
    while (next_station < stations.size() && z >= stations[next_station] - 1e-9)
      r.Stations.push_back(section.Measure(stations[next_station++]));
    // A series sample every 0.02 m of travel, the first after the first step.
    if (z >= next_sample) {
      const TSliceStation m = section.Measure(z);
      r.Z.push_back(z);
      r.SurfaceSR.push_back(m.SurfaceSR);
      r.SurfaceLR.push_back(m.SurfaceLR);
      r.ShellSR.push_back(m.ShellSR);
      r.ShellLR.push_back(m.ShellLR);
      next_sample += kSeriesEvery;
    }
    // Progress in tenths of the length.
    if (s.Progress && z / s.Length >= next_progress) {
      s.Progress(z / s.Length);
      next_progress += 0.1;
    }
  }
  return r;
}

}  // namespace tavora
