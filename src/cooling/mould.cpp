/*
 * Works out how much heat each mould face removes, from the water data or from a speed-dependent
 * flux law, and spreads it over per-node maps of coefficient, flux, surface temperature and water
 * temperature. The maps are scaled so that each one carries its face's heat. CalculationMould runs
 * CalculationHeatFlow and then CalculationDistributionHeatFlow, and it must keep that order
 * because the distribution reads the face heats and mean fluxes the first step leaves. Strand data
 * come from the owner through Surroundings. The Set…/Get… methods read and write the mould,
 * distribution and BPS sheets.
 */
#include "cooling/mould.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <span>

#include "app/init_data.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "caster/caster.h"
#include "caster/heat.h"
#include "caster/powder.h"
#include "platform/number_format.h"
#include "platform/sheet_titles.h"
#include "platform/workbook.h"
#include "results/temperature_file.h"
#include "solver/slab.h"

namespace tavora {

namespace {

constexpr double kWaterDensity = 1000;  // kg/m³
constexpr double kWaterHeat = 4183;     // J/(kg·K)

// The current field value is passed as the fallback, so a cell that holds no number leaves the
// field as it is.
void ReadFloat(const Sheet& sheet, int col, int row, double& field) {
  field = sheet.FloatOr(col, row, field);
}

void ReadInt(const Sheet& sheet, int col, int row, int& field) {
  field = sheet.IntOr(col, row, field);
}

// A title's position in this list is the column GetMouldToXLS writes it to, and it is also the
// fallback column when the title is not found.
constexpr const char* kMouldTitles[] = {
    "MOLD_ID",         "STRAND_NO",       "MOLD_TYPE",      "THICKNESS",       "WIDTH",
    "TW_INPUT_LR",     "TW_Output_LR",    "FLOW_LR",        "TW_Input_SR",     "TW_Output_SR",
    "Flow_SR",         "TW_Input_LEFT",   "TW_Output_LEFT", "Flow_LEFT",       "TW_Input_RIGHT",
    "TW_Output_RIGHT", "Flow_RIGHT",      "Amp_Oscillation", "Freq_Oscillation", "IDPowder",
    "Level_MIN",       "Level_MAX",       "Level_DEF"};
constexpr int kMouldColumns = static_cast<int>(std::size(kMouldTitles));

// Water data of the faces: the sheet's values are stored and are the values the mould cools
// with (without them a plant read from a workbook would cool with the constructor's water).
constexpr struct {
  int col;
  // `stored` is what GetMouldToXLS writes back; `operating` is what CalculationHeatFlow cools
  // with.
  double TMould::*stored;
  double TMould::*operating;
} kMouldWater[] = {{5, &TMould::defTW_Input_LR, &TMould::TwInputLR},
                   {6, &TMould::defTW_Output_LR, &TMould::TwOutputLR},
                   {7, &TMould::defFLOW_LR, &TMould::FlowLR},
                   {8, &TMould::defTW_Input_SR, &TMould::TwInputSR},
                   {9, &TMould::defTW_Output_SR, &TMould::TwOutputSR},
                   {10, &TMould::defFlow_SR, &TMould::FlowSR},
                   {11, &TMould::defTW_Input_LEFT, &TMould::TwInputLEFT},
                   {12, &TMould::defTW_Output_LEFT, &TMould::TwOutputLEFT},
                   {13, &TMould::defFlow_LEFT, &TMould::FlowLEFT},
                   {14, &TMould::defTW_Input_RIGHT, &TMould::TwInputRIGHT},
                   {15, &TMould::defTW_Output_RIGHT, &TMould::TwOutputRIGHT},
                   {16, &TMould::defFlow_RIGHT, &TMould::FlowRIGHT}};

// Operating values written after the columns above, so that a copy of the caster workbook
// reproduces the mould; a sheet without these titles leaves the fields as they are.
constexpr struct {
  const char* title;
  double TMould::*field;
} kMouldExtraReals[] = {{"TW_INPUT", &TMould::TwInput},
                        {"PRESSURE_WATER_INPUT", &TMould::PressureWaterInput},
                        {"NEGATIVE_STRIP", &TMould::NegativeStrip},
                        {"OLD_WIDTH", &TMould::OldWidth},
                        {"NEW_WIDTH", &TMould::NewWidth},
                        {"CONTRACTION", &TMould::Contraction}};
// These are read only when a column with the title exists.
constexpr struct {
  const char* title;
  int TMould::*field;
} kMouldExtraInts[] = {{"WIDTH_CHANGE_MODE", &TMould::WidthChangeMode},
                       {"TOK_BY_SPEED", &TMould::TokBySpeedYes}};

constexpr const char* kDistributionTitles[] = {"ID", "STRAND_NO", "MOLD_DISTR_TYPE", "WIDTH",
                                               "LOCATION", "Z", "POINT0", "POINT1",
                                               "POINT2", "POINT3", "POINT4"};

// Message codes for a face that falls back to the default water and for a face whose maps fail.
// FaceFault bits make each message appear once while its fault lasts.
constexpr int kCodeFaceDefaults = 880;
constexpr int kCodeFaceFailed = 881;
// Faults of a face, as bits of TMould::FaceFault.
constexpr unsigned kFaceDefaults = 1, kFaceFailed = 2;

// One face of the distribution: its mesh across, grid step, water, heat and surface lookup.
struct FaceInput {
  const char* name;
  int n;             // nodes across
  double spacing;    // node spacing across, mm
  double D;          // grid step across, mm
  double tin, tout;  // water temperatures, °C
  double heat;       // W
  double area;       // active face area, m²
  double half;       // 2: the broad-face maps cover half the face
  // The surface-temperature function (length node, node across) from Surroundings; it is empty
  // when the owner has no temperature file.
  const std::function<double(int, int)>* lookup;
  const TMould::Columns* xc;
  const TMould::Weights* w;
  double mean_flux = 0;  // W/m²
};

// The maps of one face, built aside and swapped in at the end.
struct FaceMaps {
  T2Ddouble alfa, flux, ts;
  T1Ddouble tw;
};

struct FaceTarget {
  T2Ddouble *alfa, *flux, *ts;
  T1Ddouble* tw;
};

// An all-zero face of nz_m rows by n nodes; the flux and surface maps are copies of the zero
// coefficient map.
FaceMaps EmptyFace(int nz_m, int n) {
  const auto nz = static_cast<std::size_t>(nz_m);
  FaceMaps m;
  m.alfa.assign(nz, T1Ddouble(static_cast<std::size_t>(n), 0.0));
  m.flux = m.ts = m.alfa;
  m.tw.assign(nz, 0.0);
  return m;
}

// The water data the mould is created with, for a face whose own data remove no heat.
void DefaultWater(int mold_type, int face, FaceInput& f) {
  // Built once on first use; only its constructor water values are read.
  static const TMould defaults;
  const TMould& d = defaults;
  // Index 0, 1, 2 matches the face order SR, LR, side in CalculationDistributionHeatFlow, and the
  // side face takes the RIGHT data.
  const double tins[3] = {d.TwInputSR, d.TwInputLR, d.TwInputRIGHT};
  const double touts[3] = {d.TwOutputSR, d.TwOutputLR, d.TwOutputRIGHT};
  const double flows[3] = {d.FlowSR, d.FlowLR, d.FlowRIGHT};
  // A tube mould's SR flow is the whole mould's flow, shared by four faces.
  const bool tube = mold_type == 1;
  f.tin = tins[tube ? 0 : face];
  f.tout = touts[tube ? 0 : face];
  const double flow = flows[tube ? 0 : face];
  // Flow is in l/min: /1000 gives m³/min and /60 gives m³/s. A 5 K rise at 1000 l/min gives
  // 1000·4183·5·1000/1000/60 ≈ 348 583 W, and a tube mould takes a quarter of that.
  f.heat = kWaterDensity * kWaterHeat * (f.tout - f.tin) * flow / 1000 / 60 / (tube ? 4 : 1);
  f.mean_flux = f.heat / f.area;
}

// The maps of one face: the mean flux spread with the grid weights, the coefficients from the
// surface and water temperatures, both scaled to the face heat. Throws MouldError where a
// division by zero would occur.
FaceMaps BuildFace(const TMouldSurroundings& s, const TMould::Rows& z0, int nz_m,
                   const FaceInput& f) {
  const double level = s.Level;
  const double active = s.MoldHeight - level;
  FaceMaps out = EmptyFace(nz_m, f.n);
  if (!*f.lookup)
    throw MouldError(std::string(f.name) + " face: no surface temperatures to work with");
  const TMould::Columns& xc = *f.xc;
  const TMould::Weights& w = *f.w;
  // k and j are the grid row and column intervals that hold the current node. They only move
  // forward as the rows and nodes advance.
  int k = 0;
  double zrun = 0;
  for (int iz = 0; iz < nz_m; ++iz) {
    // The row interval that holds the running position. An empty interval (the level on a grid
    // row, two rows at one height) holds no node and is passed over.
    while (k < 5 && (z0[k + 1] - z0[k] <= 0 || zrun > z0[k + 1] - level)) ++k;
    const double z = iz * s.dz;
    // The water warms linearly from the inlet at the level to the outlet at the mould bottom. With
    // tin 30, tout 38, an active height of 800 and z 400, tw is 34.
    const double tw = f.tin + (f.tout - f.tin) / active * z;
    out.tw[iz] = tw;
    // h is 0 only when k has stopped at 5 on an empty interval; that case takes the branch below.
    const double h = z0[k + 1] - z0[k];
    int j = 0;
    double xrun = 0;
    for (int i = 0; i < f.n; ++i) {
      const double xpos = i * f.spacing;
      const double ts = (*f.lookup)(i, iz);
      out.ts[iz][i] = ts;
      double weight = 0;
      // Each of the four corner weights counts in proportion to its closeness across (D − |dx|)
      // and along the length (h − |dz|), normalised by h·D.
      for (int r = k; r <= k + 1; ++r)
        for (int c = j; c <= j + 1; ++c) {
          const double across = f.D - std::abs(xpos - xc[c]);
          if (h > 0)
            weight += across * (h - std::abs(z - (z0[r] - level))) * w[r][c] / (h * f.D);
          else if (r == k)  // a mould ending at or above grid row 5: that row alone
            weight += across * w[r][c] / f.D;
        }
      // The weight scales the face's mean flux; a weight of 0.9 on 1.2e6 W/m² gives 1.08e6 W/m².
      const double flux = weight * f.mean_flux;
      if (!std::isfinite(ts))
        throw MouldError(std::string(f.name) + " face: no surface temperature at node " +
                         std::to_string(i) + ", length node " + std::to_string(iz));
      if (ts - tw == 0)
        throw MouldError(std::string(f.name) + " face: surface temperature equals the water " +
                         "temperature " + FormatFloat(tw) + " °C at node " + std::to_string(i) +
                         ", length node " + std::to_string(iz));
      out.flux[iz][i] = flux;
      out.alfa[iz][i] = flux / (ts - tw);
      xrun += f.spacing;
      // j moves on once the node passes its interval's right edge. The cap at 3 keeps j+1 within
      // the five grid columns.
      if (xrun > xc[j + 1] && j < 3) ++j;
    }
    zrun += s.dz;
  }

  // Heat-balance scaling: the maps integrate to the face heat. Trapezoid rule both ways.
  double coef_integral = 0, flux_integral = 0;
  for (int iz = 0; iz < nz_m; ++iz) {
    // The trapezoid rule gives the first and last rows half a step, and the first and last nodes
    // across likewise.
    const double lz = (iz == 0 || iz == nz_m - 1) ? s.dz / 2 : s.dz;
    for (int i = 0; i < f.n; ++i) {
      const double lx = (i == 0 || i == f.n - 1) ? f.spacing / 2 : f.spacing;
      // mm × mm to m².
      const double area = lx * lz / 1e6;
      // Since alfa is flux/(ts − tw), this term equals the node's flux up to rounding, so ka and
      // kq come out nearly equal.
      coef_integral += (out.ts[iz][i] - out.tw[iz]) * out.alfa[iz][i] * area;
      flux_integral += out.flux[iz][i] * area;
    }
  }
  // half 2 doubles the integral of a broad-face map that covers only half the face. For a heat of
  // 300000 W and an integral of 100000 W, ka is 1.5.
  const double ka = f.heat / (f.half * coef_integral);
  const double kq = f.heat / (f.half * flux_integral);
  if (coef_integral == 0 || flux_integral == 0 || !std::isfinite(ka) || !std::isfinite(kq))
    throw MouldError(std::string(f.name) + " face: its map carries no heat to scale to " +
                     FormatFloat(f.heat) + " W");
  for (auto& row : out.alfa)
    for (double& v : row) v *= ka;
  for (auto& row : out.flux)
    for (double& v : row) v *= kq;
  return out;
}

}  // namespace

TMould::TMould() : VoPowder(std::make_unique<TPowder>()) {
  // Rows 1 … 5 of the grid; rows 0 and 6 are completed by every distribution computation.
  const double heights[5] = {200, 350, 500, 650, 800};
  const double broad[5][5] = {{0.9, 0.9, 0.9, 0.9, 0.6},
                              {1, 1, 1, 1, 0.6},
                              {0.9, 0.9, 0.9, 0.8, 0.5},
                              {0.9, 0.9, 0.9, 0.8, 0.3},
                              {0.8, 0.8, 0.8, 0.8, 0.3}};
  const double side[5][5] = {{0.6, 1, 1, 1, 0.6},
                             {0.6, 1, 1, 1, 0.6},
                             {0.3, 1, 1, 1, 0.3},
                             {0.3, 0.9, 0.9, 0.9, 0.3},
                             {0.3, 0.8, 0.8, 0.8, 0.3}};
  const double left[5][5] = {{0.9, 1, 1, 1, 0.6},
                             {1, 1, 1, 1, 0.6},
                             {0.9, 0.9, 0.9, 0.9, 0.5},
                             {0.9, 0.9, 0.9, 0.8, 0.3},
                             {0.8, 0.8, 0.8, 0.8, 0.3}};
  // Weight groups 0 and 1 (SR, LR) share the broad table, group 2 takes the side table and group 3
  // the left table.
  const double (*tables[4])[5] = {broad, broad, side, left};
  for (int g = 0; g < 4; ++g)
    for (int r = 1; r <= 5; ++r) {
      Zg(g)[r] = heights[r - 1];
      for (int c = 0; c < 5; ++c) Weightg(g)[r][c] = tables[g][r - 1][c];
    }
}

TMould::~TMould() = default;

// A falling water temperature counts as no rise.
double TMould::DtSR() const { return std::max(0.0, TwOutputSR - TwInputSR); }
double TMould::DtLR() const { return std::max(0.0, TwOutputLR - TwInputLR); }
double TMould::DtLEFT() const { return std::max(0.0, TwOutputLEFT - TwInputLEFT); }
double TMould::DtRIGHT() const { return std::max(0.0, TwOutputRIGHT - TwInputRIGHT); }

// These use the owner's casting speed, which is 0 when there is no owner or heat.
double TMould::Tstrip() { return Tstrip(CastSpeed()); }
double TMould::Dmarks() { return Dmarks(CastSpeed()); }
double TMould::Qpowder() { return Qpowder(CastSpeed()); }

double TMould::Tstrip(double v) {
  // Negative amplitude or frequency are replaced by 12 and 75, and the replacement is stored.
  if (Amplitude < 0) Amplitude = 12;
  if (Frequency < 0) Frequency = 75;
  const double f = Frequency;
  const double a = Amplitude;
  // acos needs arg in [−1, 1]; outside that range t is NaN and the failure branch runs. For v 1, f
  // 75, a 12: arg ≈ 0.1768, acos ≈ 1.393, 60/(2π·75) ≈ 0.1273, so t ≈ 0.177.
  const double arg = 1000 * v / (2 * std::numbers::pi * f * a);
  const double t = 60 / (2 * std::numbers::pi * f) * std::acos(arg);
  if (!std::isfinite(arg) || !std::isfinite(t)) {
    FTstrip = 0;
    // The balance asks at every assembly: a speed without negative strip is reported once
    // while it lasts.
    if (!StripFailed) ReportMessage(kKindError, 302, Translate("Error of negative strip"));
    StripFailed = true;
  } else {
    FTstrip = t;
    // Clearing the flag on success lets a later failing speed be reported again.
    StripFailed = false;
  }
  return FTstrip;
}

double TMould::Dmarks(double) {
  const double a = Amplitude;
  // Speed enters only through FTstrip from the last Tstrip call, so Tstrip must run first.
  const double d = 0.065 * std::pow(1.145, a) * std::pow(200 * std::pow(0.9, a), FTstrip);
  if (!std::isfinite(d)) {
    FDmarks = 0;
    ReportMessage(kKindError, 303,
                  Translate("Error in calculating the depth of oscillatory wrinkles"));
  } else {
    FDmarks = d;
  }
  return FDmarks;
}

double TMould::Qpowder(double v) {
  const double viscosity = PowderViscosity();
  FQprasku = 0;
  // A zero viscosity or a stopped strand gives 0 without a message.
  if (viscosity > 0 && v > 0) {
    // The negative-strip time of this speed, not a stored one: the powder heat of the balance
    // follows the casting.
    const double q = 1.7 * Tstrip(v) / (std::sqrt(viscosity) * v);
    if (std::isfinite(q))
      FQprasku = q;
    else
      ReportMessage(kKindError, 304, Translate("Error in calculating the consumption of powder"));
  }
  return FQprasku;
}

void TMould::CalculationHeatFlow() { CalculationHeatFlow(Surroundings()); }

void TMould::CalculationHeatFlow(const TMouldSurroundings& s) {
  const double ha = s.MoldHeight - s.Level;
  // The active height is in mm, so mm·mm/1e6 gives m². A height of 700 and a width of 1500 give
  // 1.05 m².
  AreaSR = AreaLR = ha * s.Width / 1e6;
  AreaRg = AreaLf = ha * s.Height / 1e6;
  const std::string small = Translate("Error dimension of mould is very small");
  // The fallback areas keep the mean-flux divisions below finite.
  if (AreaSR <= 0) {
    AreaSR = 0.5;
    ReportMessage(kKindWarning, 308, small);
  }
  if (AreaLR <= 0) {
    AreaLR = 0.5;
    ReportMessage(kKindWarning, 309, small);
  }
  if (AreaRg <= 0) {
    AreaRg = 0.2;
    ReportMessage(kKindWarning, 310, small);
  }
  if (AreaLf <= 0) {
    AreaLf = 0.2;
    ReportMessage(kKindWarning, 310, small);
  }

  const double q = Qpowder(s.CastSpeed);
  // A consumption inside (0.01, 1) gives q·10800 + 7560, so 0.5 gives 12960 W; any other value
  // gives 10800 W.
  HeatPowder = (q > 0.01 && q < 1) ? q * 10800 + 7560 : 10800;

  if (TokBySpeedYes == 1) {
    // A mould without casting speed has no dwell time: the flux law has no value there.
    if (!(s.CastSpeed > 0))
      throw MouldError("casting speed " + FormatFloat(s.CastSpeed) +
                       " m/min gives no dwell time in the mould");
    // Dwell time in seconds for the flux law A − B·√t. A height of 700 mm at 1 m/min gives 42 s,
    // and √t ≈ 6.48.
    const double t = ha / 1000 / s.CastSpeed * 60;
    const double root = std::sqrt(std::max(0.0, t));
    if (Mold_Type == 1) {
      mQSR = mQLR = mQLEFT = mQRIGHT = A_SR - root * B_SR;
    } else {
      mQSR = A_SR - root * B_SR;
      mQLR = A_LR - root * B_LR;
      mQLEFT = A_Left - root * B_Left;
      mQRIGHT = A_Right - root * B_Right;
    }
    // In this branch the face heat follows from the mean flux; the water branch below works the
    // other way round.
    QSR = mQSR * AreaSR;
    QLR = mQLR * AreaLR;
    QLEFT = mQLEFT * AreaLf;
    QRIGHT = mQRIGHT * AreaRg;
  } else {
    if (Mold_Type == 1) {
      double dt = TwOutputSR - TwInputSR;
      if (dt <= 0) {
        dt = 0;
        ReportMessage(kKindWarning, 306,
                      Translate("Warning delta temperature of small radius is zero"));
      }
      dtSR = dtLR = dtLEFT = dtRIGHT = dt;
      // A tube mould copies the SR water to every face, so the distribution reads the same
      // temperatures for all faces.
      TwInputLR = TwInputLEFT = TwInputRIGHT = TwInputSR;
      TwOutputLR = TwOutputLEFT = TwOutputRIGHT = TwOutputSR;
      // The SR flow is the whole mould's flow, shared equally by the four faces.
      QSR = QLR = QLEFT = QRIGHT = kWaterDensity * kWaterHeat * dt * FlowSR / 1000 / 60 / 4;
    } else {
      dtLR = std::max(0.0, TwOutputLR - TwInputLR);
      if (dtLR <= 0)
        ReportMessage(kKindWarning, 305,
                      Translate("Warning delta temperature of large radius is zero"));
      dtSR = std::max(0.0, TwOutputSR - TwInputSR);
      if (dtSR <= 0)
        ReportMessage(kKindWarning, 306,
                      Translate("Warning delta temperature of small radius is zero"));
      const std::string side = Translate("Warning delta temperature of side is zero");
      dtRIGHT = std::max(0.0, TwOutputRIGHT - TwInputRIGHT);
      if (dtRIGHT <= 0) ReportMessage(kKindWarning, 307, side);
      dtLEFT = std::max(0.0, TwOutputLEFT - TwInputLEFT);
      if (dtLEFT <= 0) ReportMessage(kKindWarning, 308, side);
      QLR = kWaterDensity * kWaterHeat * dtLR * FlowLR / 1000 / 60;
      QSR = kWaterDensity * kWaterHeat * dtSR * FlowSR / 1000 / 60;
      QRIGHT = kWaterDensity * kWaterHeat * dtRIGHT * FlowRIGHT / 1000 / 60;
      QLEFT = kWaterDensity * kWaterHeat * dtLEFT * FlowLEFT / 1000 / 60;
    }
    // The positive areas set above keep these divisions defined.
    mQSR = QSR / AreaSR;
    mQLR = QLR / AreaLR;
    mQRIGHT = QRIGHT / AreaRg;
    mQLEFT = QLEFT / AreaLf;
  }

  Qoverall = QSR + QLR + QLEFT + QRIGHT + HeatPowder + HeatAmbient;
  // A zero crystal temperature difference gives zero coefficients instead of dividing.
  if (deltaTkrys != 0) {
    HTCSR = mQSR / deltaTkrys;
    HTCLR = mQLR / deltaTkrys;
    HTCRIGHT = mQRIGHT / deltaTkrys;
    HTCLEFT = mQLEFT / deltaTkrys;
  } else {
    HTCSR = HTCLR = HTCRIGHT = HTCLEFT = 0;
  }
}

void TMould::CalculationDistributionHeatFlow() {
  CalculationDistributionHeatFlow(Surroundings());
}

void TMould::CalculationDistributionHeatFlow(const TMouldSurroundings& s) {
  const double level = s.Level;
  const double active = s.MoldHeight - level;
  if (!(active > 0))
    throw MouldError("mould height " + FormatFloat(s.MoldHeight) + " mm is not below level " +
                     FormatFloat(level) + " mm");
  // All checks run before any member changes, so a throw here leaves the previous maps and grid
  // untouched.
  if (!(s.dz > 0) || !(s.dw > 0) || !(s.dh > 0) || s.nw < 1 || s.nh < 1)
    throw MouldError("strand mesh has no nodes to carry the mould maps");
  if (!(s.Width > 0) || !(s.Height > 0))
    throw MouldError("strand cross-section has no extent");

  // The grid, completed on copies: the configuration changes only with a complete result.
  std::array<Rows, 4> zg{Z0, Z1, Z2, Z3};
  std::array<Columns, 4> xgs{x0, x1, x2, x3};
  std::array<Weights, 4> wg{Weight0, Weight1, Weight2, Weight3};
  for (int g = 0; g < 4; ++g) {
    // Row 0 is the level and row 6 the mould height. Row 0 copies row 1's weights and row 6 takes
    // half of row 5's.
    zg[g][0] = level;
    zg[g][6] = s.MoldHeight;
    wg[g][0] = wg[g][1];
    for (int c = 0; c < 5; ++c) wg[g][6][c] = 0.5 * wg[g][5][c];
    // Broad groups span half the width in four steps (width 1500 gives x 0, 187.5 … 750); side
    // groups span the whole height.
    const double step = g < 2 ? s.Width / 2 / 4 : s.Height / 4;
    for (int i = 0; i < 5; ++i) xgs[g][i] = i * step;
  }

  // The rows run from the level to the bottom inclusive. An active height of 700 at dz 50 gives 15
  // rows.
  const int nz_m = static_cast<int>(std::nearbyint(active / s.dz)) + 1;
  const double broad_area = active * s.Width / 1e6, side_area = active * s.Height / 1e6;
  // D equals the grid column step of each group (Width/8 = Width/2/4, Height/4), matching xgs.
  // Only three faces are built, and the side face uses the RIGHT water.
  FaceInput faces[3] = {
      {"SR", s.nw, s.dw, s.Width / 8, TwInputSR, TwOutputSR, QSR, broad_area, 2, &s.TSR, &xgs[0],
       &wg[0]},
      {"LR", s.nw, s.dw, s.Width / 8, TwInputLR, TwOutputLR, QLR, broad_area, 2, &s.TLR, &xgs[1],
       &wg[1]},
      {"side", s.nh, s.dh, s.Height / 4, TwInputRIGHT, TwOutputRIGHT, QRIGHT, side_area, 1,
       &s.TSide, &xgs[2], &wg[2]},
  };
  // These mean fluxes come from CalculationHeatFlow.
  const double mean_fluxes[3] = {mQSR, mQLR, mQRIGHT};
  FaceTarget targets[3] = {{&AlfaMR, &QtokMR, &T_SR, &TokoliSR},
                           {&AlfaVR, &QtokVR, &T_LR, &TokoliLR},
                           {&AlfaBok, &QtokBok, &T_Side, &TokoliBok}};

  // The height rows of group 0 serve all three faces.
  FaceMaps built[3];
  for (int fi = 0; fi < 3; ++fi) {
    FaceInput& f = faces[fi];
    f.mean_flux = mean_fluxes[fi];
    unsigned faults = 0;
    if (!(f.heat > 0) || !(f.mean_flux > 0)) {
      // One faulty measurement (no rise, no flow, a flux law at or below zero) would leave the
      // face uncooled, or stop every face's maps: the face takes the water data the mould is
      // created with instead.
      faults |= kFaceDefaults;
      const double measured = f.heat;
      DefaultWater(Mold_Type, fi, f);
      // FaceFault still holds the previous run's bits here, so the warning appears only when the
      // fault begins.
      if (!(FaceFault[fi] & kFaceDefaults))
        ReportMessage(kKindWarning, kCodeFaceDefaults,
                      Format("Mould face %s removes no heat (%.0f W): its maps use the default "
                             "water data, %.1f K rise, %.0f W",
                             f.name, measured, f.tout - f.tin, f.heat));
    }
    try {
      built[fi] = BuildFace(s, zg[0], nz_m, f);
    } catch (const MouldError& e) {
      // The sound faces keep their new maps; this one keeps its previous maps while their
      // shape still fits, and has none otherwise.
      faults |= kFaceFailed;
      const FaceTarget& t = targets[fi];
      // Previous maps are reused only when their row count, width and companion sizes match this
      // mesh.
      const bool fits = static_cast<int>(t.alfa->size()) == nz_m && nz_m > 0 &&
                        static_cast<int>((*t.alfa)[0].size()) == f.n &&
                        t.flux->size() == t.alfa->size() && t.ts->size() == t.alfa->size() &&
                        static_cast<int>(t.tw->size()) == nz_m;
      built[fi] = fits ? FaceMaps{*t.alfa, *t.flux, *t.ts, *t.tw} : EmptyFace(nz_m, f.n);
      if (!(FaceFault[fi] & kFaceFailed))
        ReportMessage(kKindError, kCodeFaceFailed,
                      Format("Mould face %s: %s; %s", f.name, e.what(),
                             fits ? "the face keeps its previous maps" : "the face has no maps"));
    }
    // The bits are replaced each run, so a face that recovers clears them and a later fault is
    // reported again.
    FaceFault[fi] = faults;
  }

  // Swap in.
  Z0 = zg[0], Z1 = zg[1], Z2 = zg[2], Z3 = zg[3];
  x0 = xgs[0], x1 = xgs[1], x2 = xgs[2], x3 = xgs[3];
  Weight0 = wg[0], Weight1 = wg[1], Weight2 = wg[2], Weight3 = wg[3];
  nw_m = s.nw;
  nh_m = s.nh;
  this->nz_m = nz_m;
  for (int fi = 0; fi < 3; ++fi) {
    // swap leaves the old maps in `built`, which are dropped on return.
    targets[fi].alfa->swap(built[fi].alfa);
    targets[fi].flux->swap(built[fi].flux);
    targets[fi].ts->swap(built[fi].ts);
    targets[fi].tw->swap(built[fi].tw);
  }
  RozlozeniVypocteno = true;
}

bool TMould::CalculationMould() {
  try {
    // Surroundings throws when there is no owner; that case is reported here too.
    return CalculationMould(Surroundings());
  } catch (const std::exception& e) {
    ReportMessage(kKindError, 871, Translate("Error compute of heat flow MOLD"));
    ReportMessage(kKindMessage, 871, e.what());
    return false;
  }
}

bool TMould::CalculationMould(const TMouldSurroundings& s) {
  try {
    CalculationHeatFlow(s);
    CalculationDistributionHeatFlow(s);
    return true;
  } catch (const std::exception& e) {
    ReportMessage(kKindError, 871, Translate("Error compute of heat flow MOLD"));
    ReportMessage(kKindMessage, 871, e.what());
    return false;
  }
}

// ---------------------------------------------------------------------------------------------
// Sheets

void TMould::SetFromXLS(const Workbook& XLS, int NuList, int NuList1) {
  // A sheet index outside the workbook is skipped without a message.
  if (NuList >= 0 && NuList < XLS.SheetCount()) SetMouldFromXLS(XLS.At(NuList));
  if (NuList1 >= 0 && NuList1 < XLS.SheetCount()) SetDistributionFromXLS(XLS.At(NuList1));
}

void TMould::GetToXLS(Workbook& XLS, int NuList, int NuList1) const {
  if (NuList >= 0 && NuList < XLS.SheetCount()) GetMouldToXLS(XLS.At(NuList));
  if (NuList1 >= 0 && NuList1 < XLS.SheetCount()) GetDistributionToXLS(XLS.At(NuList1));
}

void TMould::SetMouldFromXLS(const Sheet& sheet) {
  try {
    int col[kMouldColumns];
    // The title's list position is the fallback column when the title is absent.
    for (int c = 0; c < kMouldColumns; ++c) col[c] = sheet.ColumnOf(kMouldTitles[c], c);
    for (int row = 1; row <= sheet.LastRow(); ++row) {
      const int strand = sheet.IntOr(col[1], row, 1);
      const int thickness = sheet.IntOr(col[3], row, row);
      const int id = sheet.IntOr(col[0], row, row);
      // Only rows for this strand and thickness with a non-negative ID are read; a later matching
      // row overwrites an earlier one.
      if (strand != GlobalStrand() || thickness != GlobalThickness() || id < 0) continue;
      ReadInt(sheet, col[2], row, Mold_Type);
      ReadFloat(sheet, col[3], row, Thickness);
      ReadFloat(sheet, col[4], row, ActualWidth);
      // A cell that is no number leaves both values of its field.
      for (const auto& water : kMouldWater) {
        if (const auto v = sheet.AsFloat(col[water.col], row))
          this->*water.stored = this->*water.operating = *v;
      }
      ReadFloat(sheet, col[17], row, Amplitude);
      ReadFloat(sheet, col[18], row, Frequency);
      ReadInt(sheet, col[19], row, IDpowder);
      ReadFloat(sheet, col[20], row, Level_MIN);
      ReadFloat(sheet, col[21], row, Level_MAX);
      ReadFloat(sheet, col[22], row, Level_DEF);
      for (const auto& extra : kMouldExtraReals) {
        // The fallback −1 means these are read only from a titled column.
        const int c = sheet.ColumnOf(extra.title, -1);
        if (c >= 0) ReadFloat(sheet, c, row, this->*extra.field);
      }
      for (const auto& extra : kMouldExtraInts) {
        const int c = sheet.ColumnOf(extra.title, -1);
        if (c >= 0) ReadInt(sheet, c, row, this->*extra.field);
      }
    }
  } catch (const std::exception&) {
    // The fields read so far stay.
  }
}

void TMould::GetMouldToXLS(Sheet& sheet) const {
  SetTitleRow(sheet, std::span(kMouldTitles, kMouldColumns));
  const int r = 1;
  // A single data row is written, always with ID 1.
  sheet.SetInteger(0, r, 1);
  sheet.SetInteger(1, r, GlobalStrand());
  sheet.SetInteger(2, r, Mold_Type);
  sheet.SetInteger(3, r, GlobalThickness());
  // Written to columns 4…18 in the same order as the titles.
  const double values[] = {ActualWidth,        defTW_Input_LR,    defTW_Output_LR,
                           defFLOW_LR,         defTW_Input_SR,    defTW_Output_SR,
                           defFlow_SR,         defTW_Input_LEFT,  defTW_Output_LEFT,
                           defFlow_LEFT,       defTW_Input_RIGHT, defTW_Output_RIGHT,
                           defFlow_RIGHT,      Amplitude,         Frequency};
  int c = 4;
  for (double v : values) sheet.SetFloat(c++, r, v);
  sheet.SetInteger(19, r, IDpowder);
  sheet.SetFloat(20, r, Level_MIN);
  sheet.SetFloat(21, r, Level_MAX);
  sheet.SetFloat(22, r, Level_DEF);
  // The extras go after the fixed columns with their own titles in row 0, so SetMouldFromXLS finds
  // them by title.
  c = kMouldColumns;
  for (const auto& extra : kMouldExtraReals) {
    sheet.SetCurrentFormat(CellFormat::F1);
    sheet.SetText(c, 0, extra.title);
    sheet.SetCurrentFormat(CellFormat::Default);
    sheet.SetFloat(c++, r, this->*extra.field);
  }
  for (const auto& extra : kMouldExtraInts) {
    sheet.SetCurrentFormat(CellFormat::F1);
    sheet.SetText(c, 0, extra.title);
    sheet.SetCurrentFormat(CellFormat::Default);
    sheet.SetInteger(c++, r, this->*extra.field);
  }
}

void TMould::SetDistributionFromXLS(const Sheet& sheet) {
  try {
    int col[11];
    for (int c = 0; c < 11; ++c) col[c] = sheet.ColumnOf(kDistributionTitles[c], c);
    // The nth accepted row of a group fills grid row n (1…5), and rows past the fifth are ignored.
    // Only distribution type 1 is accepted, and a missing cell counts as 1.
    int filled[4] = {0, 0, 0, 0};
    for (int row = 1; row <= sheet.LastRow(); ++row) {
      if (sheet.IntOr(col[1], row, 1) != GlobalStrand()) continue;
      if (sheet.IntOr(col[2], row, 1) != 1) continue;
      if (sheet.IntOr(col[3], row, 200) != GlobalThickness()) continue;
      const int g = sheet.IntOr(col[4], row, -1);
      if (g < 0 || g > 3) continue;
      const int n = filled[g] + 1;
      if (n > 5) continue;
      filled[g] = n;
      ReadFloat(sheet, col[5], row, Zg(g)[n]);
      for (int c = 0; c < 5; ++c) ReadFloat(sheet, col[6 + c], row, Weightg(g)[n][c]);
    }
  } catch (const std::exception&) {
    // The fields read so far stay.
  }
}

void TMould::GetDistributionToXLS(Sheet& sheet) const {
  SetTitleRow(sheet, std::span(kDistributionTitles, 11));
  for (int g = 0; g < 4; ++g)
    for (int n = 1; n <= 5; ++n) {
      // Group g takes sheet rows g·5+1 … g·5+5, so group 3 takes rows 16…20.
      const int r = g * 5 + n;
      sheet.SetInteger(0, r, r);
      sheet.SetInteger(1, r, GlobalStrand());
      sheet.SetInteger(2, r, distributionType);
      sheet.SetInteger(3, r, GlobalThickness());
      sheet.SetInteger(4, r, g);
      sheet.SetFloat(5, r, Zg(g)[n]);
      for (int c = 0; c < 5; ++c) sheet.SetFloat(6 + c, r, Weightg(g)[n][c]);
    }
}

void TMould::SetBPSFromXLS(const Workbook& XLS, int NuList) {
  if (NuList < 0 || NuList >= XLS.SheetCount()) {
    ReportMessage(kKindError, 444, Translate("Excel list do no t exists"));
    return;
  }
  SetBPSFromXLS(XLS.At(NuList));
}

void TMould::SetBPSFromXLS(const Sheet& sheet) {
  try {
    // The next free slot per face and level; level 1 fills the Hi arrays and level 2 the Low
    // arrays.
    int next[4][2] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    for (int row = 1; row <= sheet.LastRow(); ++row) {
      if (sheet.IntOr(1, row, 1) != GlobalStrand()) continue;
      if (sheet.IntOr(2, row, GlobalThickness()) != GlobalThickness()) continue;
      const int face = sheet.IntOr(3, row, -1);
      const int level = sheet.IntOr(4, row, 0);
      if (face < 0 || face > 3 || (level != 1 && level != 2)) continue;
      int& slot = next[face][level - 1];
      // Rows beyond kBreakSlots for a face and level are ignored.
      if (slot >= kBreakSlots) continue;
      const auto f = static_cast<std::size_t>(face);
      const auto i = static_cast<std::size_t>(slot);
      BreakArray& z = level == 1 ? BPS_ZHi : BPS_ZLow;
      BreakArray& xx = level == 1 ? BPS_XHi : BPS_XLow;
      BreakArray& h = level == 1 ? BPS_HHi : BPS_HLow;
      BreakArray& t = level == 1 ? BPS_THi : BPS_TLow;
      z[f][i] = sheet.FloatOr(5, row, z[f][i]);
      xx[f][i] = sheet.FloatOr(6, row, xx[f][i]);
      h[f][i] = sheet.FloatOr(7, row, h[f][i]);
      t[f][i] = sheet.FloatOr(8, row, t[f][i]);
      ++slot;
    }
  } catch (const std::exception&) {
    // The thresholds read so far stay.
  }
}

void TMould::GetBPSToXLS(Sheet& sheet) const {
  static const char* const kTitles[] = {"ID", "STRAND_NO", "THICKNESS", "SIDE", "LEVEL",
                                        "Z",  "X",         "H",         "T"};
  SetTitleRow(sheet, std::span(kTitles, 9));
  int r = 0;
  for (int level = 1; level <= 2; ++level) {
    const BreakArray& z = level == 1 ? BPS_ZHi : BPS_ZLow;
    const BreakArray& x = level == 1 ? BPS_XHi : BPS_XLow;
    const BreakArray& h = level == 1 ? BPS_HHi : BPS_HLow;
    const BreakArray& t = level == 1 ? BPS_THi : BPS_TLow;
    for (std::size_t f = 0; f < 4; ++f) {
      // Slots up to the last one in use, so that each reads back into the same slot.
      std::size_t used = 0;
      for (std::size_t i = 0; i < kBreakSlots; ++i)
        if (z[f][i] != 0 || x[f][i] != 0 || h[f][i] != 0 || t[f][i] != 0) used = i + 1;
      for (std::size_t i = 0; i < used; ++i) {
        ++r;
        sheet.SetInteger(0, r, r);
        sheet.SetInteger(1, r, GlobalStrand());
        sheet.SetInteger(2, r, GlobalThickness());
        sheet.SetInteger(3, r, static_cast<int>(f));
        sheet.SetInteger(4, r, level);
        sheet.SetFloat(5, r, z[f][i]);
        sheet.SetFloat(6, r, x[f][i]);
        sheet.SetFloat(7, r, h[f][i]);
        sheet.SetFloat(8, r, t[f][i]);
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Links to the rest of the model

double TMould::Level() {
  const THeat* heat = FOwner ? FOwner->VoHeat.get() : nullptr;
  // Without heat data the level is 100. Level_DEF is reset to 100 only as a side effect, and the
  // returned value is the heat's level.
  if (!heat) return 100;
  if (Level_DEF <= 0) Level_DEF = 100;
  return heat->Level;
}

double TMould::CastSpeed() const {
  const THeat* heat = FOwner ? FOwner->VoHeat.get() : nullptr;
  return heat ? heat->CastSpeed : 0.0;
}

double TMould::PowderViscosity() const { return VoPowder ? VoPowder->ViscosityPr : 0.0; }

TMouldSurroundings TMould::Surroundings() {
  TMouldSurroundings s;
  // A missing caster, slab or temperature file leaves those fields at the TMouldSurroundings
  // initial values. Empty lookups then make BuildFace fail for each face.
  if (!FOwner) throw MouldError("the mould has no owner to read the strand from");
  s.Level = Level();
  s.CastSpeed = CastSpeed();
  if (FOwner->VoCaster) s.MoldHeight = FOwner->VoCaster->MoldHeight;
  if (const TSlab* slab = FOwner->VoSlab.get()) {
    s.Width = slab->Width;
    s.Height = slab->Height;
    s.nw = slab->nw;
    s.nh = slab->nh;
    s.dw = slab->dw;
    s.dh = slab->dh;
    s.dz = slab->dz;
  }
  if (const TTemperatureFile* field = FOwner->VoTemperature.get()) {
    // The lambdas hold a plain pointer, so they stay usable only while the owner keeps its
    // temperature file.
    s.TSR = [field](int i, int iz) { return field->GetTSR(i, iz); };
    s.TLR = [field](int i, int iz) { return field->GetTLR(i, iz); };
    s.TSide = [field](int i, int iz) { return field->GetTSIDE(i, iz); };
  }
  return s;
}

// The defaults without an owner, strand 1 and thickness 200, are the same values the sheet readers
// fall back to.
int TMould::GlobalStrand() const { return FOwner ? FOwner->GlobalStrand : 1; }
int TMould::GlobalThickness() const { return FOwner ? FOwner->GlobalThickness : 200; }

}  // namespace tavora
