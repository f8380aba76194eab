/*
 * Serves the mould editor. The mould's and its powder's editable values are gathered through
 * tables of pointers to members into one TMouldValues, which is turned into page fields and
 * limits. Those values are read back from the page onto that copy and stored together only when
 * the whole set was written. Beside the fields, Load sends shown results from MouldShown and a
 * table of breakout thresholds. The "calculate" action runs the mould calculation under ModelLock
 * and returns fresh shown values, while "return" reloads the fields from the mould as it stands.
 */
#include "views/editor_mould.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/init_data.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "caster/powder.h"
#include "cooling/mould.h"

namespace tavora {

// Takes the mould non-const because the oscillation values come from member calls (Level, Tstrip,
// Dmarks, Qpowder, and DtSR and the like), while face heats, fluxes and coefficients are copied
// from stored fields.
TMouldShown MouldShown(TMould& m) {
  TMouldShown s;
  s.Level = m.Level();
  s.Tstrip = m.Tstrip();
  s.Dmarks = m.Dmarks();
  s.Qpowder = m.Qpowder();
  s.HeatPowder = m.HeatPowder;
  // Every four-element array keeps the face order SR, LR, left, right.
  s.Dt = {m.DtSR(), m.DtLR(), m.DtLEFT(), m.DtRIGHT()};
  s.Q = {m.QSR, m.QLR, m.QLEFT, m.QRIGHT};
  s.Flux = {m.mQSR, m.mQLR, m.mQLEFT, m.mQRIGHT};
  s.HTC = {m.HTCSR, m.HTCLR, m.HTCLEFT, m.HTCRIGHT};
  s.Qoverall = m.Qoverall;
  s.Distribution = m.RozlozeniVypocteno;
  return s;
}

}  // namespace tavora

// --- the editor ------------------------------------------------------------------------------

