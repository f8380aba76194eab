/*
 * Reads a sweep plan from JSON and checks it fully before any point runs. Each section accepts
 * only its known keys, numbers must be finite and inside fixed ranges, and every fault is thrown
 * as TPlanError naming the key. ParseSweepPlan drives the section readers in turn and fills a
 * TSweepPlan whose defaults stand for omitted sections. The plan then turns a 0-based point index
 * into factor values, last factor fastest, and into the self-contained JSON that a point's run
 * reads.
 */
#include "sweep/sweep_plan.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "material/steel.h"
#include "sweep/sweep_figures.h"

namespace tavora {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Linear search of the fixed kinds; a null result means the name is either an element of the steel
// or unknown.
const TFactorKind* KindOf(const std::string& name) {
  for (const auto& k : SweepFactorKinds())
    if (name == k.Name) return &k;
  return nullptr;
}

bool IsElement(const std::string& name) {
  for (const auto& e : ToSteel::Elements())
    if (name == e.symbol) return true;
  return false;
}

double NumberAt(const json& value, const std::string& where) {
  if (!value.is_number()) throw TPlanError(where + " must be a number");
  const double v = value.get<double>();
  // The range checks below use v < lo || v > hi, which is false for NaN, so non-finite values are
  // refused here first.
  if (!std::isfinite(v)) throw TPlanError(where + " must be a finite number");
  return v;
}

double NumberIn(const json& j, const char* key, double fallback, double lo, double hi,
                const std::string& where) {
  // An absent key keeps the fallback without a range check, so a fallback outside [lo, hi] is
  // possible, as with max_time's 0.
  if (!j.contains(key)) return fallback;
  const double v = NumberAt(j[key], where + "." + key);
  if (v < lo || v > hi) throw TPlanError(fmt::format("{}.{} = {} lies outside [{}, {}]", where, key, v, lo, hi));
  return v;
}

// Keys a section may hold: a misspelt key would otherwise be ignored and its default used.
void OnlyKeys(const json& j, std::initializer_list<const char*> keys, const std::string& where) {
  if (!j.is_object()) throw TPlanError(where + " must be an object");
  for (const auto& item : j.items()) {
    if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return item.key() == k; }))
      throw TPlanError(fmt::format("{} has an unknown key \"{}\"", where, item.key()));
  }
}

TSweepFactor ReadFactor(const json& j, std::size_t index) {
  const std::string where = fmt::format("factors[{}]", index);
  OnlyKeys(j, {"name", "values", "zones"}, where);
  if (!j.contains("name") || !j["name"].is_string()) throw TPlanError(where + ".name is missing");
  TSweepFactor f;
  f.Name = j["name"].get<std::string>();
  const TFactorKind* kind = KindOf(f.Name);
  if (!kind && !IsElement(f.Name))
    throw TPlanError(fmt::format("{}: unknown factor \"{}\" (speed, superheat, tcast, cooling, "
                                 "width or an element of the steel such as C or Mn)",
                                 where, f.Name));
  // Elements are taken as weight percent from 0 to 100; named kinds use their own range, e.g.
  // speed from 0.05 to 10 m/min.
  const double lo = kind ? kind->Min : 0.0, hi = kind ? kind->Max : 100.0;
  if (!j.contains("values") || !j["values"].is_array() || j["values"].empty())
    throw TPlanError(where + ".values must be a list of at least one number");
  for (std::size_t i = 0; i < j["values"].size(); ++i) {
    const std::string at = fmt::format("{}.values[{}]", where, i);
    const double v = NumberAt(j["values"][i], at);
    if (v < lo || v > hi) throw TPlanError(fmt::format("{} = {} lies outside [{}, {}]", at, v, lo, hi));
    // A repeated value would give identical points, so each value must be distinct; the comparison
    // is exact, so 1 and 1.0 clash but 1 and 1.0000001 do not.
    if (std::find(f.Values.begin(), f.Values.end(), v) != f.Values.end())
      throw TPlanError(fmt::format("{} = {} is given twice", at, v));
    f.Values.push_back(v);
  }
  if (j.contains("zones")) {
    if (f.Name != "cooling") throw TPlanError(where + ".zones belongs to the factor cooling only");
    if (!j["zones"].is_array() || j["zones"].empty())
      throw TPlanError(where + ".zones must be a list of zone numbers");
    for (const auto& z : j["zones"]) {
      // is_number_integer refuses 3.0 as well as 3.5, so zones must be written as whole numbers.
      if (!z.is_number_integer() || z.get<int>() < 1 || z.get<int>() > 20)
        throw TPlanError(where + ".zones holds a zone number outside 1 … 20");
      f.Zones.push_back(z.get<int>());
    }
  }
  return f;
}

