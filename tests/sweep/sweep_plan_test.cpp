// The plan of a sweep: what it accepts, how its points are numbered, and the refusals that name
// the key at fault.
#include "sweep/sweep_plan.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tavora {
namespace {

// Three speeds, two superheats and two coolings give 3 × 2 × 2 = 12 points. The last factor
// changes fastest, so index i maps to speed i / 4, superheat (i / 2) % 2 and cooling i % 2. For
// example, index 2 gives speed 0 (0.6), superheat 1 (40) and cooling 0 (0.8), and index 11 gives
// 2, 1, 1.
TEST(SweepPlan, PointsAreEveryCombinationWithTheLastFactorFastest) {
  const TSweepPlan plan = ParseSweepPlan(R"({"name": "map", "factors": [
      {"name": "speed", "values": [0.6, 1.0, 1.4]},
      {"name": "superheat", "values": [20, 40]},
      {"name": "cooling", "values": [0.8, 1.2], "zones": [2, 3]}]})", ".");
  ASSERT_EQ(plan.PointCount(), 12u);
  EXPECT_EQ(plan.PointValues(0), (std::vector<double>{0.6, 20, 0.8}));
  EXPECT_EQ(plan.PointValues(1), (std::vector<double>{0.6, 20, 1.2}));
  EXPECT_EQ(plan.PointValues(2), (std::vector<double>{0.6, 40, 0.8}));
  EXPECT_EQ(plan.PointValues(11), (std::vector<double>{1.4, 40, 1.2}));
  // The point's description carries everything its process needs, defaults included.
  const auto inputs = plan.PointInputs(5);
  // PointValues counts from zero but the point's description counts from one, so index 5 (speed
  // 1.0, superheat 20, cooling 1.2) is described as point 6.
  EXPECT_EQ(inputs["point"], 6);
  // A factor's zones list travels into the point's description unchanged.
  EXPECT_EQ(inputs["factors"][2]["zones"], nlohmann::json({2, 3}));
  // Keys the plan leaves out arrive as their defaults: an empty plant, water from the workbook and
  // a steady length tolerance of 50.
  EXPECT_EQ(inputs["plant"], "");
  EXPECT_EQ(inputs["water"], "workbook");
  EXPECT_DOUBLE_EQ(inputs["steady"]["length"].get<double>(), 50);
  // A plan without a "report" key still gets a non-empty list of reported figures.
  EXPECT_FALSE(plan.Report.empty());
}

TEST(SweepPlan, RelativePlantIsTakenFromThePlansFolder) {
  const auto dir = std::filesystem::temp_directory_path() / "tavora-sweep-plan";
  std::filesystem::create_directories(dir);
  // The plan is refused when its plant does not exist (see the "does not exist" case below), so a
  // file must be there. This check does not depend on what the file holds.
  std::ofstream(dir / "caster.xlsx") << "x";
  std::ofstream(dir / "plan.json") << R"({"name": "p", "plant": "caster.xlsx",
      "factors": [{"name": "C", "values": [0.1]}], "mesh": {"nh": 9},
      "steady": {"max_time": 600, "tolerance": {"shell": 0.5}}, "water": "curve"})";
  const TSweepPlan plan = ReadSweepPlan(dir / "plan.json");
  // A relative plant path is resolved against the plan file's folder, not the working directory,
  // then made absolute and normalised before the comparison.
  EXPECT_EQ(plan.Plant, std::filesystem::absolute(dir / "caster.xlsx").lexically_normal());
  EXPECT_EQ(plan.Mesh.nh, 9);
  EXPECT_DOUBLE_EQ(plan.Steady.MaxTime, 600);
  EXPECT_DOUBLE_EQ(plan.Steady.Shell, 0.5);
  // "water": "curve" is what sets WaterFromCurves; the default "workbook" leaves it false.
  EXPECT_TRUE(plan.WaterFromCurves);
  std::filesystem::remove_all(dir);
}

