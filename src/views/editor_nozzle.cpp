/*
 * Computes what the nozzle-type editor shows and serves it to the page. NozzleCalculation rebuilds
 * a copy of a type at an operating point and samples its flow curves and its heat-transfer map
 * through the nozzle axis. NozzlesOfType counts how many nozzles of a type the layout places. The
 * editor lists the types, sends the chosen type's values with charts, recomputes the charts at an
 * operating point from the page ("calculation") and saves chart pictures, while Apply writes
 * nothing. The actions hold ModelLock while they read the model, and a chart picture is saved
 * after that lock is released.
 */
#include "views/editor_nozzle.h"

#include <algorithm>

#include "app/init_data.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "caster/caster.h"
#include "caster/nozzle_layout.h"
#include "cooling/nozzle.h"
#include "platform/number_format.h"
#include "solver/slab.h"
#include "views/chart_picture.h"

namespace tavora {

TNozzleInput InputOf(const TNozzle& nozzle) {
  // AirFlow starts at 0 because the type holds no such value.
  return {nozzle.FlowO, nozzle.CastingSpeedO, 0, nozzle.TemperatureWaterO};
}

TNozzleCharts NozzleCalculation(const TNozzle& nozzle, const TNozzleInput& input, double dx,
                                double dz) {
  // All work is done on a local copy: the parameter base is assigned by slicing and the name
  // separately, so the container's type is never changed.
  TNozzle copy;
  static_cast<TNozzleParameters&>(copy) = nozzle;
  copy.Nozzle = nozzle.Nozzle;
  copy.FlowO = input.WaterFlow;
  copy.CastingSpeedO = input.CastingSpeed;
  copy.TemperatureWaterO = input.WaterTemperature;
  // The order is needed: the characteristic is built first, then the map on the given spacings,
  // and EvalueFlow last at the copied operating point.
  copy.InitCharacteristic();
  copy.InitCalculation(dx, dz);
  copy.EvalueFlow();

  TNozzleCharts charts;
  for (int c = 0; c < TNozzleParameters::kCurves; ++c) {
    // Curve 0 is always drawn; further curves only where their air pressure is above 0, a test
    // that also skips a NaN.
    if (c > 0 && !(copy.PressureAir[c] > 0)) continue;
    // The name carries the air pressure, e.g. "Air 2.5" for a pressure of 2.5.
    TNozzleSeries s{Format("Air %g", copy.PressureAir[c]), {}, {}};
    for (int i = 0; i < TNozzleParameters::kPoints; ++i) {
      s.x.push_back(copy.GetPressure(i));
      s.y.push_back(copy.GetFlow(i, c));
    }
    charts.Characteristic.push_back(std::move(s));
  }
  TNozzleSeries along{"Along the strand", {}, {}}, across{"Across the strand", {}, {}};
  for (int j = 0; j < copy.NZ; ++j) {
    // Positions are mm from the nozzle axis: with NZ 5, AxisZ 2 and dZ 5 the x values are -10, -5,
    // 0, 5, 10.
    along.x.push_back((j - copy.AxisZ()) * copy.dZ);
    // The along-strand series is the map's column through the axis, and the across series below is
    // its row through the axis.
    along.y.push_back(copy.GetHTC(copy.AxisX(), j));
  }
  for (int i = 0; i < copy.NX; ++i) {
    across.x.push_back((i - copy.AxisX()) * copy.dX);
    across.y.push_back(copy.GetHTC(i, copy.AxisZ()));
  }
  charts.HeatTransfer = {std::move(along), std::move(across)};
  return charts;
}

// Returns 0 when there is no layout.
int NozzlesOfType(const TInitData& data, int index) {
  if (!data.VoNozzleLayout) return 0;
  int count = 0;
  for (TSideType side : {TSideType::SmallR, TSideType::LargeR, TSideType::Side})
    for (int r = 0; r < data.VoNozzleLayout->GetNuRow(side); ++r) {
      const TRowNozzle& row = data.VoNozzleLayout->GetNozzle(r, side);
      // Layout rows name their type from 1, while `index` counts from 0, hence index + 1; the
      // row's NumberNozzle is added for each matching row of the small, large and side faces.
      if (row.IDNozzle == index + 1) count += row.NumberNozzle;
    }
  return count;
}

}  // namespace tavora

// --- the editor ------------------------------------------------------------------------------