namespace tavora {

using nlohmann::json;

namespace {

constexpr TNumberLimits kWaterTemperature{0, 100, 0.1};  ///< °C
constexpr TNumberLimits kWaterFlow{0, 20000, 10};        ///< l/min
constexpr TNumberLimits kLevel{0, 2000, 5};              ///< mm below the mould top
constexpr TNumberLimits kGridHeight{0, 2000, 10};        ///< mm from the mould top
constexpr TNumberLimits kWeight{0, 10, 0.05};
constexpr int kGroups = 4;
constexpr int kGridRows = 5;
constexpr int kGridColumns = 5;

// One editable double of `Object`: its page key, the member it lives in and the limits the page
// and the reader use.
template <class Object>
struct TNumber {
  const char* key;
  double Object::*member;
  TNumberLimits limits;
};

// The order of this table matters: ValuesOf, Store, FieldsOf and Read pair
// TMouldValues::numbers[i] with entry i, so an entry added here is carried by all four at once.
const std::vector<TNumber<TMould>>& MouldNumbers() {
  static const std::vector<TNumber<TMould>> numbers = {
      {"TwInputSR", &TMould::TwInputSR, kWaterTemperature},
      {"TwOutputSR", &TMould::TwOutputSR, kWaterTemperature},
      {"FlowSR", &TMould::FlowSR, kWaterFlow},
      {"TwInputLR", &TMould::TwInputLR, kWaterTemperature},
      {"TwOutputLR", &TMould::TwOutputLR, kWaterTemperature},
      {"FlowLR", &TMould::FlowLR, kWaterFlow},
      {"TwInputLEFT", &TMould::TwInputLEFT, kWaterTemperature},
      {"TwOutputLEFT", &TMould::TwOutputLEFT, kWaterTemperature},
      {"FlowLEFT", &TMould::FlowLEFT, kWaterFlow},
      {"TwInputRIGHT", &TMould::TwInputRIGHT, kWaterTemperature},
      {"TwOutputRIGHT", &TMould::TwOutputRIGHT, kWaterTemperature},
      {"FlowRIGHT", &TMould::FlowRIGHT, kWaterFlow},
      {"A_SR", &TMould::A_SR, {0, 1e8, 1000}},
      {"B_SR", &TMould::B_SR, {0, 1e7, 100}},
      {"A_LR", &TMould::A_LR, {0, 1e8, 1000}},
      {"B_LR", &TMould::B_LR, {0, 1e7, 100}},
      {"A_Left", &TMould::A_Left, {0, 1e8, 1000}},
      {"B_Left", &TMould::B_Left, {0, 1e7, 100}},
      {"A_Right", &TMould::A_Right, {0, 1e8, 1000}},
      {"B_Right", &TMould::B_Right, {0, 1e7, 100}},
      {"Amplitude", &TMould::Amplitude, {0, 50, 0.1}},
      {"Frequency", &TMould::Frequency, {0, 600, 1}},
      {"NegativeStrip", &TMould::NegativeStrip, {0, 100, 0.1}},
      {"Level_MIN", &TMould::Level_MIN, kLevel},
      {"Level_MAX", &TMould::Level_MAX, kLevel},
      {"Level_DEF", &TMould::Level_DEF, kLevel},
      {"ActualWidth", &TMould::ActualWidth, {0, 5000, 10}},
      {"deltaTkrys", &TMould::deltaTkrys, {0, 2000, 10}},
      {"HeatAmbient", &TMould::HeatAmbient, {0, 1e7, 100}},
  };
  return numbers;
}

// The same pairing holds between this table and TMouldValues::powder; the members live in the
// mould's VoPowder, not in the mould.
const std::vector<TNumber<TPowder>>& PowderNumbers() {
  static const std::vector<TNumber<TPowder>> numbers = {
      {"ViscosityPr", &TPowder::ViscosityPr, {0, 1000, 0.1}},
      {"DensityPowder", &TPowder::DensityPowder, {0, 10000, 10}},
      {"TliqvidusPr", &TPowder::TliqvidusPr, {0, 2000, 5}},
      {"TsolidusPr", &TPowder::TsolidusPr, {0, 2000, 5}},
      {"ConductivityPr", &TPowder::ConductivityPr, {0, 100, 0.1}},
      {"CapacityPr", &TPowder::CapacityPr, {0, 1e5, 10}},
      {"LatentHeatPr", &TPowder::LatentHeatPr, {0, 1e7, 1000}},
      {"RatePowder", &TPowder::RatePowder, {0, 100, 0.01}},
  };
  return numbers;
}

// An integer member of the mould, used for the per-face count of breakout slots in use.
struct TCount {
  const char* key;
  int TMould::*member;
};
constexpr TCount kBreakCounts[] = {{"NBreakPS_SR", &TMould::NBreakPS_SR},
                                   {"NBreakPS_LR", &TMould::NBreakPS_LR},
                                   {"NBreakPS_LV", &TMould::NBreakPS_LV},
                                   {"NBreakPS_PR", &TMould::NBreakPS_PR}};

// Keys of the distribution grid: GridKey(2, 3) is "Z2_3" (group 2, row 3), and WeightKey(2, 3, 4)
// is "Z2_3_4" (column 4 of that row).
std::string GridKey(int g, int n) { return "Z" + std::to_string(g) + "_" + std::to_string(n); }
std::string WeightKey(int g, int n, int c) { return GridKey(g, n) + "_" + std::to_string(c); }

// The mould's editable values, read and written as one set so that a write is all or nothing.
struct TMouldValues {
  // Index-aligned with MouldNumbers() and PowderNumbers(); they are filled only by ValuesOf, so a
  // TMouldValues must come from there before Read or Store.
  std::vector<double> numbers, powder;
  int Mold_Type = 0, TokBySpeedYes = 0, IDpowder = 0;
  std::string NamePowder;
  std::array<int, 4> counts{};
  // Whole rows and weight tables per group; Store writes them back whole, so rows the page does
  // not carry return as ValuesOf read them.
  std::array<TMould::Rows, kGroups> Z{};
  std::array<TMould::Weights, kGroups> W{};
};

TMouldValues ValuesOf(const TMould& m) {
  TMouldValues v;
  for (const auto& n : MouldNumbers()) v.numbers.push_back(m.*n.member);
  // The member pointer is applied to the raw powder object, since ->* needs a plain pointer rather
  // than the smart pointer.
  for (const auto& n : PowderNumbers()) v.powder.push_back(m.VoPowder.get()->*n.member);
  v.Mold_Type = m.Mold_Type;
  v.TokBySpeedYes = m.TokBySpeedYes;
  v.IDpowder = m.IDpowder;
  v.NamePowder = m.VoPowder->NamePowder;
  for (int i = 0; i < 4; ++i) v.counts[i] = m.*kBreakCounts[i].member;
  // Zg and Weightg are used both to read here and as assignable places in Store, so both
  // directions go through the same accessors.
  for (int g = 0; g < kGroups; ++g) v.Z[g] = m.Zg(g), v.W[g] = m.Weightg(g);
  return v;
}

void Store(TMould& m, const TMouldValues& v) {
  for (std::size_t i = 0; i < MouldNumbers().size(); ++i)
    m.*MouldNumbers()[i].member = v.numbers[i];
  for (std::size_t i = 0; i < PowderNumbers().size(); ++i)
    m.VoPowder.get()->*PowderNumbers()[i].member = v.powder[i];
  m.Mold_Type = v.Mold_Type;
  m.TokBySpeedYes = v.TokBySpeedYes;
  m.IDpowder = v.IDpowder;
  m.VoPowder->NamePowder = v.NamePowder;
  for (int i = 0; i < 4; ++i) m.*kBreakCounts[i].member = v.counts[i];
  for (int g = 0; g < kGroups; ++g) m.Zg(g) = v.Z[g], m.Weightg(g) = v.W[g];
}

// With 4 groups, 5 rows and 5 columns the grid alone gives 4 × 5 × (1 + 5) = 120 fields beside the
// named ones.
json FieldsOf(const TMouldValues& v) {
  json f = json::object();
  for (std::size_t i = 0; i < MouldNumbers().size(); ++i) f[MouldNumbers()[i].key] = v.numbers[i];
  for (std::size_t i = 0; i < PowderNumbers().size(); ++i) f[PowderNumbers()[i].key] = v.powder[i];
  f["Mold_Type"] = v.Mold_Type;
  f["TokBySpeedYes"] = v.TokBySpeedYes;
  f["IDpowder"] = v.IDpowder;
  f["NamePowder"] = v.NamePowder;
  for (int i = 0; i < 4; ++i) f[kBreakCounts[i].key] = v.counts[i];
  // Grid rows 1 … 5; rows 0 and 6 and the columns' positions follow from the mould and the strand.
  for (int g = 0; g < kGroups; ++g)
    for (int n = 1; n <= kGridRows; ++n) {
      f[GridKey(g, n)] = v.Z[g][n];
      for (int c = 0; c < kGridColumns; ++c) f[WeightKey(g, n, c)] = v.W[g][n][c];
    }
  return f;
}

// Reads onto values taken from the mould, so a field the reader leaves untouched keeps its current
// value; whether anything is stored is left to the caller, through `answer`.
void Read(const json& fields, TMouldValues& v, TEditorAnswer& answer) {
  TFieldReader read(fields, answer);
  for (std::size_t i = 0; i < MouldNumbers().size(); ++i)
    read.Number(MouldNumbers()[i].key, v.numbers[i], MouldNumbers()[i].limits);
  for (std::size_t i = 0; i < PowderNumbers().size(); ++i)
    read.Number(PowderNumbers()[i].key, v.powder[i], PowderNumbers()[i].limits);
  read.Choice("Mold_Type", v.Mold_Type, 2);
  read.Choice("TokBySpeedYes", v.TokBySpeedYes, 2);
  read.Integer("IDpowder", v.IDpowder, 0, 999999);
  read.Text("NamePowder", v.NamePowder);
  for (int i = 0; i < 4; ++i)
    read.Integer(kBreakCounts[i].key, v.counts[i], 0, TMould::kBreakSlots);
  for (int g = 0; g < kGroups; ++g)
    for (int n = 1; n <= kGridRows; ++n) {
      read.Number(GridKey(g, n), v.Z[g][n], kGridHeight);
      for (int c = 0; c < kGridColumns; ++c) read.Number(WeightKey(g, n, c), v.W[g][n][c], kWeight);
    }
}

// Limits for every numeric key FieldsOf sends; Mold_Type and TokBySpeedYes get choices in Load
// instead, while IDpowder and NamePowder are sent without limits.
json LimitsOf() {
  json l = json::object();
  for (const auto& n : MouldNumbers()) l[n.key] = LimitsJson(n.limits);
  for (const auto& n : PowderNumbers()) l[n.key] = LimitsJson(n.limits);
  for (const auto& c : kBreakCounts) l[c.key] = LimitsJson({0, TMould::kBreakSlots, 1});
  for (int g = 0; g < kGroups; ++g)
    for (int n = 1; n <= kGridRows; ++n) {
      l[GridKey(g, n)] = LimitsJson(kGridHeight);
      for (int c = 0; c < kGridColumns; ++c) l[WeightKey(g, n, c)] = LimitsJson(kWeight);
    }
  return l;
}

json ShownJson(TMould& m) {
  const TMouldShown s = MouldShown(m);
  return {{"Level", s.Level},
          {"Tstrip", s.Tstrip},
          {"Dmarks", s.Dmarks},
          {"Qpowder", s.Qpowder},
          {"HeatPowder", s.HeatPowder},
          {"Dt", s.Dt},
          {"Q", s.Q},
          {"Flux", s.Flux},
          {"HTC", s.HTC},
          {"Qoverall", s.Qoverall},
          {"Distribution", s.Distribution}};
}

// Breakout thresholds per face and level: the slots in use and any further slot holding a value.
json BreakoutRows(const TMould& m) {
  static const char* faces[] = {"SR", "LR", "Left", "Right"};
  json rows = json::array();
  for (int f = 0; f < 4; ++f)
    for (int level = 0; level < 2; ++level) {
      const auto& Z = level == 0 ? m.BPS_ZHi[f] : m.BPS_ZLow[f];
      const auto& X = level == 0 ? m.BPS_XHi[f] : m.BPS_XLow[f];
      const auto& H = level == 0 ? m.BPS_HHi[f] : m.BPS_HLow[f];
      const auto& T = level == 0 ? m.BPS_THi[f] : m.BPS_TLow[f];
      // Shown rows run past the stored count up to the last slot with any non-zero value: with a
      // count of 2 and a value only in slot index 4, used becomes 5 and slots 1 to 5 are listed.
      int used = m.*kBreakCounts[f].member;
      for (int i = 0; i < TMould::kBreakSlots; ++i)
        if (Z[i] != 0 || X[i] != 0 || H[i] != 0 || T[i] != 0) used = std::max(used, i + 1);
      for (int i = 0; i < used; ++i)
        rows.push_back({faces[f], level == 0 ? "Hi" : "Low", i + 1, Z[i], X[i], H[i], T[i]});
    }
  return rows;
}

class TMouldEditor : public TEditor {
 public:
  void ReportOpen() const override {}
  void ReportClose() const override {}

