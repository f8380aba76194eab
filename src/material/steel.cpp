/*
 * Holds one steel: its composition in parallel member sets that Elements reaches through member
 * pointers, the phase temperatures derived from it, and a property table of equal-length columns.
 * Construction sizes the table, reads the built-in text and runs Evalue. The formula-model getters
 * recompute and store both phase temperatures on every call, liquidus first, since the solidus
 * rule reads the stored liquidus. SetTemperature keeps ascending_rows_ current for the bisection
 * in Lookup.
 */
#include "material/steel.h"

#include <cmath>
#include <exception>

#include "app/report_message.h"
#include "material/builtin_ids.h"

namespace tavora {

namespace {

// Sums of the enthalpy formula stop here: far above any steel temperature, and it keeps an
// absurd argument from running the sum for hours.
constexpr long kMaxEnthalpySteps = 10000;

// The contents that enter the phase-temperature formulas.
struct PhaseMix {
  double C, Si, Mn, P, S, Ni, Cu, Cr, Al, Mo, N, Ti;
};

double CarbonCoefficient(double c) {
  if (c <= 0.025) return 90;
  if (c <= 0.05) return 82;
  if (c <= 0.101) return 86;  // 0.101, not 0.1: steels of "0.10 %" carbon stay in this band
  if (c <= 0.5) return 88.4;
  if (c <= 0.6) return 86.1;
  if (c <= 0.7) return 84.2;
  if (c <= 0.8) return 83.2;
  return 82.3;
}

// Formula model of one steel with fixed liquidus tl and solidus ts.
struct Formulas {
  // tl and ts come from GetTlikvidus and GetTSolidus, whose rule keeps them at least 10 K apart,
  // so the mushy fraction never divides by zero.
  double C, Si, Mn, tl, ts;