namespace tavora {

using nlohmann::json;

namespace {

constexpr int kCodeCalculation = 853;
constexpr TNumberLimits kFlow{0, 1000, 0.1};  ///< l/min per nozzle
constexpr TNumberLimits kSpeed{0, 8, 0.1};    ///< m/min
constexpr TNumberLimits kAirFlow{0, 10000, 1};
constexpr TNumberLimits kWaterTemperature{0, 100, 1};  ///< °C

json SeriesJson(const std::vector<TNozzleSeries>& list) {
  json out = json::array();
  for (const auto& s : list) out.push_back({{"name", s.Name}, {"x", s.x}, {"y", s.y}});
  return out;
}

json TypeValues(const TInitData& model, const TNozzle& n, int index) {
  return {{"ID", n.ID},
          {"Nozzle", n.Nozzle},
          {"MinFlow", n.MinFlow},
          {"MaxFlow", n.MaxFlow},
          {"MinPressure", n.MinPressure},
          {"MaxPressure", n.MaxPressure},
          {"PressureAir", n.PressureAir},
          {"LimitX", n.LimitX},
          {"LimitZ1", n.LimitZ1},
          {"LimitZ2", n.LimitZ2},
          {"Angle_W", n.Angle_W},
          {"Angle_L", n.Angle_L},
          {"Coef_T", n.Coef_T},
          {"Coef_S", n.Coef_S},
          {"Coef_C", n.Coef_C},
          {"Leidenfrost", n.Leidenfrost},
          {"Distance", n.Distance},
          {"HeightYes", n.HeightYes},
          {"Nozzles", NozzlesOfType(model, index)},
          {"FileNozzleName", n.FileNozzleName}};
}

// Map spacings of the strand mesh (across the thickness for a type that sprays a narrow face),
// but no coarser than kChartSpacing: on a coarse mesh the map would hold a point or two, and
// the chart is there to show the spray's shape.
constexpr double kChartSpacing = 5;  ///< mm
void Spacings(const TInitData& model, const TNozzle& n, double& dx, double& dz) {
  const TSlab& slab = Need(model.VoSlab);
  // Takes the mesh spacing but caps it at 5 mm: a slab width spacing of 12 mm gives 5, one of 2 mm
  // stays 2. A type with HeightYes 1 uses the thickness spacing dh.
  dx = std::min(n.HeightYes == 1 ? slab.dh : slab.dw, kChartSpacing);
  dz = std::min(slab.dz, kChartSpacing);
}

json Charts(const TInitData& model, const TNozzle& n, const TNozzleInput& in) {
  double dx = 0, dz = 0;
  Spacings(model, n, dx, dz);
  const TNozzleCharts charts = NozzleCalculation(n, in, dx, dz);
  return {{"characteristic", SeriesJson(charts.Characteristic)},
          {"heatTransfer", SeriesJson(charts.HeatTransfer)}};
}

// Throws a 404 refusal (809) both when there is no nozzle container and when GetNozzle returns
// null for `index`.
const TNozzle& TypeAt(const TInitData& model, int index) {
  const TNozzle* n = model.VoNozzles ? model.VoNozzles->GetNozzle(index) : nullptr;
  if (!n) throw TEditorRefusal(404, 809, "Request not understood");
  return *n;
}

json InputFields(int index, const TNozzleInput& in) {
  return {{"Type", index},
          {"WaterFlow", in.WaterFlow},
          {"CastingSpeed", in.CastingSpeed},
          {"AirFlow", in.AirFlow},
          {"WaterTemperature", in.WaterTemperature}};
}

// The chosen type with its values and charts; a map that cannot be built is said beside them.
json TypeJson(const TInitData& model, int index, const TNozzleInput& in) {
  // An unknown index is refused here, before the try, so only chart failures are turned into a
  // "failure" entry.
  const TNozzle& n = TypeAt(model, index);
  json answer = {{"fields", InputFields(index, in)}, {"values", TypeValues(model, n, index)}};
  try {
    answer["charts"] = Charts(model, n, in);
  } catch (const std::exception& e) {
    // On failure the page still gets both chart keys as empty arrays, so it can draw nothing
    // rather than miss a key.
    answer["charts"] = {{"characteristic", json::array()}, {"heatTransfer", json::array()}};
    answer["failure"] = e.what();
  }
  return answer;
}

class TNozzleEditor : public TEditor {
 public:
  void ReportOpen() const override {}
  void ReportClose() const override {
    ReportMessage(kKindMessage, 252, Translate("Close the panel of nozzles"));
  }