  // Load takes no lock; when it is called from the "return" action below, that action holds
  // ModelLock around it.
  json Load(TInitData& model) const override {
    TMould& m = Need(model.VoMould);
    return {{"fields", FieldsOf(ValuesOf(m))},
            {"limits", LimitsOf()},
            {"choices",
             {{"Mold_Type", {"Plate", "Tube"}},
              {"TokBySpeedYes", {"Water flows", "By casting speed"}}}},
            {"shown", ShownJson(m)},
            {"breakout",
             {{"columns", {"Face", "Level", "Slot", "Z [mm]", "X [mm]", "H", "T [°C]"}},
              {"rows", BreakoutRows(m)}}}};
  }

  TEditorAnswer Apply(TInitData& model, const json& fields) const override {
    TEditorAnswer answer;
    TMould& mould = Need(model.VoMould);
    // The page's fields are read over a full copy of the current values, so Store either writes
    // the whole set or, when a field is refused, nothing.
    TMouldValues v = ValuesOf(mould);
    Read(fields, v, answer);
    if (answer.Written()) Store(mould, v);
    return answer;
  }

  json Action(TInitData& model, std::string_view action, const json& body) const override {
    if (action == "calculate") {
      // The page writes its fields first; the computation takes the mould as it stands.
      std::lock_guard lock(model.ModelLock);
      TMould& mould = Need(model.VoMould);
      // The result of CalculationMould goes back as "calculated" beside the shown values, whatever
      // it reports.
      const bool done = mould.CalculationMould();
      return {{"shown", ShownJson(mould)}, {"calculated", done}};
    }
    if (action == "return") {
      // The report is sent before the lock is taken; Load then rebuilds fields, limits, shown
      // values and breakout rows from the mould as it stands.
      ReportMessage(kKindMessage, 556, Translate("Retur original data"));
      std::lock_guard lock(model.ModelLock);
      return Load(model);
    }
    return TEditor::Action(model, action, body);
  }
};

}  // namespace

std::unique_ptr<TEditor> MakeMouldEditor() { return std::make_unique<TMouldEditor>(); }

}  // namespace tavora