void ReadFactors(const json& list, TSweepPlan& plan) {
  if (!list.is_array() || list.empty()) throw TPlanError("factors must be a list of at least one factor");
  std::set<std::string> names;
  for (std::size_t i = 0; i < list.size(); ++i) {
    TSweepFactor f = ReadFactor(list[i], i);
    if (!names.insert(f.Name).second)
      throw TPlanError(fmt::format("factors[{}]: the factor \"{}\" is given twice", i, f.Name));
    plan.Factors.push_back(std::move(f));
  }
  // Within a point both factors write the casting temperature, so the one listed later would
  // overwrite the earlier one.
  if (names.count("tcast") && names.count("superheat"))
    throw TPlanError("factors: tcast and superheat both set the casting temperature; use one");
  // The product is checked after each multiplication, so it is refused as soon as it passes the
  // limit: three factors of 100 values each reach 1,000,000 at the third and fail there.
  std::size_t count = 1;
  for (const auto& f : plan.Factors) {
    count *= f.Values.size();
    if (count > kMaxSweepPoints)
      throw TPlanError(fmt::format("the plan has more than {} points", kMaxSweepPoints));
  }
}

void ReadSteady(const json& j, TSteadyRule& s) {
  OnlyKeys(j, {"tolerance", "max_time"}, "steady");
  if (j.contains("tolerance")) {
    const json& t = j["tolerance"];
    OnlyKeys(t, {"length", "shell", "temperature"}, "steady.tolerance");
    s.Length = NumberIn(t, "length", s.Length, 1e-6, 1e6, "steady.tolerance");
    s.Shell = NumberIn(t, "shell", s.Shell, 1e-6, 1e3, "steady.tolerance");
    s.Temperature = NumberIn(t, "temperature", s.Temperature, 1e-6, 1e3, "steady.tolerance");
  }
  // max_time is read whether or not a tolerance was given; when absent it is 0, which the point's
  // run reads as five passages of the machine.
  s.MaxTime = NumberIn(j, "max_time", 0, 1, 1e7, "steady");
}

void ReadMesh(const json& j, TSweepMesh& m) {
  OnlyKeys(j, {"nw", "nh", "nz"}, "mesh");
  auto count = [&](const char* key, int lo, int hi) {
    // An absent count stays 0, which leaves that direction of the plant's mesh unchanged.
    if (!j.contains(key)) return 0;
    if (!j[key].is_number_integer()) throw TPlanError(fmt::format("mesh.{} must be a whole number", key));
    const int v = j[key].get<int>();
    if (v < lo || v > hi) throw TPlanError(fmt::format("mesh.{} = {} lies outside [{}, {}]", key, v, lo, hi));
    return v;
  };
  m.nw = count("nw", 3, 1001);
  m.nh = count("nh", 3, 1001);
  m.nz = count("nz", 10, 100000);
}

void ReadReport(const json& j, TSweepPlan& plan) {
  if (!j.is_array() || j.empty()) throw TPlanError("report must be a list of figure names");
  for (const auto& r : j) {
    // The check does not look at the plant, so the key of any zone from 1 to 20 passes here.
    if (!r.is_string() || !IsSweepFigure(r.get<std::string>()))
      throw TPlanError(fmt::format("report: unknown figure {} (known: {})", r.dump(),
                                   SweepFigureKeys()));
    plan.Report.push_back(r.get<std::string>());
  }
}

// A name that stays a single folder name: letters, digits, '-', '_' and '.'.
std::string CheckedName(const std::string& name) {
  // The name becomes part of a folder name, so "." and ".." and any separator are refused; dots
  // elsewhere, as in "run.1", are allowed.
  const bool ok = !name.empty() && name.size() <= 80 && name != "." && name != ".." &&
                  std::all_of(name.begin(), name.end(), [](unsigned char c) {
                    // Each byte is passed as unsigned char, as std::isalnum requires for bytes
                    // above 127.
                    return std::isalnum(c) || c == '-' || c == '_' || c == '.';
                  });
  if (!ok) throw TPlanError("name must be 1 to 80 letters, digits, '-', '_' or '.'");
  return name;
}

}  // namespace

const std::vector<TFactorKind>& SweepFactorKinds() {
  // These ranges bound every value a plan gives for these factors; cooling has no unit because its
  // values multiply the zones' water flow.
  static const std::vector<TFactorKind> kinds = {
      {"speed", "m/min", 0.05, 10, "Casting speed"},
      {"superheat", "K", 0, 200, "Superheat"},
      {"tcast", "°C", 1000, 1600, "Casting temperature"},
      {"cooling", "", 0, 5, "Cooling intensity"},
      {"width", "mm", 100, 5000, "Strand width"},
  };
  return kinds;
}

