/*
 * Moves a steel's composition into and out of a TComposition, whose entries follow the order of
 * ToSteel::Elements(). It recomputes the phase temperatures on the steel or on a copy, cuts the
 * property columns into charts and reads a steel file into a copy. The editor builds on these.
 * Load and the "file" action send SteelJson, and Apply stores a read composition. "recalculation"
 * returns the phases of the shown values without storing them, and "export" and "chart" write
 * files. Field keys are an element's symbol followed by "", "_min" or "_max".
 */
#include "views/editor_steel.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "app/init_data.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "material/steel.h"
#include "platform/paths.h"
#include "views/chart_picture.h"
#include "views/editor_files.h"

namespace tavora {

namespace {

std::string Upper(std::string text) {
  // Each char is cast to unsigned char before toupper, because passing a negative char value is
  // undefined behaviour.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool EndsWith(const std::string& text, const std::string& tail) {
  // The size test comes first, so compare never gets a start position below zero.
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

void PutComposition(ToSteel& steel, const TComposition& composition) {
  const auto& elements = ToSteel::Elements();
  for (std::size_t i = 0; i < elements.size(); ++i) {
    // Element i of the composition goes through the member pointers of Elements()[i], so both must
    // keep the same order.
    steel.*elements[i].actual = composition[i].Actual;
    steel.*elements[i].min = composition[i].Min;
    steel.*elements[i].max = composition[i].Max;
  }
}

bool RangesDiffer(const ToSteel& steel, const TComposition& composition) {
  const auto& elements = ToSteel::Elements();
  for (std::size_t i = 0; i < elements.size(); ++i)
    if (steel.*elements[i].min != composition[i].Min ||
        steel.*elements[i].max != composition[i].Max)
      return true;
  return false;
}

// Liquidus before solidus: the solidus rule compares against the liquidus just stored.
void StorePhases(ToSteel& steel) {
  steel.GetQuality();
  steel.GetTlikvidus();
  steel.GetTSolidus();
}

}  // namespace

TComposition CompositionOf(const ToSteel& steel) {
  TComposition composition;
  const auto& elements = ToSteel::Elements();
  for (std::size_t i = 0; i < elements.size(); ++i)
    composition[i] = {steel.*elements[i].actual, steel.*elements[i].min, steel.*elements[i].max};
  return composition;
}

void StoreComposition(ToSteel& steel, const TComposition& composition) {
  // Taken before PutComposition overwrites the ranges, because afterwards they would always match.
  // ControlOfComposition therefore runs only when some minimum or maximum changed.
  const bool check = RangesDiffer(steel, composition);
  PutComposition(steel, composition);
  StorePhases(steel);
  if (check) steel.ControlOfComposition();
}

TSteelPhases Recalculation(const ToSteel& steel, const TComposition& composition) {
  // Working on a copy leaves the model's steel and its stored phase temperatures untouched.
  ToSteel copy = steel;
  PutComposition(copy, composition);
  StorePhases(copy);
  TSteelPhases phases;
  phases.Liquidus = copy.Tlikvidus;
  phases.Solidus = copy.TSolidus;
  phases.Cekvivalent = copy.GetCekvivalent();
  phases.Quality = copy.Quality;
  for (std::size_t i = 0; i < composition.size(); ++i)
    phases.Ready[i] =
        composition[i].Actual >= composition[i].Min && composition[i].Actual <= composition[i].Max;
  return phases;
}

std::vector<TSteelChart> SteelCharts(const ToSteel& steel) {
  struct Column {
    const char* name;
    const char* axis;
    const std::vector<double>& (ToSteel::*values)() const;
  };
  static const Column columns[] = {
      {"Enthalpy", "Enthalpy [J/kg]", &ToSteel::EntalphyColumn},
      {"Capacity", "Capacity [J/kgK]", &ToSteel::CapacityColumn},
      {"Conductivity", "Conductivity [W/mK]", &ToSteel::ConductivityColumn},
      {"Density", "Density [kg/m^3]", &ToSteel::DensityColumn},
      {"Contraction", "Contraction [%]", &ToSteel::ContractionColumn},
      {"Expansion", "Expansion [1/K]", &ToSteel::AlfaColumn},
      {"Viscosity", "Viscosity [mPas]", &ToSteel::ViscosityColumn},
  };
  const auto& t = steel.TemperatureColumn();
  // A negative NTemperatures counts as 0, and the count is capped at the temperature column's
  // length. For example, 50 temperatures with a column of 40 gives 40 rows.
  const std::size_t rows =
      std::min(static_cast<std::size_t>(std::max(steel.NTemperatures, 0)), t.size());
  std::vector<TSteelChart> charts;
  for (const Column& c : columns) {
    const auto& v = (steel.*c.values)();
    // Each chart is cut further to its own column's length, so its x and y always have equal
    // length.
    const std::size_t n = std::min(rows, v.size());
    charts.push_back({c.name,
                      c.axis,
                      {t.begin(), t.begin() + static_cast<std::ptrdiff_t>(n)},
                      {v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n)}});
  }
  return charts;
}

bool IsSteelFile(const std::string& name) {
  const std::string upper = Upper(name);
  // The comparison is on the upper-cased name. Any .UM or .XLS file counts, but an .XLSX file
  // counts only when its name starts with "STEEL": "steel_a.xlsx" passes and "caster.xlsx" does
  // not.
  return EndsWith(upper, ".UM") || EndsWith(upper, ".XLS") ||
         (EndsWith(upper, ".XLSX") && upper.rfind("STEEL", 0) == 0);
}

ToSteel ReadSteelFile(const ToSteel& steel, const std::filesystem::path& file) {
  std::error_code ec;
  // The error_code overload turns a path that cannot be checked into false instead of an
  // exception, so it gets the same "does not exist" message.
  if (!std::filesystem::is_regular_file(file, ec))
    throw std::runtime_error("Steel file " + file.filename().string() + " does not exist");
  ToSteel copy = steel;
  copy.FileName = file.string();
  // An .xlsx in any case is read as a workbook; every other extension goes through ReadIDS and
  // IDStoSlozeni. Evalue then runs on either result.
  if (Upper(file.extension().string()) == ".XLSX") {
    copy.ReadToXLSX();
  } else {
    copy.ReadIDS();
    copy.IDStoSlozeni();
  }
  copy.Evalue();
  return copy;
}

std::string SteelChartFileName(const ToSteel& steel, const std::string& chart) {
  return FileNamePart("Steel_" + chart + "_" + steel.ExportBaseName());
}

}  // namespace tavora