// Each case matches only a fragment of the message, the part that names the key, index or value at
// fault. The wording around it may change without breaking the test.
TEST(SweepPlan, BadPlansAreRefusedNamingTheKey) {
  const struct {
    const char* plan;
    const char* says;
  } cases[] = {
      {"{", "not a JSON document"},
      {R"({"factors": [{"name": "speed", "values": [1]}]})", "name is missing"},
      {R"({"name": "../x", "factors": [{"name": "speed", "values": [1]}]})", "name must be"},
      {R"({"name": "a"})", "factors are missing"},
      {R"({"name": "a", "factors": []})", "at least one factor"},
      {R"({"name": "a", "factors": [{"name": "speeed", "values": [1]}]})", "unknown factor \"speeed\""},
      {R"({"name": "a", "factors": [{"name": "speed", "values": []}]})", "factors[0].values"},
      {R"({"name": "a", "factors": [{"name": "speed", "values": [1, "2"]}]})", "factors[0].values[1] must be a number"},
      {R"({"name": "a", "factors": [{"name": "speed", "values": [12]}]})", "factors[0].values[0] = 12 lies outside"},
      {R"({"name": "a", "factors": [{"name": "speed", "values": [1, 1]}]})", "given twice"},
      {R"({"name": "a", "factors": [{"name": "speed", "values": [1]}, {"name": "speed", "values": [2]}]})",
       "\"speed\" is given twice"},
      {R"({"name": "a", "factors": [{"name": "tcast", "values": [1550]}, {"name": "superheat", "values": [20]}]})",
       "use one"},
      {R"({"name": "a", "factors": [{"name": "speed", "values": [1], "zones": [1]}]})", "cooling only"},
      {R"({"name": "a", "factors": [{"name": "cooling", "values": [1], "zones": [0]}]})", "outside 1 … 20"},
      {R"({"name": "a", "plant": "nowhere.xlsx", "factors": [{"name": "speed", "values": [1]}]})", "does not exist"},
      {R"({"name": "a", "factors": [{"name": "speed", "values": [1]}], "steady": {"maxtime": 5}})",
       "unknown key \"maxtime\""},
      {R"({"name": "a", "factors": [{"name": "speed", "values": [1]}], "steady": {"tolerance": {"length": 0}}})",
       "steady.tolerance.length"},
      {R"({"name": "a", "factors": [{"name": "speed", "values": [1]}], "mesh": {"nh": 2}})", "mesh.nh = 2"},
      {R"({"name": "a", "factors": [{"name": "speed", "values": [1]}], "report": ["length"]})", "unknown figure"},
      {R"({"name": "a", "factors": [{"name": "speed", "values": [1]}], "water": "sea"})", "water must be"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plan);
    try {
      // The base folder "." only matters to the plant case, whose file is looked for there and not
      // found.
      ParseSweepPlan(c.plan, ".");
      // Reached only when the parse returned instead of throwing, i.e. the bad plan was accepted.
      ADD_FAILURE() << "accepted";
    } catch (const TPlanError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

// Three factors of 50 values each would give 50³ = 125 000 combinations, and such a plan must be
// refused with a TPlanError.
TEST(SweepPlan, AnOversizedPlanIsRefusedBeforeItsPointsAreCounted) {
  std::string values;
  // Builds "0.100000,0.110000,…,0.590000"; the comma is added before every value but the first.
  for (int i = 0; i < 50; ++i) values += (i ? "," : "") + std::to_string(0.1 + i * 0.01);
  const std::string factor = R"({"name": "NAME", "values": [)" + values + "]}";
  std::string factors;
  for (const char* n : {"C", "Si", "Mn"}) {
    std::string f = factor;
    // Puts the element's name in place of the four-letter NAME marker in the shared factor
    // template.
    f.replace(f.find("NAME"), 4, n);
    factors += (factors.empty() ? "" : ",") + f;
  }
  EXPECT_THROW(ParseSweepPlan(R"({"name": "big", "factors": [)" + factors + "]}", "."), TPlanError);
}

}  // namespace
}  // namespace tavora
