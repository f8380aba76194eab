// The plan of a parameter study: the plant, the factors with their values, how each point's run
// decides that the strand is steady, and the figures to plot. The points are every combination
// of the factors' values, the last factor changing fastest.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tavora {

/// A plan that cannot be used; the text names the key and what is wrong with it.
class TPlanError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TSweepFactor {
  std::string Name;            ///< "speed", "superheat", "tcast", "cooling", "width" or an element
  std::vector<double> Values;  ///< in the factor's unit, in the plan's order
  std::vector<int> Zones;      ///< cooling only: the zones scaled, from 1 (empty: all)
};

/// When a point's run ends: every watched figure has changed by less than its tolerance over
/// the last passage of the strand through the machine, or the time limit has come.
struct TSteadyRule {
  double Length = 50;       ///< metallurgical and liquid-pool lengths, mm (at least one slice)
  double Shell = 0.2;       ///< shells at the mould exit, mm
  double Temperature = 2;   ///< surface temperatures, K
  double MaxTime = 0;       ///< simulated s at which the run ends anyway (0: five passages)
};

/// Nodes of the mesh (0: the plant's own).
struct TSweepMesh {
  int nw = 0, nh = 0, nz = 0;
};

struct TSweepPlan {
  std::string Name;                 ///< the sweep's folder is "sweep-" + Name
  std::filesystem::path Plant;      ///< caster workbook, absolute (empty: the built-in plant)
  std::vector<TSweepFactor> Factors;
  bool WaterFromCurves = false;     ///< zone water from the cooling curves at each point's speed
  TSteadyRule Steady;
  TSweepMesh Mesh;
  std::vector<std::string> Report;  ///< figures plotted, by key (see SweepFigures)

  /// Points in the plan: the product of the factors' value counts.
  std::size_t PointCount() const;
  /// The factor values of point `index` (0-based), one per factor.
  std::vector<double> PointValues(std::size_t index) const;
  /// What a point's run needs to compute point `index`, self-contained (see RunSweepPoint).
  nlohmann::json PointInputs(std::size_t index) const;
};

/// Reads and checks a plan file; relative plant names are taken from the plan's folder.
/// Throws TPlanError.
TSweepPlan ReadSweepPlan(const std::filesystem::path& file);
/// The same from the text of a plan; `folder` resolves a relative plant name.
TSweepPlan ParseSweepPlan(const std::string& text, const std::filesystem::path& folder);

/// The factor names a plan may use besides the elements of the steel, with their units.
struct TFactorKind {
  const char* Name;
  const char* Unit;
  double Min, Max;
  const char* Caption;
};
const std::vector<TFactorKind>& SweepFactorKinds();
/// The factor's unit ("wt%" for an element); empty when the name is unknown.
std::string FactorUnit(const std::string& name);

/// Largest plan: a sweep this big is a mistake in the plan more often than a wish.
inline constexpr std::size_t kMaxSweepPoints = 100000;

}  // namespace tavora