// --- the editor ------------------------------------------------------------------------------

namespace tavora {

using nlohmann::json;

namespace {

constexpr int kCodeSteelFile = 850;
constexpr int kCodeSteelExport = 851;
// The same bounds apply to each element's actual, minimum and maximum.
constexpr TNumberLimits kContentLimits{0, 100, 0.001};  ///< wt%

std::string Key(std::size_t i, const char* set) {
  return std::string(ToSteel::Elements()[i].symbol) + set;
}

json CompositionFields(const TComposition& c) {
  json fields = json::object();
  for (std::size_t i = 0; i < c.size(); ++i) {
    fields[Key(i, "")] = c[i].Actual;
    fields[Key(i, "_min")] = c[i].Min;
    fields[Key(i, "_max")] = c[i].Max;
  }
  return fields;
}

// The shown composition over the steel's; a minimum above its maximum is refused at the maximum.
TComposition ReadComposition(const ToSteel& steel, const json& fields, TEditorAnswer& answer) {
  // Each field is read over the steel's current value, so a field left out keeps that value.
  TComposition c = CompositionOf(steel);
  TFieldReader read(fields, answer);
  for (std::size_t i = 0; i < c.size(); ++i) {
    read.Number(Key(i, ""), c[i].Actual, kContentLimits);
    read.Number(Key(i, "_min"), c[i].Min, kContentLimits);
    read.Number(Key(i, "_max"), c[i].Max, kContentLimits);
    if (c[i].Min > c[i].Max) read.Refuse(Key(i, "_max"), "Maximum below minimum");
  }
  return c;
}

json PhasesJson(const TSteelPhases& p) {
  json ready = json::object();
  for (std::size_t i = 0; i < p.Ready.size(); ++i)
    ready[ToSteel::Elements()[i].symbol] = p.Ready[i];
  // Quality is sent as the index into the "Quality" choices that SteelJson sends: 1 for
  // SpecialSteel, 0 otherwise.
  return {{"phases",
           {{"Tlikvidus", p.Liquidus},
            {"TSolidus", p.Solidus},
            {"Cekvivalent", p.Cekvivalent},
            {"Quality", p.Quality == TQuality::SpecialSteel ? 1 : 0}}},
          {"ready", ready}};
}

json SteelFiles() {
  json folders = json::array();
  // Each name goes to ConfiguredFolder. A folder that gives an empty path lists no files. Errors
  // while listing go to ec instead of throwing, and the names are sorted for display.
  for (const std::string folder : {"Input", "Output"}) {
    json names = json::array();
    std::error_code ec;
    const std::string dir = ConfiguredFolder(folder);
    if (!dir.empty())
      for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.is_regular_file(ec) && IsSteelFile(entry.path().filename().string()))
          names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    folders.push_back({{"folder", folder}, {"files", names}});
  }
  return folders;
}

json SteelJson(const ToSteel& steel) {
  const TComposition c = CompositionOf(steel);
  // The Cekvivalent, quality and ready flags come from a recalculation of the stored composition.
  // The liquidus and solidus it gives are replaced below.
  json answer = PhasesJson(Recalculation(steel, c));
  // The stored phase temperatures are what the rest of the model reads.
  answer["phases"]["Tlikvidus"] = steel.Tlikvidus;
  answer["phases"]["TSolidus"] = steel.TSolidus;
  answer["phases"]["TlikvidusIDS"] = steel.TlikvidusIDS;
  answer["phases"]["TSolidusIDS"] = steel.TSolidusIDS;
  json standard = json::object();
  json elements = json::array();
  for (const auto& e : ToSteel::Elements()) {
    standard[e.symbol] = steel.*e.standard;
    elements.push_back(e.symbol);
  }
  json charts = json::array();
  for (const auto& chart : SteelCharts(steel))
    charts.push_back({{"name", chart.Name}, {"axis", chart.Axis}, {"x", chart.x}, {"y", chart.y}});
  json limits = json::object();
  for (std::size_t i = 0; i < c.size(); ++i)
    for (const char* set : {"", "_min", "_max"}) limits[Key(i, set)] = LimitsJson(kContentLimits);
  // Only the file name is sent, not the folder path.
  const std::string file = std::filesystem::path(steel.FileName).filename().string();
  answer.update({{"fields", CompositionFields(c)},
                 {"identity",
                  {{"ID_Steel", steel.ID_Steel},
                   {"Group", steel.Group},
                   {"STEEL_NUMBER", steel.STEEL_NUMBER},
                   {"Grade", steel.Grade},
                   {"STANDARD", steel.STANDARD},
                   {"FileName", file}}},
                 {"elements", elements},
                 {"standard", standard},
                 {"charts", charts},
                 {"limits", limits},
                 {"choices", {{"Quality", {"Carbon", "Staniel steel"}}}},
                 {"files", SteelFiles()}});
  return answer;
}

class TSteelEditor : public TEditor {
 public:
  void ReportOpen() const override {}
  void ReportClose() const override {
    ReportMessage(kKindMessage, 468, Translate("Close panel of steel properties"));
  }