  json Load(TInitData& model) const override {
    json types = json::array();
    // The type choices are labelled from 1, e.g. "1: " followed by the type's name, while the
    // "Type" field holds the index from 0.
    const int count = model.VoNozzles ? model.VoNozzles->NuNozzle() : 0;
    for (int i = 0; i < count; ++i)
      types.push_back(std::to_string(i + 1) + ": " + model.VoNozzles->GetNozzle(i)->Nozzle);
    // With at least one type, the first is shown at its own operating point; with none, only empty
    // fields go out beside the choices and limits.
    json answer = count > 0 ? TypeJson(model, 0, InputOf(*model.VoNozzles->GetNozzle(0)))
                            : json{{"fields", json::object()}};
    answer["choices"] = {{"Type", types}};
    answer["limits"] = {{"WaterFlow", LimitsJson(kFlow)},
                        {"CastingSpeed", LimitsJson(kSpeed)},
                        {"AirFlow", LimitsJson(kAirFlow)},
                        {"WaterTemperature", LimitsJson(kWaterTemperature)}};
    return answer;
  }

  // The fields are shown only: nothing goes back into the nozzle types.
  TEditorAnswer Apply(TInitData&, const json&) const override { return {}; }

  json Action(TInitData& model, std::string_view action, const json& body) const override {
    if (action == "type") {
      std::lock_guard lock(model.ModelLock);
      // A body without "type" shows type 0; the operating point is reset to the type's own.
      const int index = body.value("type", 0);
      return TypeJson(model, index, InputOf(TypeAt(model, index)));
    }
    if (action == "calculation") return Calculation(model, body);
    if (action == "chart") return ExportChart(model, body);
    return TEditor::Action(model, action, body);
  }

 private:
  static json Calculation(TInitData& model, const json& body) {
    TEditorAnswer answer;
    const json fields = body.value("fields", json::object());  // the reader keeps a reference
    TFieldReader read(fields, answer);
    std::lock_guard lock(model.ModelLock);
    int index = 0;
    // The upper bound is the last type's index, and never below 0 when there are no types.
    read.Integer("Type", index, 0, std::max(model.VoNozzles->NuNozzle() - 1, 0));
    // The operating point starts at the chosen type's own values, and the page's fields are read
    // over it.
    TNozzleInput in = InputOf(TypeAt(model, index));
    read.Number("WaterFlow", in.WaterFlow, kFlow);
    read.Number("CastingSpeed", in.CastingSpeed, kSpeed);
    read.Number("AirFlow", in.AirFlow, kAirFlow);
    read.Number("WaterTemperature", in.WaterTemperature, kWaterTemperature);
    // A field that did not fit refuses the whole calculation, with the answer's refusals.
    if (!answer.Written()) throw TEditorRefusal(answer);
    try {
      return {{"fields", InputFields(index, in)},
              {"charts", Charts(model, TypeAt(model, index), in)}};
    } catch (const TEditorRefusal&) {
      throw;
    } catch (const std::exception& e) {
      throw TEditorRefusal(
          422, kCodeCalculation,
          std::string("Characteristic of the nozzle cannot be calculated: ") + e.what());
    }
  }

  // Chart pictures "<caster>-NT-<type>" (flow characteristic) and "<caster>-N3-<type>" (heat
  // transfer).
  static json ExportChart(TInitData& model, const json& body) {
    std::string base;
    {
      std::lock_guard lock(model.ModelLock);
      const TNozzle& n = TypeAt(model, body.value("type", 0));
      // Any chart value other than "N3" gives the flow-characteristic mark "-NT-".
      const std::string mark = body.value("chart", std::string()) == "N3" ? "-N3-" : "-NT-";
      // E.g. caster "C1" and type "Q" give "C1-NT-Q"; without a caster the name starts with
      // "Caster".
      base = (model.VoCaster ? model.VoCaster->Name : std::string("Caster")) + mark + n.Nozzle;
    }
    // The picture is saved outside the lock, after the name was taken under it.
    return SaveChartPicture(base, body);
  }
};

}  // namespace

std::unique_ptr<TEditor> MakeNozzleEditor() { return std::make_unique<TNozzleEditor>(); }

}  // namespace tavora