  double LiquidDensity(double t) const {
    return 6980 + 0.0008 * (1600 - t) - 0.128 * C - 0.069 * Si - 0.0035 * Mn;
  }
  double Density(double t) const {
    double rho;
    if (t <= ts) {
      rho = 7800;
    } else if (t >= tl) {
      rho = LiquidDensity(t);
    } else {
      // f is 1 at the solidus and 0 at the liquidus. With tl 1520, ts 1480 and t 1500, f is 0.5
      // and the density is the mean of the liquid density at tl and 7800.
      const double f = (tl - t) / (tl - ts);
      rho = (1 - f) * LiquidDensity(tl) + f * 7800;
    }
    return rho < 6000 ? 6000 : rho;
  }
  double SolidConductivity(double t) const {
    return 45.79 - 0.055 * t + 2.4e-5 * t * t - 6.323 * C + 75.586 * Mn - 83 * Mn * Mn;
  }
  double Conductivity(double t) const {
    double k;
    if (t >= tl) {
      k = 26;
    } else if (t <= ts) {
      k = SolidConductivity(t);
    } else {
      const double f = (tl - t) / (tl - ts);
      k = (1 - f) * 26 + f * SolidConductivity(t);
    }
    if (k < 26) k = 58.676491 - 0.051443 * t + 2.320847e-5 * t * t - 9.405061e-11 * t * t * t;
    return k;
  }
  double SolidCapacity(double t) const { return 487.955 + 0.192 * t - 103 * C + 130 * C * C; }
  double Capacity(double t) const {
    double c;
    if (t >= tl) {
      c = 840;
    } else if (t <= ts) {
      c = SolidCapacity(t);
    } else {
      const double f = (tl - t) / (tl - ts);
      c = (1 - f) * 840 + f * SolidCapacity(t);
    }
    if (c < 400) c = 487.955 + 0.192 * t;
    return c;
  }
};

// Order of the range check and its codes 610 ... 628 (Co after Cr).
constexpr std::array<int, 19> kControlOrder = {0, 1,  2,  3,  4,  5,  6,  7,  18, 8,
                                               9, 10, 11, 12, 13, 14, 15, 16, 17};

}  // namespace

// TAVORA_STEEL_ELEMENT(Si) gives {"Si", &ToSteel::Si, &ToSteel::Si_IDS, &ToSteel::Si_min,
// &ToSteel::Si_max, &ToSteel::Si_ready}, so every element needs all five members with these
// suffixes.
#define TAVORA_STEEL_ELEMENT(X)                                                                   \
  ToSteel::Element {                                                                              \
#X, &ToSteel::X, &ToSteel::X##_IDS, &ToSteel::X##_min, &ToSteel::X##_max, &ToSteel::X##_ready \
  }

// Built once on first call. The positions matter: CopyStandardBlock copies the first 18 and
// kControlOrder indexes into this array, so inserting an element shifts both.
const std::array<ToSteel::Element, 19>& ToSteel::Elements() {
  static const std::array<Element, 19> elements = {
      TAVORA_STEEL_ELEMENT(C),  TAVORA_STEEL_ELEMENT(Si), TAVORA_STEEL_ELEMENT(Mn),
      TAVORA_STEEL_ELEMENT(P),  TAVORA_STEEL_ELEMENT(S),  TAVORA_STEEL_ELEMENT(Ni),
      TAVORA_STEEL_ELEMENT(Cu), TAVORA_STEEL_ELEMENT(Cr), TAVORA_STEEL_ELEMENT(Al),
      TAVORA_STEEL_ELEMENT(Mo), TAVORA_STEEL_ELEMENT(N),  TAVORA_STEEL_ELEMENT(Nb),
      TAVORA_STEEL_ELEMENT(Ti), TAVORA_STEEL_ELEMENT(V),  TAVORA_STEEL_ELEMENT(Ca),
      TAVORA_STEEL_ELEMENT(B),  TAVORA_STEEL_ELEMENT(O),  TAVORA_STEEL_ELEMENT(H),
      TAVORA_STEEL_ELEMENT(Co)};
  return elements;
}

#undef TAVORA_STEEL_ELEMENT

// Exceptions derived from std::exception are caught in both steps. A failed table allocation sets
// 600 and skips reading; a failed read or evaluation sets 603, and the constructor still
// completes.
ToSteel::ToSteel(TInitData* owner) : FOwner(owner) {
  try {
    ResizeTable(LenOfVektor);
  } catch (const std::exception&) {
    LastErrorCode = 600;
    ReportMessage(kKindError, 600, "Error of Init Steel");
    return;
  }
  try {
    ReadIDSStringS(BuiltinIdsText10012());
    Evalue();
  } catch (const std::exception&) {
    LastErrorCode = 603;
    ReportMessage(kKindError, 603, "Error set of material properties");
  }
}

// --- composition and phase temperatures ------------------------------------------------------

double ToSteel::GetTlikvidus() {
  // A steel whose actual carbon is (practically) unknown is judged by its standard composition.
  const PhaseMix x = C <= 0.0001 ? PhaseMix{C_IDS,  Si_IDS, Mn_IDS, P_IDS,  S_IDS, Ni_IDS,
                                            Cu_IDS, Cr_IDS, Al_IDS, Mo_IDS, N_IDS, Ti_IDS}
                                 : PhaseMix{C, Si, Mn, P, S, Ni, Cu, Cr, Al, Mo, N, Ti};
  // With the contents shown as member defaults, the deductions add up to about 6.63 K, giving a
  // liquidus near 1530.0 °C.
  Tlikvidus =
      1536.6 - (CarbonCoefficient(x.C) * x.C + 8 * x.Si + 5 * x.Mn + 5 * x.Cu + 1.5 * x.Cr +
                4 * x.Ni + 2 * x.Mo + 2 * x.Ti + 30 * x.P + 25 * x.S + 5.1 * x.Al + 90 * x.N);
  return Tlikvidus;
}

double ToSteel::GetTSolidus() {
  const PhaseMix x = C <= 0.0001 ? PhaseMix{C_IDS,  Si_IDS, Mn_IDS, P_IDS,  S_IDS, Ni_IDS,
                                            Cu_IDS, Cr_IDS, Al_IDS, Mo_IDS, N_IDS, Ti_IDS}
                                 : PhaseMix{C, Si, Mn, P, S, Ni, Cu, Cr, Al, Mo, N, Ti};
  // For the default contents this gives about 1518.9 °C, 11.1 K below the liquidus of 1530.0, so
  // the interval rule leaves it. The rule reads the stored Tlikvidus, which is current only after
  // GetTlikvidus has run.
  double ts = 1536 - 251 * x.C - 12.3 * x.Si - 6.8 * x.Mn - 124.4 * x.P - 183.9 * x.S - 4.3 * x.Ni -
              1.4 * x.Cr - 4.1 * x.Al;
  // The solver needs a mushy interval of some width: compare with the stored liquidus.
  if (std::fabs(Tlikvidus - ts) < 10) ts = Tlikvidus - 20;
  TSolidus = ts;
  return TSolidus;
}

double ToSteel::GetCekvivalent() const {
  const double ceq = C + Mn / 6 + (Cr + Mo + V) / 5 + (Ni + Cu) / 15;
  return ceq < 0 ? C : ceq;
}

TQuality ToSteel::GetQuality() {
  const bool special = Cr >= 0.7 || Mo >= 0.2 || Ni >= 0.25 || Mn >= 2.0 || Si >= 1.0;
  Quality = special ? TQuality::SpecialSteel : TQuality::CarbonSteel;
  return Quality;
}

void ToSteel::ZeroToComposition() {
  for (const Element& e : Elements()) {
    this->*e.actual = 0;
    this->*e.standard = 0;
    this->*e.min = 0;
    this->*e.max = 0;
  }
  for (auto* column :
       {&temperature_, &capacity_, &conductivity_, &density_, &entalphy_, &contraction_, &alfa_,
        &viscosity_, &IDSt, &IDSh, &IDSc, &IDSk, &IDSd, &IDScont, &IDSalfa, &IDSV})
    std::fill(column->begin(), column->end(), 0.0);
  std::fill(sign_.begin(), sign_.end(), std::string());
  std::fill(IDSSign.begin(), IDSSign.end(), std::string());
  std::fill(zn_.begin(), zn_.end(), 0);
  std::fill(IDSzn.begin(), IDSzn.end(), 0);
  UpdateAscending();
}

void ToSteel::ControlOfComposition() {
  LastErrorCode = 0;
  for (const Element& e : Elements()) this->*e.ready = true;
  // Codes follow the check order, not the array index: C to Cr get 610 to 617, Co 618, Al 619, and
  // so on up to H at 628.
  int code = 610;
  for (int index : kControlOrder) {
    const Element& e = Elements()[index];
    const double value = this->*e.actual;
    if (value < this->*e.min || value > this->*e.max) {
      this->*e.ready = false;
      ReportMessage(kKindWarning, code, std::string("Composition ") + e.symbol + " of range");
    }
    ++code;
  }
}

void ToSteel::CopyStandardBlock() {
  const auto& elements = Elements();
  for (int i = 0; i < 18; ++i) this->*elements[i].actual = this->*elements[i].standard;
}

void ToSteel::IDStoSlozeni() { CopyStandardBlock(); }

void ToSteel::Evalue() {
  IDStoSlozeni();
  Quality = GetQuality();
  Tlikvidus = GetTlikvidus();  // before the solidus: its interval rule uses this liquidus
  TSolidus = GetTSolidus();
}

// --- formula model ---------------------------------------------------------------------------

double ToSteel::Get_Latentni() const {
  // For C 0.045 and Mn 0.23 the bracket is about 275.57, that is 275 569 J/kg.
  return 1000 *
         (253.38 - 58.06 * C + 136.93 * Mn - 3.78 * C * Mn - 0.08 * C * C - 125.77 * Mn * Mn);
}

// Not const, because both getters store their results in Tlikvidus and TSolidus. The liquidus is
// computed first because the solidus rule compares with the stored liquidus; the other formula
// getters do the same.
double ToSteel::Get_Density(double t) {
  const double tl = GetTlikvidus();
  const double ts = GetTSolidus();
  return Formulas{C, Si, Mn, tl, ts}.Density(t);
}

double ToSteel::Get_Conductivity(double t) {
  const double tl = GetTlikvidus();
  const double ts = GetTSolidus();
  return Formulas{C, Si, Mn, tl, ts}.Conductivity(t);
}

double ToSteel::Get_Kapacita(double t) {
  const double tl = GetTlikvidus();
  const double ts = GetTSolidus();
  return Formulas{C, Si, Mn, tl, ts}.Capacity(t);
}

double ToSteel::Get_Entalpie(double tx) {
  // The phase temperatures do not change during the sum: evaluate them once, not per step.
  const double tl = GetTlikvidus();
  const double ts = GetTSolidus();
  const Formulas f{C, Si, Mn, tl, ts};
  const double rounded = std::nearbyint(tx);  // halves to even
  long n = 0;
  // The sum adds the capacity at each whole degree from 1 to the rounded temperature. For tx up to
  // 0.5 it is empty, and above 10000 it stops at 10000 terms.
  if (rounded > kMaxEnthalpySteps)
    n = kMaxEnthalpySteps;
  else if (rounded >= 1)
    n = static_cast<long>(rounded);
  double sum = 0;
  for (long i = 1; i <= n; ++i) sum += f.Capacity(static_cast<double>(i));
  const double latent = Get_Latentni();
  // The latent part uses the unrounded tx: with ts 1519 and tl 1530, tx 1525 adds 6/11 of the
  // latent heat.
  if (tx <= ts) return sum;
  if (tx < tl) return sum + latent * (tx - ts) / (tl - ts);
  return sum + latent;
}

// --- property table --------------------------------------------------------------------------

void ToSteel::ResizeTable(int rows) {
  const auto n = static_cast<std::size_t>(rows < 0 ? 0 : rows);
  for (auto* column : {&temperature_, &capacity_, &conductivity_, &density_, &entalphy_,
                       &contraction_, &alfa_, &viscosity_})
    column->resize(n, 0.0);
  sign_.resize(n);
  zn_.resize(n, 0);
  UpdateAscending();
}

void ToSteel::UpdateAscending() {
  const int n = static_cast<int>(temperature_.size());
  // k ends as the length of the non-decreasing prefix: temperatures 10, 20, 15 give 2, one row
  // gives 1, and none gives 0.
  int k = n > 0 ? 1 : 0;
  while (k < n && temperature_[k - 1] <= temperature_[k]) ++k;
  ascending_rows_ = k;
}

void ToSteel::SetTemperature(int i, double v) {
  if (!InTable(i)) return;
  temperature_[i] = v;
  // Changing one temperature can end or extend the ordered prefix, so it is measured again.
  // InTable limits writes to rows below NTemperatures.
  UpdateAscending();
}

int ToSteel::EventCodeText(std::string_view sign) {
  static constexpr std::pair<std::string_view, int> kEvents[] = {
      {"LIQ", 1},      {"SOL", 2},     {"fer+", 4},    {"aus+", 8},     {"euf+", 16},
      {"fer-", 32},    {"euf-", 64},   {"MnS", 128},   {"zst", 256},    {"Ae3", 512},
      {"Acm", 1024},   {"prf+", 2048}, {"prc+", 4096}, {"pea+", 16384}, {"pea-", 24576},
      {"bai+", 32768}, {"mar+", 40960}};
  int code = 0;
  // Each name counts once however often it appears, and names found together add up: "LIQ/SOL"
  // gives 3.
  for (const auto& [name, value] : kEvents)
    if (sign.find(name) != std::string_view::npos) code += value;
  return code;
}

int ToSteel::EventCodeFile(std::string_view sign) {
  // Several names carry other values than in EventCodeText; for example, Ae3 gives 256 here
  // against 512 there.
  static constexpr std::pair<std::string_view, int> kEvents[] = {
      {"LIQ", 1},     {"SOL", 2},      {"fer+", 4},     {"aus+", 8},
      {"euf+", 16},   {"fer-", 32},    {"euf-", 64},    {"MnS", 128},
      {"Ae3", 256},   {"Acm", 1024},   {"prf+", 2048},  {"prc+", 4096},
      {"pea+", 8192}, {"pea-", 16384}, {"bai+", 32768}, {"mar+", 65536}};
  int code = 0;
  for (const auto& [name, value] : kEvents)
    if (sign.find(name) != std::string_view::npos) code += value;
  return code;
}

std::string ToSteel::ExportBaseName() const {
  std::string name = STEEL_NUMBER;
  for (char& ch : name)
    if (ch == '/' || ch == '\\' || static_cast<unsigned char>(ch) < 0x20) ch = '_';
  // An empty number gives "steel", and "." or ".." become "steel." and "steel.."; "a/b" has
  // already become "a_b".
  if (name.empty() || name == "." || name == "..") name = "steel" + name;
  return name;
}

}  // namespace tavora