  json Load(TInitData& model) const override { return SteelJson(Need(model.VoSteel)); }

  TEditorAnswer Apply(TInitData& model, const json& fields) const override {
    TEditorAnswer answer;
    ToSteel& steel = Need(model.VoSteel);
    const TComposition c = ReadComposition(steel, fields, answer);
    // The composition is stored only when every field fits; a refused answer leaves the steel
    // unchanged.
    if (answer.Written()) StoreComposition(steel, c);
    return answer;
  }

  json Action(TInitData& model, std::string_view action, const json& body) const override {
    if (action == "recalculation") return Recalculate(model, body);
    if (action == "file") return ChooseFile(model, body);
    if (action == "export") return Export(model);
    if (action == "chart") return ExportChart(model, body);
    return TEditor::Action(model, action, body);
  }

 private:
  static json Recalculate(TInitData& model, const json& body) {
    std::lock_guard lock(model.ModelLock);
    TEditorAnswer answer;
    const TComposition c =
        ReadComposition(*model.VoSteel, body.value("fields", json::object()), answer);
    // Thrown so the caller receives the answer's refusals instead of phases.
    if (!answer.Written()) throw TEditorRefusal(answer);
    return PhasesJson(Recalculation(*model.VoSteel, c));
  }

  // The chosen file is read into a copy; only a steel read whole replaces the model's.
  static json ChooseFile(TInitData& model, const json& body) {
    const std::string folder = body.value("folder", std::string());
    const std::string name = body.value("name", std::string());
    const std::string dir = ConfiguredFolder(folder);
    // An unknown folder, which gives an empty path, is refused the same way as a name that leaves
    // its folder.
    const auto file = dir.empty() ? std::nullopt : FileInFolder(dir, name);
    if (!file || !IsSteelFile(name)) throw TEditorRefusal(400, 808, "File name leaves its folder");
    // The lock is taken only after the name checks and is held across the read and the
    // replacement, so the model's steel is never seen half replaced.
    std::lock_guard lock(model.ModelLock);
    try {
      *model.VoSteel = ReadSteelFile(*model.VoSteel, *file);
    } catch (const std::exception& e) {
      throw TEditorRefusal(422, kCodeSteelFile,
                           "Steel file " + name + " cannot be read: " + e.what());
    }
    return SteelJson(*model.VoSteel);
  }

  static json Export(TInitData& model) {
    std::lock_guard lock(model.ModelLock);
    try {
      // Both files are written inside one try, so a failure of either gives the same 500 refusal.
      const auto workbook = model.VoSteel->WriteToXLSX();
      const auto xml = model.VoSteel->WriteToXML();
      return {{"files", {workbook.filename().string(), xml.filename().string()}}};
    } catch (const std::exception& e) {
      throw TEditorRefusal(500, kCodeSteelExport,
                           std::string("Export of steel failed: ") + e.what());
    }
  }

  static json ExportChart(TInitData& model, const json& body) {
    std::string base;
    {
      // The lock covers only building the file name from the steel; the picture is saved after it
      // is released.
      std::lock_guard lock(model.ModelLock);
      base = SteelChartFileName(*model.VoSteel, body.value("chart", std::string("chart")));
    }
    return SaveChartPicture(base, body);
  }
};

}  // namespace

std::unique_ptr<TEditor> MakeSteelEditor() { return std::make_unique<TSteelEditor>(); }

}  // namespace tavora