std::string FactorUnit(const std::string& name) {
  if (const TFactorKind* k = KindOf(name)) return k->Unit;
  return IsElement(name) ? "wt%" : "";
}

std::size_t TSweepPlan::PointCount() const {
  // An empty plan has no points rather than one empty combination.
  std::size_t n = Factors.empty() ? 0 : 1;
  for (const auto& f : Factors) n *= f.Values.size();
  return n;
}

std::vector<double> TSweepPlan::PointValues(std::size_t index) const {
  std::vector<double> values(Factors.size());
  // Decodes the index as a mixed-radix number from the last factor, so the last factor changes
  // fastest. With speed {1, 2} and cooling {0.8, 1, 1.2}, index 4 gives cooling 1 (4 % 3 = 1) and
  // then speed 2 (4 / 3 = 1, 1 % 2 = 1).
  for (std::size_t f = Factors.size(); f-- > 0;) {
    const std::size_t n = Factors[f].Values.size();
    values[f] = Factors[f].Values[index % n];
    index /= n;
  }
  return values;
}

json TSweepPlan::PointInputs(std::size_t index) const {
  json factors = json::array();
  const std::vector<double> values = PointValues(index);
  for (std::size_t f = 0; f < Factors.size(); ++f) {
    json one = {{"name", Factors[f].Name}, {"value", values[f]}};
    // Zones are written only when named; when the key is absent, the point's run scales every
    // zone.
    if (!Factors[f].Zones.empty()) one["zones"] = Factors[f].Zones;
    factors.push_back(one);
  }
  // The point number written here is index + 1, counting from 1; the plant is an absolute path, or
  // empty for the built-in plant.
  return {{"point", index + 1},
          {"plant", Plant.string()},
          {"factors", factors},
          {"water", WaterFromCurves ? "curve" : "workbook"},
          {"steady",
           {{"length", Steady.Length},
            {"shell", Steady.Shell},
            {"temperature", Steady.Temperature},
            {"max_time", Steady.MaxTime}}},
          {"mesh", {{"nw", Mesh.nw}, {"nh", Mesh.nh}, {"nz", Mesh.nz}}}};
}

TSweepPlan ParseSweepPlan(const std::string& text, const fs::path& folder) {
  json j;
  try {
    j = json::parse(text);
  } catch (const json::parse_error& e) {
    throw TPlanError(std::string("not a JSON document: ") + e.what());
  }
  OnlyKeys(j, {"name", "plant", "factors", "water", "steady", "mesh", "report", "comment"}, "the plan");
  TSweepPlan plan;
  if (!j.contains("name") || !j["name"].is_string()) throw TPlanError("name is missing");
  plan.Name = CheckedName(j["name"].get<std::string>());
  if (j.contains("plant")) {
    if (!j["plant"].is_string()) throw TPlanError("plant must be a file name or \"built-in\"");
    const std::string plant = j["plant"].get<std::string>();
    // Both "built-in" and an empty name leave Plant empty, which means the built-in plant.
    if (plant != "built-in" && !plant.empty()) {
      std::error_code ec;
      // A relative name is taken from the plan's folder; an absolute name replaces the folder
      // entirely under std::filesystem's operator/.
      const fs::path file = fs::absolute(folder / plant, ec);
      if (ec || !fs::is_regular_file(file, ec))
        throw TPlanError("plant: the caster workbook \"" + (folder / plant).string() + "\" does not exist");
      plan.Plant = file.lexically_normal();
    }
  }
  if (!j.contains("factors")) throw TPlanError("factors are missing");
  ReadFactors(j["factors"], plan);
  if (j.contains("water")) {
    // A string compares unequal to any non-string value, so a number or list here is refused as
    // well.
    if (j["water"] != "curve" && j["water"] != "workbook")
      throw TPlanError("water must be \"workbook\" or \"curve\"");
    plan.WaterFromCurves = j["water"] == "curve";
  }
  if (j.contains("steady")) ReadSteady(j["steady"], plan.Steady);
  if (j.contains("mesh")) ReadMesh(j["mesh"], plan.Mesh);
  if (j.contains("report")) ReadReport(j["report"], plan);
  else plan.Report = DefaultReportedFigures();
  return plan;
}

TSweepPlan ReadSweepPlan(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw TPlanError("the plan \"" + file.string() + "\" cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  // The whole file is read before the size check, so the 1 MiB limit (1,048,576 bytes) bounds what
  // is parsed, not what is read.
  if (text.str().size() > (1u << 20)) throw TPlanError("the plan is larger than 1 MiB");
  std::error_code ec;
  // The folder of the plan file, not the current directory, anchors relative plant names.
  const fs::path folder = fs::absolute(file, ec).parent_path();
  return ParseSweepPlan(text.str(), folder);
}

}  // namespace tavora
