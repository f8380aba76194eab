/*
 * Models spray nozzles for the secondary cooling and keeps the list of nozzle types read from and
 * written to a sheet. For each type, a water and air flow characteristic is tabulated over evenly
 * spaced pressures. A Gaussian spray-density map is laid over a grid around the nozzle axis, and a
 * heat-transfer coefficient is derived from each point's flow density and the surface temperature.
 * InitCalculation must run before GetAlfa or EvalueFlow, because LayOutMap sets the grid size,
 * spacing and spreads that those read. TNozzles owns the nozzles through unique_ptr and passes its
 * owner to each nozzle it adds or replaces.
 */
#include "cooling/nozzle.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <numbers>
#include <stdexcept>
#include <string_view>

#include "app/init_data.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "cooling/experiment.h"
#include "platform/number_format.h"
#include "platform/workbook.h"

namespace tavora {

namespace {

/// Largest map a nozzle type may build (points across × along); a finer spacing or a wider
/// extent is refused rather than exhausting memory.
constexpr double kMaxMapPoints = 4.0e6;

/// The surface temperature the correlation sees: up to about 700 °C the surface temperature
/// itself, above 750 °C it approaches 750 °C (the Leidenfrost plateau).
double EffectiveSurfaceTemperature(double ts) {
  // At 750 °C this gives exactly 750. At 700 °C exp(-5) ≈ 0.0067 gives ≈ 700.3, and at 850 °C
  // exp(10) ≈ 22026 gives ≈ 750.005.
  return 750.0 + (ts - 750.0) / (1.0 + std::exp(0.1 * ts - 75.0));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TNozzleParameters

TNozzleParameters::TNozzleParameters() {
  // Only column 0 of ChFlow is seeded; initializers not listed stay 0.
  const double curve0[kPoints] = {50, 100, 200, 300, 500, 1000, 0, 0, 0, 0};
  for (int i = 0; i < kPoints; ++i) ChFlow[i][0] = curve0[i];
}

// Slots outside the store, or past the filled count, read 0.
int TNozzleParameters::GetExperiment(int i) const {
  return Ok(i, kSlots) && i < NumberExperiments ? CislaExperimentu[i] : 0;
}

// A slot is written only inside the filled range or as the next free one, which then extends the
// count. With two slots filled, i = 2 is stored and the count becomes 3, while i = 3 is ignored.
void TNozzleParameters::SetExperiment(int i, int value) {
  if (!Ok(i, kSlots) || i > NumberExperiments) return;
  CislaExperimentu[i] = value;
  if (i == NumberExperiments) NumberExperiments = i + 1;
}

// Both tables are rebuilt from the current pressure range and laws, so this must run again after
// any of those change.
void TNozzleParameters::InitCharacteristic() {
  for (auto& point : ChFlow) point.fill(0.0);
  for (auto& point : ChFlowAir) point.fill(0.0);
  ChPressure[0] = MinPressure;
  ChPressure[kPoints - 1] = MaxPressure;
  for (int i = 1; i < kPoints - 1; ++i) {
    // The step is a ninth of the range, e.g. 2 to 20 bar gives 2, 4, … 20 over ten points.
    ChPressure[i] = ChPressure[i - 1] + (MaxPressure - MinPressure) / 9.0;
  }
  // A law that cannot be evaluated at a point (a negative pressure under a fractional
  // exponent, an overflow) leaves that point at 0.
  auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };
  for (int i = 0; i < kPoints; ++i) {
    const double p = ChPressure[i];
    for (int c = 0; c < kCurves; ++c) {
      // Curve 0 is always computed. Further water curves need a positive air pressure, and a NaN
      // air pressure counts as absent.
      if (c > 0 && !(PressureAir[c] > 0)) continue;
      // Water flow law: pressure to the power Koef_PF, times Koef_PFB.
      ChFlow[i][c] = finite(std::pow(p, Koef_PF[c]) * Koef_PFB[c]);
    }
    for (int c = 0; c < kCurves; ++c) {
      if (!(PressureAir[c] > 0)) continue;
      // Air flow law: exp(pressure·Koef_AIR)·Koef_AIRB. Here even curve 0 needs a positive air
      // pressure.
      ChFlowAir[i][c] = finite(std::exp(p * Koef_AIR[c]) * Koef_AIRB[c]);
    }
  }
}

double TNozzleParameters::SpeedFactor() const {
  // Speeds up to 0.1 m/min count as 1. Otherwise 1/√v applies, capped at 1.5: 0.25 m/min hits the
  // cap, 1 gives 1, and 4 gives 0.5.
  double s = CastingSpeedO <= 0.1 ? 1.0 : 1.0 / std::sqrt(CastingSpeedO);
  return std::min(s, 1.5);
}

double TNozzleParameters::Correlation(double density, double ts, double speed_factor,
                                      double corr) const {
  const double t_star = EffectiveSurfaceTemperature(ts);
  // The divisor depends on HeightYes, and the water temperature lowers the result by 0.75 % per °C
  // (20 °C gives 0.85). A non-finite result becomes 0.
  const double k = HeightYes == 1 ? 1.5 : 1.2;
  const double v = corr * speed_factor * 1e7 * std::pow(t_star, -2.455) * 581.0 *
                   std::pow(density, 0.451) * (1.0 - 0.0075 * TemperatureWaterO) / k;
  return std::isfinite(v) ? v : 0.0;
}

// Repeats Correlation for every map point with density FlowO·zv[p], hoisting the point-independent
// factors. Any change to Correlation must be mirrored here. Points past the shorter of the two
// vectors are left alone.
void TNozzleParameters::EvalueFlow() {
  // The factors that do not depend on the point, in the order the correlation multiplies them.
  const double s = SpeedFactor();
  const double t_star = EffectiveSurfaceTemperature(TemperatureSurfaceO);
  const double k = HeightYes == 1 ? 1.5 : 1.2;
  const double lead = Corection * s * 1e7 * std::pow(t_star, -2.455) * 581.0;
  const double water = 1.0 - 0.0075 * TemperatureWaterO;
  const std::size_t n = std::min(zv.size(), htc.size());
  for (std::size_t p = 0; p < n; ++p) {
    const double v = lead * std::pow(FlowO * zv[p], 0.451) * water / k;
    htc[p] = std::isfinite(v) ? v : 0.0;
  }
}

double TNozzleParameters::EvalueFlowIZ(double iz) const {
  return Correlation(FlowO * iz, TemperatureSurfaceO, SpeedFactor(), Corection);
}

// Samples the map at an offset (mm) from the nozzle axis for surface temperature t. The correction
// factor is 1 here rather than Corection.
double TNozzleParameters::GetAlfa(double x, double z, double t) const {
  // Before a map exists, or at a non-positive speed, the result is 0.
  if (NX < 1 || NZ < 1 || !(CastingSpeedO > 0)) return 0.0;
  const double s = std::min(1.5, 1.0 / std::sqrt(CastingSpeedO));
  // Index of the point on the nozzle axis: the grid runs from -(centre) to +(rest) spacings.
  const double fi = std::nearbyint(AxisX() + x / dX);
  const double fj = std::nearbyint(AxisZ() + z / dZ);
  // Rounded indices off the grid, or on its last row or column, give 0.
  if (!(fi >= 0 && fi <= NX - 2 && fj >= 0 && fj <= NZ - 2)) return 0.0;
  const int i = static_cast<int>(fi);
  const int j = static_cast<int>(fj);
  if (!Inside(i, j)) return 0.0;
  return Correlation(FlowO * zv[At(i, j)], t, s, 1.0);
}

// Throws before touching any field when a spacing is zero, negative or NaN.
void TNozzleParameters::LayOutMap(double idx, double idz) {
  if (!(idx > 0) || !(idz > 0)) {
    throw std::invalid_argument(Format("Nozzle map spacing must be positive (dx %g, dz %g mm)",
                                       idx, idz));
  }
  dX = idx;
  dZ = idz;
  const double a1 = std::atan(Width250 / 2.0 / Vz250);
  const double a2 = std::atan(Width500 / 2.0 / Vz500);
  const double slope = (a2 - a1) / (Vz500 - Vz250);
  // The spray half-angle is interpolated linearly in distance between the angles at the 250 and
  // 500 reference distances. For example, widths of 500 and 1000 give 45° at both, so ang is 45°
  // at any Distance and b_h is twice the Distance.
  ang = a1 + slope * (Distance - Vz250);
  ang_U = ang * 180.0 / std::numbers::pi;
  b_h = 2.0 * Distance * std::tan(ang);
  w_h = 2.0 * Distance * std::tan(Angle_L / 2.0 * std::numbers::pi / 180.0);
  mu = {0.0, 0.0};
  double sz, sx;
  // With HeightYes 1 both spreads are a tenth of the footprint. Otherwise the spray is narrow
  // along the strand (1/100) and wide across it (1/3).
  if (HeightYes == 1) {
    sz = w_h / 10.0;
    sx = b_h / 10.0;
  } else {
    sz = w_h / 100.0;
    sx = b_h / 3.0;
  }
  sigma = {{{sz, 0.0}, {0.0, sx}}};
  // The along-strand spread is stretched by Coef_T² for the downstream half of the map, which
  // InitCalculation uses for z > 0.
  sigmaHAT = {{{Coef_T * Coef_T * sz, 0.0}, {0.0, sx}}};
  B = 0.0;

  // The 0.001 keeps, e.g., 300/10 from truncating to 29. That gives 30 intervals and NX 31. The
  // size test uses the same truncated counts that set NX and NZ.
  const double nx = LimitX / dX + 0.001;
  const double nz = (LimitZ1 + LimitZ2) / dZ + 0.001;
  if (!(nx >= 0) || !(nz >= 0) || (std::trunc(nx) + 1) * (std::trunc(nz) + 1) > kMaxMapPoints) {
    throw std::invalid_argument(
        Format("Nozzle map of %g x %g mm at spacing %g x %g mm is negative or too large",
               LimitX, LimitZ1 + LimitZ2, dX, dZ));
  }
  NX = static_cast<int>(nx) + 1;  // intervals -> points
  NZ = static_cast<int>(nz) + 1;
  // Both maps and the sums are reset, so a later failure leaves zeroed maps rather than stale
  // ones.
  zv.assign(static_cast<std::size_t>(NX) * NZ, 0.0);
  htc.assign(static_cast<std::size_t>(NX) * NZ, 0.0);
  suma = 0.0;
  W = 0.0;
}

// ---------------------------------------------------------------------------------------------
// TNozzle

TNozzle::TNozzle() = default;
TNozzle::~TNozzle() = default;

void TNozzle::InitCalculation(double idx, double idz) {
  LayOutMap(idx, idz);
  const int cx = AxisX();
  const int cz = AxisZ();
  const double sz = sigma[0][0];
  const double sx = sigma[1][1];
  const double sz_down = sigmaHAT[0][0];
  for (int i = 0; i < NX; ++i) {
    const double x = (i - cx) * dX;
    for (int j = 0; j < NZ; ++j) {
      const double z = (j - cz) * dZ;
      const double s_along = z <= 0 ? sz : sz_down;
      // The spreads act as variances here; on the axis the value equals Coef_C.
      zv[At(i, j)] = Coef_C * std::exp(-0.5 * Coef_S * (z * z / s_along + x * x / sx));
    }
  }
  // Integral by the mean of each cell's corners, m².
  double sum = 0.0;
  for (int i = 0; i + 1 < NX; ++i) {
    for (int j = 0; j + 1 < NZ; ++j) {
      // Spacings are in mm, hence the division by 1000 to give m².
      sum += (zv[At(i, j)] + zv[At(i + 1, j)] + zv[At(i, j + 1)] + zv[At(i + 1, j + 1)]) / 4.0 *
             (dX / 1000.0) * (dZ / 1000.0);
    }
  }
  suma = sum;
  if (!(suma > 0) || !std::isfinite(suma)) {
    // The map is zeroed before throwing so that no unnormalised density remains.
    std::fill(zv.begin(), zv.end(), 0.0);
    throw std::runtime_error(Format(
        "Nozzle %d \"%s\": the spray map has no area (LIMITX %g, LIMITZ %g mm at %g x %g mm)",
        ID, Nozzle.c_str(), LimitX, LimitZ1 + LimitZ2, dX, dZ));
  }
  // After scaling, the map integrates to 1/60 over the footprint, so FlowO·zv spreads FlowO/60 per
  // m².
  W = 1.0 / suma / 60.0;
  for (double& v : zv) v *= W;

  // This check comes after normalisation, so a non-positive speed leaves a valid density map with
  // htc still 0.
  if (!(CastingSpeedO > 0)) {
    throw std::runtime_error(Format("Nozzle %d \"%s\": casting speed %g m/min is not positive",
                                    ID, Nozzle.c_str(), CastingSpeedO));
  }
  const double s = std::min(1.5, 1.0 / std::sqrt(CastingSpeedO));
  for (std::size_t p = 0; p < zv.size(); ++p) {
    htc[p] = Correlation(zv[p], TemperatureSurfaceO, s, Corection);
  }
}

// ---------------------------------------------------------------------------------------------
// TNozzles

namespace {

// Each title's index is its sheet column. The constants below are the first columns of the groups
// that repeat per curve or slot. The fixed columns 18–21 used in reading and writing must stay in
// step with this order.
constexpr std::array<std::string_view, 43> kTitles = {
    "NOZZLE_ID",    "NAME",         "ANGLE",        "ANGLE_Z",      "WITH250",
    "WITH500",      "S",            "C",            "T",            "LEIDENFROST",
    "ALFA",         "LIMITX",       "LIMITZ",       "HEIGHTYES",    "PRESSUREAIR0",
    "PRESSUREAIR1", "PRESSUREAIR2", "PRESSUREAIR3", "MINPRESSURE",  "MAXPRESSURE",
    "MINFLOW",      "MAXFLOW",      "COEFF_PFA0",   "COEFF_PFB0",   "COEFF_PFA1",
    "COEFF_PFB1",   "COEFF_PFA2",   "COEFF_PFB2",   "COEFF_PFA3",   "COEFF_PFB3",
    "COEFF_AIRA0",  "COEFF_AIRB0",  "COEFF_AIRA1",  "COEFF_AIRB1",  "COEFF_AIRA2",
    "COEFF_AIRB2",  "COEFF_AIRA3",  "COEFF_AIRB3",  "EXPERIMENT0",  "EXPERIMENT1",
    "EXPERIMENT2",  "EXPERIMENT3",  "DATA"};

constexpr int kColPressureAir = 14;
constexpr int kColPF = 22;
constexpr int kColAir = 30;
constexpr int kColExperiment = 38;
constexpr int kColData = 42;

}  // namespace

TNozzles::TNozzles() = default;
TNozzles::~TNozzles() = default;

TNozzle* TNozzles::Add() {
  // Capacity grows in steps of ten. Reallocation only moves the unique_ptrs, so returned pointers
  // stay valid.
  if (NuNozzle() + 1 > len_of_nozzle_) {
    len_of_nozzle_ += 10;
    FNozzle.reserve(len_of_nozzle_);
  }
  FNozzle.push_back(std::make_unique<TNozzle>());
  FNozzle.back()->FOwner = FOwner;
  return FNozzle.back().get();
}

TNozzle* TNozzles::GetNozzle(int Nc) {
  return Nc >= 0 && Nc < NuNozzle() ? FNozzle[Nc].get() : nullptr;
}

const TNozzle* TNozzles::GetNozzle(int Nc) const {
  return Nc >= 0 && Nc < NuNozzle() ? FNozzle[Nc].get() : nullptr;
}

// Only an existing slot is replaced; the nozzle it held is destroyed. A null value or an index out
// of range is ignored.
void TNozzles::SetNozzle(int Nc, std::unique_ptr<TNozzle> Value) {
  if (Nc < 0 || Nc >= NuNozzle() || !Value) return;
  Value->FOwner = FOwner;
  FNozzle[Nc] = std::move(Value);
}

void TNozzles::SetFromXLS(const Workbook& XLS, int NuList) {
  // A sheet index outside the workbook is skipped quietly.
  if (NuList < 0 || NuList >= XLS.SheetCount()) return;
  SetFromXLS(XLS.At(NuList));
}

void TNozzles::SetFromXLS(const Sheet& sheet) {
  // Row 0 holds the titles.
  for (int row = 1; row <= sheet.LastRow(); ++row) {
    try {
      // A row whose ID is not a whole number still takes its place in the list, so that the
      // nozzle rows that name types by position keep pointing at the same types.
      const int id = sheet.IntOr(0, row, row);
      // Rows with a non-positive ID, such as empty rows, are not added.
      if (id <= 0) continue;
      TNozzle& n = *Add();
      n.ID = id;
      std::string bad;
      // An empty cell keeps the default quietly; a cell that does not convert keeps it too and
      // is named in a warning.
      auto note = [&](int col) {
        // Only a cell that is present but does not convert is named.
        if (sheet.Find(col, row)) bad += (bad.empty() ? "" : ", ") + std::string(kTitles[col]);
      };
      auto real = [&](int col, double& field) {
        if (const auto v = sheet.AsFloat(col, row)) field = *v; else note(col);
      };
      auto integer = [&](int col, int& field) {
        if (const auto v = sheet.AsInteger(col, row)) field = static_cast<int>(*v); else note(col);
      };
      n.Nozzle = sheet.AsText(1, row);
      real(2, n.Angle_W);
      real(3, n.Angle_L);
      real(4, n.Width250);
      real(5, n.Width500);
      real(6, n.Coef_S);
      real(7, n.Coef_C);
      real(8, n.Coef_T);
      real(9, n.Leidenfrost);
      real(10, n.Corection);
      real(11, n.LimitX);
      double limit_z = n.LimitZ1 + n.LimitZ2;
      real(12, limit_z);
      // LIMITZ is the whole length, split equally upstream and downstream: 400 gives 200 and 200.
      // Writing back doubles LimitZ1.
      n.LimitZ1 = n.LimitZ2 = limit_z / 2.0;
      integer(13, n.HeightYes);
      for (int c = 0; c < TNozzle::kCurves; ++c) real(kColPressureAir + c, n.PressureAir[c]);
      real(18, n.MinPressure);
      real(19, n.MaxPressure);
      real(20, n.MinFlow);
      real(21, n.MaxFlow);
      for (int c = 0; c < TNozzle::kCurves; ++c) {
        real(kColPF + 2 * c, n.Koef_PF[c]);
        real(kColPF + 2 * c + 1, n.Koef_PFB[c]);
        real(kColAir + 2 * c, n.Koef_AIR[c]);
        real(kColAir + 2 * c + 1, n.Koef_AIRB[c]);
      }
      // Slots are read in order so that SetExperiment accepts each as the next one.
      for (int k = 0; k < TNozzle::kSlots; ++k) {
        int slot = 0;
        integer(kColExperiment + k, slot);
        n.SetExperiment(k, slot);
      }
      n.FileNozzleName = sheet.AsText(kColData, row);
      // The characteristic is rebuilt from the laws just read.
      n.InitCharacteristic();
      if (!bad.empty()) {
        ReportMessage(kKindWarning, 122,
                      Format("Sheet %s row %d (nozzle %d): %s not a number, default kept",
                             sheet.Name().c_str(), row + 1, id, bad.c_str()));
      }
    } catch (const std::exception& e) {
      // The nozzle added for this row stays in the list with the fields read before the failure.
      ReportMessage(kKindError, 122,
                    Format("Sheet %s row %d: %s", sheet.Name().c_str(), row + 1, e.what()));
    }
  }
}

void TNozzles::GetToXLS(Workbook& XLS, int NuList) {
  if (NuList < 0 || NuList >= XLS.SheetCount()) return;
  GetToXLS(XLS.At(NuList));
}

void TNozzles::GetToXLS(Sheet& sheet) {
  sheet.SetCurrentFormat(CellFormat::F1);
  for (int c = 0; c < static_cast<int>(kTitles.size()); ++c) sheet.SetText(c, 0, kTitles[c]);
  sheet.SetCurrentFormat(CellFormat::Default);
  // Without a Setting, file names are used as they stand, as relative paths.
  const std::string dir_input = Setting ? Setting->DirInput : std::string();
  for (int idx = 0; idx < NuNozzle(); ++idx) {
    TNozzle& n = *FNozzle[idx];
    const int row = idx + 1;
    sheet.SetInteger(0, row, n.ID);
    sheet.SetText(1, row, n.Nozzle);
    sheet.SetFloat(2, row, n.Angle_W);
    sheet.SetFloat(3, row, n.Angle_L);
    sheet.SetFloat(4, row, n.Width250);
    sheet.SetFloat(5, row, n.Width500);
    sheet.SetFloat(6, row, n.Coef_S);
    sheet.SetFloat(7, row, n.Coef_C);
    sheet.SetFloat(8, row, n.Coef_T);
    sheet.SetFloat(9, row, n.Leidenfrost);
    sheet.SetFloat(10, row, n.Corection);
    sheet.SetFloat(11, row, n.LimitX);
    sheet.SetFloat(12, row, n.LimitZ1 * 2.0);
    sheet.SetInteger(13, row, n.HeightYes);
    for (int c = 0; c < TNozzle::kCurves; ++c) sheet.SetFloat(kColPressureAir + c, row, n.PressureAir[c]);
    sheet.SetFloat(18, row, n.MinPressure);
    sheet.SetFloat(19, row, n.MaxPressure);
    sheet.SetFloat(20, row, n.MinFlow);
    sheet.SetFloat(21, row, n.MaxFlow);
    for (int c = 0; c < TNozzle::kCurves; ++c) {
      sheet.SetFloat(kColPF + 2 * c, row, n.Koef_PF[c]);
      sheet.SetFloat(kColPF + 2 * c + 1, row, n.Koef_PFB[c]);
      sheet.SetFloat(kColAir + 2 * c, row, n.Koef_AIR[c]);
      sheet.SetFloat(kColAir + 2 * c + 1, row, n.Koef_AIRB[c]);
    }
    for (int k = 0; k < TNozzle::kSlots; ++k) {
      sheet.SetInteger(kColExperiment + k, row, n.GetExperiment(k));
    }
    sheet.SetText(kColData, row, n.FileNozzleName);
    // Writing also rebuilds each nozzle's characteristic from its current laws.
    n.InitCharacteristic();

    if (n.FileNozzleName.empty()) continue;
    // Plain concatenation, so DirInput must end with a separator.
    const std::filesystem::path file = dir_input + n.FileNozzleName;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) continue;
    // A workbook that cannot be read leaves the nozzle's previous measurements and the rest of
    // the sheet intact.
    try {
      // The workbook is read into a new object and moved in only on success.
      auto experiment = std::make_unique<TExperiment>();
      experiment->ReadExperimentExcel(0, {}, file.string());
      n.VoExperiment = std::move(experiment);
    } catch (const std::exception& e) {
      ReportMessage(kKindError, 119,
                    Format("Experiment data of nozzle %d \"%s\" not read: %s", n.ID,
                           n.Nozzle.c_str(), e.what()));
    }
  }
}

}  // namespace tavora
