/*
 * Checks a zone's measured water flow and pressure against limits taken from the characteristic of
 * its first nozzle type, then derives per-nozzle flow, pressure and pressure coefficients, leaving
 * the last failed check's code in ErrorStatus. It also computes three set-point laws: linear
 * interpolation of the cooling curve, a least-squares parabola through that curve fitted on first
 * use, and the Tavora law. The Tavora law adds superheat and surface-temperature terms to a
 * reduced parabola and can average speed and superheat over the zone's history window. InitValue
 * must run first, because it sets InitYes, which turns on the limit checks and the per-nozzle
 * recalculation.
 */
#include "cooling/cooling_zone.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/init_data.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "cooling/nozzle.h"
#include "cooling/secondary_cooling.h"
#include "platform/number_format.h"
#include "solver/fit_polynomial.h"

namespace tavora {

namespace {

// Every set point is kept inside the zone's range. A zone without a maximum (neither sheet sets
// one) has no upper bound, so that a zone never configured does not read 0 for every law.
double Clamp(double value, double lo, double hi) {
  // The lower bound always applies.
  if (value < lo) value = lo;
  // A maximum of 0 or below means no upper bound. Clamp(150, 20, 0) gives 150, while Clamp(150,
  // 20, 120) gives 120.
  if (hi > 0 && value > hi) value = hi;
  return value;
}

// This matches the header's (1, 0, 0) not-fitted marker. A failed fit stores zeros, which this
// test does not match, so a failure is not refitted on every call.
bool Unfitted(double a, double b, double c) { return a == 1 && b == 0 && c == 0; }

}  // namespace

// Worked example: c = 1, iz1 = 0, iz2 = 3 and nz = 10 give r = 1, 0, −1, so the slots are 1, 0 and
// 8. When iz1 ≥ iz2 the loop does not run and the result is empty.
std::vector<int> RingWindow(int c, int iz1, int iz2, int nz) {
  std::vector<int> slots;
  for (int r = c - iz1; r >= c - iz2 + 1; --r) {
    int slot = r < 0 ? r + nz - 1 : r;
    if (slot >= 0 && slot < nz) slots.push_back(slot);
  }
  return slots;
}

TCoolingZone::TCoolingZone() = default;

void TCoolingZone::SetFlow(double value) {
  // The status is reset only here. SetPressureWater adds its codes on top and reads flow_ in its
  // zero checks, so the flow should be set before the pressure in each cycle.
  ErrorStatus = 0;
  flow_ = value;
  const char* below = "Water flow in the cooling loop %d is less than the minimum : %10.3f";
  // A negative flow is stored as 0, but the message quotes the value that was passed in.
  if (flow_ < 0) {
    flow_ = 0;
    ReportMessage(kKindWarning, 68, Format(below, IDClass, value));
    ErrorStatus = 1;
  }
  // Before InitValue, MinFlow and MaxFlow are not checked.
  if (InitYes) {
    if (flow_ < MinFlow) {
      ReportMessage(kKindWarning, 68, Format(below, IDClass, value));
      ErrorStatus = 1;
    } else if (flow_ > MaxFlow) {
      ReportMessage(kKindWarning, 69,
                    Format("Water flow in the cooling loop %d is great than the maximum : %10.3f",
                           IDClass, value));
      ErrorStatus = 2;
    }
  }
}

void TCoolingZone::SetPressureWater(double value) {
  pressure_ = value;
  const char* below = "Water pressure in the cooling loop %d is less than the minimum : %10.3f";
  if (pressure_ < 0) {
    pressure_ = 0;
    ReportMessage(kKindWarning, 71, Format(below, IDClass, value));
    ErrorStatus = 3;
  }
  // Before InitValue, none of the limit or zero cross-checks run, and neither does the per-nozzle
  // recalculation.
  if (!InitYes) return;
  // Limits that no characteristic point has set (minimum above maximum) check nothing.
  if (MinPressure <= MaxPressure) {
    if (pressure_ < MinPressure) {
      ReportMessage(kKindWarning, 71, Format(below, IDClass, value));
      ErrorStatus = 3;
    } else if (pressure_ > MaxPressure) {
      ReportMessage(
          kKindWarning, 72,
          Format("Water pressure in the cooling loop %d is great than the maximum : %10.3f",
                 IDClass, value));
      ErrorStatus = 4;
    }
  }
  // Any flow of 0.5 l/min or less counts as zero here. Codes 11 and 12 overwrite codes 3 and 4.
  if (flow_ <= 0.5 && pressure_ > 0) {
    ReportMessage(kKindWarning, 77, Translate("Water flow is zero"));
    ErrorStatus = 11;
  }
  if (flow_ > 0.5 && pressure_ <= 0) {
    ReportMessage(kKindWarning, 78, Translate("Water pressure of water is zero"));
    ErrorStatus = 12;
  }
  PrepocetNaTrysku();
}

void TCoolingZone::PrepocetNaTrysku() {
  PressurePerNozzle = pressure_ > 0 ? pressure_ : 0;
  // When there are no nozzles, the whole zone flow is treated as one nozzle.
  FlowPerNozzle1 = NumberNozzles > 0 ? flow_ / NumberNozzles : flow_;
  try {
    const double k = NozzleCoefficient();
    // Uses the quadratic law p = k·q². With k = 0.5 and q = 4 l/min, p = 8.
    PressurePerCharakteristic1 = k * FlowPerNozzle1 * FlowPerNozzle1;
    Coef_PF = k;
    // Gives the flow that the measured pressure implies under the same law.
    FlowPerCharakteristic1 = k > 0 ? std::sqrt(PressurePerNozzle / k) : 0;
    const double p = PressurePerCharakteristic1;
    const double P = PressurePerNozzle;
    // The checks run from the 5 % band to the 10 % band, so a wider miss overwrites the narrower
    // code. With p = 8 and P = 9: 8.4 < 9 sets 5, then 8.8 < 9 sets 7.
    if (p + 0.05 * p < P) ErrorStatus = 5;
    if (p - 0.05 * p > P) ErrorStatus = 6;
    if (p + 0.10 * p < P) ErrorStatus = 7;
    if (p - 0.10 * p > P) ErrorStatus = 8;
    // This is the coefficient actually seen. With P = 9 and q = 4 it is 9/16 = 0.5625.
    Coef_PF_Exper = FlowPerNozzle1 > 0 ? P / (FlowPerNozzle1 * FlowPerNozzle1) : 0;
    // The tolerance is 10 % of the nozzle type's coefficient, not of the zone's own coefficient.
    const double d = 0.1 * k;
    if (Coef_PF_Zone + d < Coef_PF_Exper) ErrorStatus = 9;
    if (Coef_PF_Zone - d > Coef_PF_Exper) ErrorStatus = 10;
  } catch (const std::exception&) {
    ReportMessage(kKindError, 416, Translate("Exception of secondary cooling pressure one nozzle "));
  }

  // Backward differences over the last three samples, taken while the samples are still at
  // their start (all at most 1).
  auto sample = [](std::array<double, 3>& x, double current, double& derivative) {
    if (x[0] <= 1 && x[1] <= 1 && x[2] <= 1) {
      x[2] = current;
      // Worked example: starting from {0, 0, 0} with a current value of 0.8, the derivative is
      // (2.4 − 0 + 0)/4 = 0.6.
      derivative = (3 * x[2] - 4 * x[1] + x[0]) / 4;
      x[0] = x[1];
      x[1] = x[2];
    }
  };
  sample(BufferFlow, flow_, DerivateFlow);
  sample(BufferPressure, pressure_, DerivatePressure);
  // The ±50 threshold is applied to the pressure derivative only. Code 13 overrides every earlier
  // status.
  if (DerivatePressure > 50) {
    ReportMessage(kKindError, 93, Translate("Rapid increase in pressure"));
    ErrorStatus = 13;
  } else if (DerivatePressure < -50) {
    ReportMessage(kKindError, 94, Translate("Rapid decrease in pressure"));
    ErrorStatus = 13;
  }

  // If the try block threw before recomputing PressurePerCharakteristic1, its previous value is
  // what gets copied here.
  PressurePerCharakteristic = PressurePerCharakteristic1;
  LastErrorCode = ErrorStatus;
}

void TCoolingZone::InitValue() {
  // This runs only once. InitYes is set even when the nozzle lookup throws; the limits then stay
  // at 10000 and 0, so pressure limits check nothing.
  if (InitYes) return;
  if (MessageDetailLevel > 0) ReportMessage(kKindMessage, 366, Format("Init value of %d ", IDzone));
  // The second type's count is added only when the zone declares two types.
  const int counted = NuTypeNozzle1 + (NumberTypeNozzle == 2 ? NuTypeNozzle2 : 0);
  if (counted != NumberNozzles) {
    ReportMessage(kKindError, 75,
                  Format("Error nozzle configuration %d - %d", counted, NumberNozzles));
    // The counted total replaces the configured number of nozzles.
    NumberNozzles = counted;
  }
  // The limits start inverted so that the first pressure sets both. Pressures 2, 5 and 8 give a
  // minimum of 2 and a maximum of 8.
  MinPressure = 10000;
  MaxPressure = 0;
  try {
    for (double p : NozzlePressures()) {
      if (p < MinPressure) MinPressure = p;
      if (p > MaxPressure) MaxPressure = p;
    }
  } catch (const std::exception&) {
    ReportMessage(kKindError, 414, Translate("Exception of init value for one nozzle "));
  }
  InitYes = true;
}

double TCoolingZone::SetFlowDleKrivky(double v) {
  // When v lies above every point, or the curve has no points, the current measured flow is
  // returned, then clamped.
  double result = flow_;
  try {
    const auto& V = ChC_V_O;
    const auto& Q = ChC_Flow_O;
    // At or below the first speed, the set point is the first flow.
    if (V[0] > 0 && v <= V[0]) result = Q[0];
    // Only segments whose upper speed is positive count. With V = {1, 2}, Q = {100, 160} and v =
    // 1.5, the result is 100 + 60·0.5 = 130.
    for (int i = 1; i < kCurvePoints; ++i)
      if (V[i] > 0 && V[i - 1] < v && v <= V[i])
        result = Q[i - 1] + (Q[i] - Q[i - 1]) / (V[i] - V[i - 1]) * (v - V[i - 1]);
    result = Clamp(result, ChK_Min_O, ChK_Max_O);
  } catch (const std::exception&) {
    ReportMessage(kKindError, 205, Translate("Exception cooling curve"));
  }
  return result;
}

void TCoolingZone::FitCurve(const std::array<double, kCurvePoints>& flows, double& c0,
                            double& c1, double& c2) const {
  // The points with a positive speed, packed from the start: a curve with a gap fits its own
  // points, not the zeros of the gap.
  std::vector<double> xs, ys;
  for (int i = 0; i < kCurvePoints; ++i)
    if (ChC_V_O[i] > 0) {
      xs.push_back(ChC_V_O[i]);
      ys.push_back(flows[i]);
    }
  const int n = static_cast<int>(xs.size());
  // The arrays are padded back to kCurvePoints with zeros beyond the n real points, and n is
  // passed alongside them.
  xs.resize(kCurvePoints, 0.0);
  ys.resize(kCurvePoints, 0.0);
  std::vector<double> weights(kCurvePoints, 1.0);
  std::vector<double> coef(11, 0.0);
  int degree = 0;
  double variance = 0, std_error = 0;
  // Asks for degree 2; only coef[0..2] are read.
  FitPolynomial(xs, ys, n, 2, weights, coef, degree, variance, std_error);
  // Throwing lets each caller report code 429 and fall back to zero coefficients.
  if (!std::isfinite(coef[0]) || !std::isfinite(coef[1]) || !std::isfinite(coef[2]))
    throw std::domain_error("fit of the cooling curve gives no finite coefficients");
  c0 = coef[0];
  c1 = coef[1];
  c2 = coef[2];
}

void TCoolingZone::SetPolynomOriginal() {
  try {
    FitCurve(ChC_Flow_O, Aorig, Borig, Corig);
  } catch (const std::exception&) {
    ReportMessage(kKindError, 429, Translate("Error calculation of A B C  Ortogonal polynom"));
    Aorig = Borig = Corig = 0;
  }
}

double TCoolingZone::SetFlowDleABCorig(double v) {
  if (Unfitted(Aorig, Borig, Corig)) SetPolynomOriginal();
  // Worked example: with A = 50, B = 20, C = 5 and v = 2, the parabola gives 50 + 40 + 20 = 110
  // before the clamp.
  return Clamp(Aorig + Borig * v + Corig * v * v, ChK_Min_O, ChK_Max_O);
}

void TCoolingZone::SetTavoraBasic(const TCoolingProcess& process, int zone_index) {
  // The weights are scaled to sum to 1, so 3, 1, 1 become 0.6, 0.2, 0.2. A zero sum leaves them as
  // they are.
  const double sum = Weight1 + Weight2 + Weight3;
  if (sum != 0) {
    Weight1 /= sum;
    Weight2 /= sum;
    Weight3 /= sum;
  }
  // D and E are shares of the first curve flow. A first flow of 200 with weights 0.1 and 0.3 gives
  // D = 20 and E = 60.
  D = ChC_Flow_O[0] * Weight2;
  E = ChC_Flow_O[0] * Weight3;
  // A curve without a first point gives a zero parabola, which Unfitted does not match, so no
  // refit follows.
  if (ChC_V_O[0] > 0) {
    std::array<double, kCurvePoints> reduced{};
    // D + E is removed before fitting. When superheat equals Tdefault, the surface equals the
    // target and Eorig = 1, the Tavora law adds D + E back and reproduces the curve fit.
    for (int i = 0; i < kCurvePoints; ++i) reduced[i] = ChC_Flow_O[i] - D - E;
    try {
      FitCurve(reduced, A, B, C);
    } catch (const std::exception&) {
      ReportMessage(kKindError, 429, Translate("Error calculation of A B C  Ortogonal polynom"));
      A = B = C = 0;
    }
  } else {
    A = B = C = 0;
  }
  ZoneWindow(process, zone_index, iz1, iz2);
}

double TCoolingZone::SetFlowDleTavora(double v, double ts, double tc,
                                      const TCoolingProcess& process, int zone_index,
                                      const TChannelHistory& history) {
  if (Unfitted(A, B, C)) SetTavoraBasic(process, zone_index);
  vcast = v;
  Tsuper = ts;
  TCompute = tc;
  vcastavg = vcast;
  Tsuperavg = Tsuper;
  // Averaging needs a non-empty window and a callable history. Otherwise both averages equal the
  // current values.
  if (iz1 < iz2 && history) {
    // Mean of the positive samples; a window without any keeps the current value.
    auto mean = [&](int channel, double fallback) {
      double sum = 0;
      int count = 0;
      for (double s : history(channel, iz1, iz2))
        if (s > 0) {
          sum += s;
          ++count;
        }
      // Worked example: samples {1.0, 0, 1.2} average to 1.1, because non-positive samples are
      // skipped.
      return count > 0 ? sum / count : fallback;
    };
    vcastavg = mean(kChannelCastSpeed, vcast);
    Tsuperavg = mean(kChannelSuperheat, Tsuper);
  }
  // With Beta = 0.5, vcast = 1.0 and vcastavg = 1.2, vcasteff is 1.1. Tsupereff mixes the same way
  // with delta.
  vcasteff = (1 - Beta) * vcast + Beta * vcastavg;
  Tsupereff = (1 - delta) * Tsuper + delta * Tsuperavg;
  Terror = TCompute - Ttarget;
  // This throws before dividing by zero. Nothing here catches it, so the exception reaches the
  // caller.
  if (Ttarget - Twater == 0)
    throw std::domain_error("target temperature equals the water temperature in zone " +
                            std::to_string(IDzone));
  // The last term scales with how hot the surface is against the target. With Twater = 20, Ttarget
  // = 1000 and TCompute = 1098, E·Eorig is multiplied by 1078/980 = 1.1.
  const double flow = (A + B * vcasteff + C * vcasteff * vcasteff) +
                      ((Tsupereff - Tdefault) * Dorig + D) +
                      E * Eorig * (TCompute - Twater) / (Ttarget - Twater);
  return Clamp(flow, ChK_Min_O, ChK_Max_O);
}

// ---------------------------------------------------------------------------------------------
// Links to the rest of the model

void TCoolingZone::SetTavoraBasic() {
  // Without an owner or secondary cooling, the law runs on a default-constructed process.
  const TSecondaryCooling* sc = FOwner ? FOwner->VoSecondaryCooling.get() : nullptr;
  SetTavoraBasic(sc ? sc->Process(false) : TCoolingProcess{}, ZoneIndex());
}

double TCoolingZone::SetFlowDleTavora(double v, double ts, double tc) {
  const TSecondaryCooling* sc = FOwner ? FOwner->VoSecondaryCooling.get() : nullptr;
  // Without secondary cooling, the history is an empty function, so no averaging takes place.
  return SetFlowDleTavora(v, ts, tc, sc ? sc->Process(false) : TCoolingProcess{}, ZoneIndex(),
                          sc ? sc->ChannelHistory : TChannelHistory{});
}

double TCoolingZone::NozzleCoefficient() const {
  const TNozzles* list = FOwner ? FOwner->VoNozzles.get() : nullptr;
  // TypeNozzle1 counts from 1, and the list is indexed from 0.
  const TNozzle* type = list ? list->GetNozzle(TypeNozzle1 - 1) : nullptr;
  if (!type)
    throw std::out_of_range("zone " + std::to_string(IDzone) + " names nozzle type " +
                            std::to_string(TypeNozzle1) + ", not in the nozzle list");
  // The coefficient of point 0 of the first nozzle type serves the whole zone.
  return type->GetKoef_PF(0);
}

std::vector<double> TCoolingZone::NozzlePressures() const {
  const TNozzles* list = FOwner ? FOwner->VoNozzles.get() : nullptr;
  const TNozzle* type = list ? list->GetNozzle(TypeNozzle1 - 1) : nullptr;
  if (!type)
    throw std::out_of_range("zone " + std::to_string(IDzone) + " names nozzle type " +
                            std::to_string(TypeNozzle1) + ", not in the nozzle list");
  // The characteristic's points; without a stored length, every point with a pressure.
  std::vector<double> pressures;
  const int n = type->LenChar > 0 ? std::min(type->LenChar, TNozzleParameters::kPoints)
                                  : TNozzleParameters::kPoints;
  for (int i = 0; i < n; ++i) {
    const double p = type->GetPressure(i);
    // With a stored length, zero pressures are kept as well, and they can pull MinPressure down to
    // 0.
    if (type->LenChar > 0 || p > 0) pressures.push_back(p);
  }
  return pressures;
}

}  // namespace tavora
