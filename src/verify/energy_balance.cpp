/*
 * Computes the heat balance of a finished plant run. BalanceOf takes the run's last two outputs
 * and sums each one's face flows through AddFaces at half weight. It treats the enthalpy leaving
 * the end slice through EndFlow the same way. It then takes the change of HeatHeld between the two
 * outputs over the time between them, and doubles every term for the half-width model. TCells
 * gives edge nodes half cells, so areas and volumes match the solver's. BalanceRows turns the
 * terms into informative rows in kW and one judged residual in percent of the heat in.
 */
#include "verify/energy_balance.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "solver/step_kernel.h"
#include "verify/plant_run.h"

namespace tavora {

namespace {

constexpr double kHalves = 2;  // the model holds half the width

/// The solver's cell geometry: nodes on a face or on the centre plane carry half cells, and so
/// do the meniscus and end slices.
struct TCells {
  // Node counts across the half width, through the thickness and along the strand.
  int iek, jek, kk;
  double dx, dy, dz;  ///< m
  double Dx(int x) const { return (x == 0 || x == iek - 1) ? dx / 2 : dx; }
  double Dy(int y) const { return (y == 0 || y == jek - 1) ? dy / 2 : dy; }
  double Dz(int z) const { return (z == 0 || z == kk - 1) ? dz / 2 : dz; }
};

TCells CellsOf(const TPlantRunResult& r) {
  if (r.nw < 2 || r.nh < 2 || r.nz < 2) throw std::runtime_error("mesh too small for a balance");
  // Spacing is length over intervals. For example, a 0.2 m thickness on 41 nodes gives 5 mm.
  return {r.nw, r.nh, r.nz, r.xek / (r.nw - 1), r.yek / (r.nh - 1), r.zek / (r.nz - 1)};
}

/// The face flows of one output into `b` (out of the strand positive), weighted by `weight`.
void AddFaces(const TPlantRunResult& r, const TCells& c, const TKontiSnapshot& s, double weight,
              TEnergyBalance& b) {
  const TBoundaryMaps& m = r.Maps;
  // Points are in mm; slices whose distance z·dz is above this lie in the mould.
  const double exit = (r.Points.MouldHeight - r.Points.Level) / 1000.0;  // m from the meniscus
  auto add = [&](double area, double Tm, double T, double q, double alpha, bool mould) {
    // The solver's own rule gives the flow; the split only says which part of it is which.
    const double flow = -kernel::FaceFlow(area, Tm, T, q, alpha);
    double natural = 0, flux = 0;
    const double rad = kernel::RadiationCoefficient(Tm, T);
    // With an imposed flux, the whole flow goes to whichever of the flux coefficient (over at
    // least kFluxMinDifference) and radiation is larger.
    if (q > 0) {
      // The flux as a coefficient or the radiation, whichever is larger, never both.
      const double d = std::max(std::fabs(Tm - T), kernel::kFluxMinDifference);
      (q / d > rad ? flux : natural) = flow;
    } else {
      const double conv = kernel::ConvectionCoefficient(Tm, T);
      // Without a flux, natural is radiation plus convection. When α exceeds convection, α takes
      // convection's place and its share ends up in `rest`.
      natural = area * (rad + (alpha > conv ? 0.0 : conv)) * (T - Tm);
    }
    // What the heat-transfer coefficient carries beyond the natural part; zero on a face with an
    // imposed flux, since `flow` went whole to one term there.
    const double rest = flow - natural - flux;
    // Inside the mould the split does not matter; the whole flow counts as mould.
    if (mould) {
      b.Mould += weight * flow;
    } else {
      b.Radiation += weight * natural;
      b.SprayFlux += weight * flux;
      b.SprayAlpha += weight * rest;
    }
  };
  for (int z = 0; z < c.kk; ++z) {
    // The mould test uses the slice's node position, so a slice straddling the exit counts wholly
    // on one side.
    const bool mould = z * c.dz < exit;
    for (int x = 0; x < c.iek; ++x) {
      const std::size_t f = static_cast<std::size_t>(z) * c.iek + x;
      const double area = c.Dx(x) * c.Dz(z);
      // Wide faces at y = 0 and y = jek − 1 take map index z·iek + x, and the side face at x = iek
      // − 1 takes z·jek + y. The centre plane x = 0 gets no face flow.
      add(area, m.TOMH[z], s.T(x, 0, z), m.QTOKXH[f], m.ALFXH[f], mould);
      add(area, m.TOMD[z], s.T(x, c.jek - 1, z), m.QTOKXD[f], m.ALFXD[f], mould);
    }
    for (int y = 0; y < c.jek; ++y) {
      const std::size_t f = static_cast<std::size_t>(z) * c.jek + y;
      add(c.Dy(y) * c.Dz(z), m.TOMY[z], s.T(c.iek - 1, y, z), m.QTOKY[f], m.ALFY[f], mould);
    }
  }
}

// Speed times the end slice's area-weighted enthalpy: the heat the steel carries out per second.
double EndFlow(const TCells& c, const TKontiSnapshot& s, double vps) {
  double sum = 0;
  for (int y = 0; y < c.jek; ++y)
    for (int x = 0; x < c.iek; ++x) sum += c.Dx(x) * c.Dy(y) * s.E(x, y, c.kk - 1);
  return vps * sum;
}

// Volume-weighted enthalpy of the half strand, with the solver's half cells at every edge.
double HeatHeld(const TCells& c, const TKontiSnapshot& s) {
  double sum = 0;
  for (int z = 0; z < c.kk; ++z)
    for (int y = 0; y < c.jek; ++y)
      for (int x = 0; x < c.iek; ++x) sum += c.Dx(x) * c.Dy(y) * c.Dz(z) * s.E(x, y, z);
  return sum;
}

}  // namespace

TEnergyBalance BalanceOf(const TPlantRunResult& r) {
  const TKontiSnapshot& a = r.Previous;
  const TKontiSnapshot& z = r.Last;
  // Both snapshots must be filled, with the last one later in time.
  if (a.Enthalpy.empty() || z.Enthalpy.empty() || !(z.ComputeTime > a.ComputeTime))
    throw std::runtime_error("the run has fewer than two outputs");
  if (z.OperationMode == 0 || z.OperationMode == 11 || z.DBYes || z.TailYes)
    throw std::runtime_error("the run's outputs do not show the whole strand");
  const TCells c = CellsOf(r);
  const double vps = r.Speed / 60.0;
  TEnergyBalance b;
  // Speed · enthalpy at the casting temperature · half-section area, in W.
  b.In = vps * r.EPnula * r.xek * r.yek;
  // Each output's flows at weight 0.5: their mean stands for the flows over the steps between
  // them.
  AddFaces(r, c, a, 0.5, b);
  AddFaces(r, c, z, 0.5, b);
  b.End = 0.5 * (EndFlow(c, a, vps) + EndFlow(c, z, vps));
  // Rate of change, W, over the simulated time between the two outputs.
  b.Stored = (HeatHeld(c, z) - HeatHeld(c, a)) / (z.ComputeTime - a.ComputeTime);
  // Every term, stored change included, doubles to the whole strand.
  for (double* term : {&b.In, &b.Mould, &b.SprayAlpha, &b.SprayFlux, &b.Radiation, &b.End, &b.Stored})
    *term *= kHalves;
  return b;
}

// Term rows carry a NaN reference and the informative flag, so only the residual row is judged.
std::vector<TCheckRow> BalanceRows(const TEnergyBalance& b, double tolerance) {
  std::vector<TCheckRow> rows;
  auto info = [&](const char* what, double watts) {
    TCheckRow row;
    row.Check = std::string("Energy: ") + what;
    row.Unit = "kW";
    row.Computed = watts / 1000.0;
    row.Reference = std::nan("");
    row.Informative = true;
    row.Digits = 1;
    rows.push_back(row);
  };
  info("heat in with the steel at the meniscus", b.In);
  info("out through the mould", b.Mould);
  info("out by the sprays (heat-transfer coefficients)", b.SprayAlpha);
  info("out by the rollers (imposed fluxes)", b.SprayFlux);
  info("out by radiation and natural convection", b.Radiation);
  info("out with the steel at the machine end", b.End);
  info("change of the heat held", b.Stored);
  TCheckRow residual;
  residual.Check = "Energy: in - out - change held, % of heat in";
  residual.Unit = "%";
  // For example, 2000 kW in with 1 kW unexplained gives 0.05 %, against a tolerance of 0.001 shown
  // as 0.1 %. With no heat in, the result is NaN, which never passes.
  residual.Computed = b.In != 0 ? 100.0 * b.Residual() / b.In : std::nan("");
  residual.Reference = 0;
  residual.Tolerance = 100.0 * tolerance;
  residual.Digits = 4;
  rows.push_back(residual);
  return rows;
}

}  // namespace tavora
