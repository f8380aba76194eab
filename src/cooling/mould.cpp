#include "cooling/mould.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include "app/init_data.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "caster/caster.h"
#include "caster/heat.h"
#include "caster/powder.h"
#include "platform/number_format.h"
#include "platform/workbook.h"
#include "results/temperature_file.h"
#include "solver/slab.h"

namespace tavora {

namespace {

constexpr double kWaterDensity = 1000;  // kg/m³
constexpr double kWaterHeat = 4183;     // J/(kg·K)

void ReadFloat(const Sheet& sheet, int col, int row, double& field) {
  field = sheet.FloatOr(col, row, field);
}

void ReadInt(const Sheet& sheet, int col, int row, int& field) {
  field = sheet.IntOr(col, row, field);
}

void WriteTitles(Sheet& sheet, const char* const* titles, int count) {
  sheet.SetCurrentFormat(CellFormat::F1);
  for (int c = 0; c < count; ++c) sheet.SetText(c, 0, titles[c]);
  sheet.SetCurrentFormat(CellFormat::Default);
}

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
constexpr struct {
  const char* title;
  int TMould::*field;
} kMouldExtraInts[] = {{"WIDTH_CHANGE_MODE", &TMould::WidthChangeMode},
                       {"TOK_BY_SPEED", &TMould::TokBySpeedYes}};

constexpr const char* kDistributionTitles[] = {"ID", "STRAND_NO", "MOLD_DISTR_TYPE", "WIDTH",
                                               "LOCATION", "Z", "POINT0", "POINT1",
                                               "POINT2", "POINT3", "POINT4"};

// The maps of one computation, built aside and swapped in only when complete.
struct Maps {
  int nw_m = 0, nh_m = 0, nz_m = 0;
  T2Ddouble AlfaMR, AlfaVR, AlfaBok, QtokMR, QtokVR, QtokBok, T_SR, T_LR, T_Side;
  T1Ddouble TokoliSR, TokoliLR, TokoliBok;
};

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
  const double (*tables[4])[5] = {broad, broad, side, left};
  for (int g = 0; g < 4; ++g)
    for (int r = 1; r <= 5; ++r) {
      Zg(g)[r] = heights[r - 1];
      for (int c = 0; c < 5; ++c) Weightg(g)[r][c] = tables[g][r - 1][c];
    }
}

TMould::~TMould() = default;

double TMould::DtSR() const { return std::max(0.0, TwOutputSR - TwInputSR); }
double TMould::DtLR() const { return std::max(0.0, TwOutputLR - TwInputLR); }
double TMould::DtLEFT() const { return std::max(0.0, TwOutputLEFT - TwInputLEFT); }
double TMould::DtRIGHT() const { return std::max(0.0, TwOutputRIGHT - TwInputRIGHT); }

double TMould::Tstrip() { return Tstrip(CastSpeed()); }
double TMould::Dmarks() { return Dmarks(CastSpeed()); }
double TMould::Qpowder() { return Qpowder(CastSpeed()); }

double TMould::Tstrip(double v) {
  if (Amplitude < 0) Amplitude = 12;
  if (Frequency < 0) Frequency = 75;
  const double f = Frequency;
  const double a = Amplitude;
  const double arg = 1000 * v / (2 * std::numbers::pi * f * a);
  const double t = 60 / (2 * std::numbers::pi * f) * std::acos(arg);
  if (!std::isfinite(arg) || !std::isfinite(t)) {
    FTstrip = 0;
    ReportMessage(kKindError, 302, Translate("Error of negative strip"));
  } else {
    FTstrip = t;
  }
  return FTstrip;
}

double TMould::Dmarks(double) {
  const double a = Amplitude;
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
  if (viscosity > 0 && v > 0) {
    const double q = 1.7 * FTstrip / (std::sqrt(viscosity) * v);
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
  AreaSR = AreaLR = ha * s.Width / 1e6;
  AreaRg = AreaLf = ha * s.Height / 1e6;
  const std::string small = Translate("Error dimension of mould is very small");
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
  HeatPowder = (q > 0.01 && q < 1) ? q * 10800 + 7560 : 10800;

  if (TokBySpeedYes == 1) {
    // A mould without casting speed has no dwell time: the flux law has no value there.
    if (!(s.CastSpeed > 0))
      throw MouldError("casting speed " + FormatFloat(s.CastSpeed) +
                       " m/min gives no dwell time in the mould");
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
    mQSR = QSR / AreaSR;
    mQLR = QLR / AreaLR;
    mQRIGHT = QRIGHT / AreaRg;
    mQLEFT = QLEFT / AreaLf;
  }

  Qoverall = QSR + QLR + QLEFT + QRIGHT + HeatPowder + HeatAmbient;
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
  if (!(s.dz > 0) || !(s.dw > 0) || !(s.dh > 0) || s.nw < 1 || s.nh < 1)
    throw MouldError("strand mesh has no nodes to carry the mould maps");
  if (!(s.Width > 0) || !(s.Height > 0))
    throw MouldError("strand cross-section has no extent");

  // The grid, completed on copies: the configuration changes only with a complete result.
  std::array<Rows, 4> zg{Z0, Z1, Z2, Z3};
  std::array<Columns, 4> xgs{x0, x1, x2, x3};
  std::array<Weights, 4> wg{Weight0, Weight1, Weight2, Weight3};
  for (int g = 0; g < 4; ++g) {
    zg[g][0] = level;
    zg[g][6] = s.MoldHeight;
    wg[g][0] = wg[g][1];
    for (int c = 0; c < 5; ++c) wg[g][6][c] = 0.5 * wg[g][5][c];
    const double step = g < 2 ? s.Width / 2 / 4 : s.Height / 4;
    for (int i = 0; i < 5; ++i) xgs[g][i] = i * step;
  }

  Maps m;
  m.nw_m = s.nw;
  m.nh_m = s.nh;
  m.nz_m = static_cast<int>(std::nearbyint(active / s.dz)) + 1;
  const auto nz = static_cast<std::size_t>(m.nz_m);

  struct Face {
    const char* name;
    int g;
    int n;
    double spacing;
    double D;
    double tin, tout;
    double mean_flux;
    const std::function<double(int, int)>* lookup;
    T2Ddouble* alfa;
    T2Ddouble* flux;
    T2Ddouble* ts;
    T1Ddouble* tw;
  };
  Face faces[3] = {
      {"SR", 0, m.nw_m, s.dw, s.Width / 8, TwInputSR, TwOutputSR, mQSR, &s.TSR, &m.AlfaMR,
       &m.QtokMR, &m.T_SR, &m.TokoliSR},
      {"LR", 1, m.nw_m, s.dw, s.Width / 8, TwInputLR, TwOutputLR, mQLR, &s.TLR, &m.AlfaVR,
       &m.QtokVR, &m.T_LR, &m.TokoliLR},
      {"side", 2, m.nh_m, s.dh, s.Height / 4, TwInputRIGHT, TwOutputRIGHT, mQRIGHT, &s.TSide,
       &m.AlfaBok, &m.QtokBok, &m.T_Side, &m.TokoliBok},
  };

  const Rows& z0 = zg[0];  // the height rows of group 0 serve all three faces
  for (Face& f : faces) {
    const auto n = static_cast<std::size_t>(f.n);
    f.alfa->assign(nz, T1Ddouble(n, 0.0));
    f.flux->assign(nz, T1Ddouble(n, 0.0));
    f.ts->assign(nz, T1Ddouble(n, 0.0));
    f.tw->assign(nz, 0.0);
    if (!*f.lookup)
      throw MouldError(std::string(f.name) + " face: no surface temperatures to work with");
    const Columns& xc = xgs[f.g];
    const Weights& w = wg[f.g];
    int k = 0;
    double zrun = 0;
    for (int iz = 0; iz < m.nz_m; ++iz) {
      const double z = iz * s.dz;
      const double tw = f.tin + (f.tout - f.tin) / active * z;
      (*f.tw)[iz] = tw;
      const double h = z0[k + 1] - z0[k];
      if (h == 0)
        throw MouldError(std::string("distribution rows ") + std::to_string(k) + " and " +
                         std::to_string(k + 1) + " lie at the same height");
      int j = 0;
      double xrun = 0;
      for (int i = 0; i < f.n; ++i) {
        const double xpos = i * f.spacing;
        const double ts = (*f.lookup)(i, iz);
        (*f.ts)[iz][i] = ts;
        double weight = 0;
        for (int r = k; r <= k + 1; ++r)
          for (int c = j; c <= j + 1; ++c)
            weight += (f.D - std::abs(xpos - xc[c])) * (h - std::abs(z - (z0[r] - level))) *
                      w[r][c] / (h * f.D);
        const double flux = weight * f.mean_flux;
        if (!std::isfinite(ts))
          throw MouldError(std::string(f.name) + " face: no surface temperature at node " +
                           std::to_string(i) + ", length node " + std::to_string(iz));
        if (ts - tw == 0)
          throw MouldError(std::string(f.name) + " face: surface temperature equals the water " +
                           "temperature " + FormatFloat(tw) + " °C at node " + std::to_string(i) +
                           ", length node " + std::to_string(iz));
        (*f.flux)[iz][i] = flux;
        (*f.alfa)[iz][i] = flux / (ts - tw);
        xrun += f.spacing;
        if (xrun > xc[j + 1] && j < 3) ++j;
      }
      zrun += s.dz;
      if (zrun > z0[k + 1] - level) {
        ++k;
        if (k + 1 > 6) k = 5;
      }
    }
  }

  // Heat-balance scaling: the maps integrate to the measured heat (the broad-face maps cover
  // half the face). Trapezoid rule in both directions.
  const double heats[3] = {QSR, QLR, QRIGHT};
  const double halves[3] = {2, 2, 1};
  for (int fi = 0; fi < 3; ++fi) {
    Face& f = faces[fi];
    double coef_integral = 0, flux_integral = 0;
    for (int iz = 0; iz < m.nz_m; ++iz) {
      const double lz = (iz == 0 || iz == m.nz_m - 1) ? s.dz / 2 : s.dz;
      for (int i = 0; i < f.n; ++i) {
        const double lx = (i == 0 || i == f.n - 1) ? f.spacing / 2 : f.spacing;
        const double area = lx * lz / 1e6;
        coef_integral += ((*f.ts)[iz][i] - (*f.tw)[iz]) * (*f.alfa)[iz][i] * area;
        flux_integral += (*f.flux)[iz][i] * area;
      }
    }
    if (coef_integral == 0 || flux_integral == 0)
      throw MouldError(std::string(f.name) + " face: its map carries no heat to scale to " +
                       FormatFloat(heats[fi]) + " W");
    const double ka = heats[fi] / (halves[fi] * coef_integral);
    const double kq = heats[fi] / (halves[fi] * flux_integral);
    for (auto& row : *f.alfa)
      for (double& v : row) v *= ka;
    for (auto& row : *f.flux)
      for (double& v : row) v *= kq;
  }

  // Complete: swap in.
  Z0 = zg[0], Z1 = zg[1], Z2 = zg[2], Z3 = zg[3];
  x0 = xgs[0], x1 = xgs[1], x2 = xgs[2], x3 = xgs[3];
  Weight0 = wg[0], Weight1 = wg[1], Weight2 = wg[2], Weight3 = wg[3];
  nw_m = m.nw_m;
  nh_m = m.nh_m;
  nz_m = m.nz_m;
  AlfaMR.swap(m.AlfaMR);
  AlfaVR.swap(m.AlfaVR);
  AlfaBok.swap(m.AlfaBok);
  QtokMR.swap(m.QtokMR);
  QtokVR.swap(m.QtokVR);
  QtokBok.swap(m.QtokBok);
  T_SR.swap(m.T_SR);
  T_LR.swap(m.T_LR);
  T_Side.swap(m.T_Side);
  TokoliSR.swap(m.TokoliSR);
  TokoliLR.swap(m.TokoliLR);
  TokoliBok.swap(m.TokoliBok);
  RozlozeniVypocteno = true;
}

bool TMould::CalculationMould() {
  try {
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
    for (int c = 0; c < kMouldColumns; ++c) col[c] = sheet.ColumnOf(kMouldTitles[c], c);
    for (int row = 1; row <= sheet.LastRow(); ++row) {
      const int strand = sheet.IntOr(col[1], row, 1);
      const int thickness = sheet.IntOr(col[3], row, row);
      const int id = sheet.IntOr(col[0], row, row);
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
  WriteTitles(sheet, kMouldTitles, kMouldColumns);
  const int r = 1;
  sheet.SetInteger(0, r, 1);
  sheet.SetInteger(1, r, GlobalStrand());
  sheet.SetInteger(2, r, Mold_Type);
  sheet.SetInteger(3, r, GlobalThickness());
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
  WriteTitles(sheet, kDistributionTitles, 11);
  for (int g = 0; g < 4; ++g)
    for (int n = 1; n <= 5; ++n) {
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
    int next[4][2] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    for (int row = 1; row <= sheet.LastRow(); ++row) {
      if (sheet.IntOr(1, row, 1) != GlobalStrand()) continue;
      if (sheet.IntOr(2, row, GlobalThickness()) != GlobalThickness()) continue;
      const int face = sheet.IntOr(3, row, -1);
      const int level = sheet.IntOr(4, row, 0);
      if (face < 0 || face > 3 || (level != 1 && level != 2)) continue;
      int& slot = next[face][level - 1];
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
  WriteTitles(sheet, kTitles, 9);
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
    s.TSR = [field](int i, int iz) { return field->GetTSR(i, iz); };
    s.TLR = [field](int i, int iz) { return field->GetTLR(i, iz); };
    s.TSide = [field](int i, int iz) { return field->GetTSIDE(i, iz); };
  }
  return s;
}

int TMould::GlobalStrand() const { return FOwner ? FOwner->GlobalStrand : 1; }
int TMould::GlobalThickness() const { return FOwner ? FOwner->GlobalThickness : 200; }

}  // namespace tavora
