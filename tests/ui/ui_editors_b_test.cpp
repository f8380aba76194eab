// The steel, mould, secondary-cooling, caster and nozzle-type editors through the API on
// loopback: load, write-back into the model, limits, actions and the refusals that leave the
// model as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/init_data.h"
#include "app/setting.h"
#include "caster/caster.h"
#include "caster/heat.h"
#include "caster/powder.h"
#include "cooling/mould.h"
#include "cooling/nozzle.h"
#include "cooling/secondary_cooling.h"
#include "material/steel.h"
#include "ui/ui_fixture.h"

namespace tavora {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Adds nothing to UiFixture; gtest builds a new fixture object for each test, so each test gets
// its own scratch folder, model and server from SetUp, and one test's writes never reach the next.
class UiEditorsBTest : public test::UiFixture {};

// The smallest picture the server takes: the PNG signature and a little more.
const char* kPicture = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUg==";

// Every expectation compares against *InitData->VoSteel rather than fixed numbers, so the checks
// on what open returns hold whatever steel the built-in plant starts with.
TEST_F(UiEditorsBTest, SteelEditorWritesTheCompositionAndRefusesWhatDoesNotFit) {
  auto open = Post("/api/editor/steels/open");
  ASSERT_EQ(open->status, 200);
  const json loaded = Json(open);
  // A reference into the model, not a copy, so the later checks see what the server writes into
  // the steel.
  ToSteel& steel = *InitData->VoSteel;
  EXPECT_DOUBLE_EQ(loaded["fields"]["Mn"].get<double>(), steel.Mn);
  EXPECT_EQ(loaded["charts"].size(), 7u);
  EXPECT_EQ(loaded["identity"]["STEEL_NUMBER"], steel.STEEL_NUMBER);
  EXPECT_DOUBLE_EQ(loaded["phases"]["Tlikvidus"].get<double>(), steel.Tlikvidus);

  // A text in one field refuses the whole write; so does a minimum above its maximum.
  const double mn = steel.Mn;
  // Each body carries a valid Mn of 1.2 beside the bad entry; Mn keeping its old value proves the
  // refusal covers the whole body, not only the bad field.
  for (const json& fields :
       {json{{"Mn", 1.2}, {"C", "0,2x"}}, json{{"Mn", 1.2}, {"Si_min", 0.5}, {"Si_max", 0.2}}}) {
    auto refused = Post("/api/editor/steels", {{"fields", fields}});
    EXPECT_EQ(refused->status, 422) << fields;
    EXPECT_EQ(steel.Mn, mn);
  }
  // With Si_min 0.5 above Si_max 0.2, the error is filed under the maximum's key, Si_max, which
  // the page uses to mark that field.
  EXPECT_TRUE(
      Json(Post("/api/editor/steels", {{"fields", {{"Si_min", 0.5}, {"Si_max", 0.2}}}}))["errors"]
          .contains("Si_max"));

  // "Recalculation" shows the phase temperatures of the shown composition, writes nothing.
  const json mix = {{"C", 0.2}, {"Si", 0.3}, {"Mn", 1.2},  {"P", 0.015}, {"S", 0.01},  {"Ni", 0},
                    {"Cu", 0},  {"Cr", 0},   {"Al", 0.03}, {"Mo", 0},    {"N", 0.005}, {"Ti", 0}};
  // The expected temperatures belong to exactly this twelve-element mix; changing any value in mix
  // changes them, and close below reuses the same mix.
  auto recalculated = Post("/api/editor/steels/recalculation", {{"fields", mix}});
  ASSERT_EQ(recalculated->status, 200);
  EXPECT_NEAR(Json(recalculated)["phases"]["Tlikvidus"].get<double>(), 1509.217, 1e-6);
  EXPECT_NEAR(Json(recalculated)["phases"]["TSolidus"].get<double>(), 1470.122, 1e-6);
  EXPECT_EQ(steel.Mn, mn);

  // Unlike recalculation, close writes the fields into the model and stores the phase temperatures
  // computed from them, so Tlikvidus afterwards equals the 1509.217 the preview showed.
  auto close = Post("/api/editor/steels/close", {{"fields", mix}});
  ASSERT_EQ(close->status, 200);
  EXPECT_EQ(steel.Mn, 1.2);
  EXPECT_NEAR(steel.Tlikvidus, 1509.217, 1e-6) << "stored for the rest of the model";
  EXPECT_TRUE(messages_.Has(468, "M"));
}

// The order matters: the chosen file decides which steel export writes, so listing, refusals and
// choice come before export and the chart picture.
TEST_F(UiEditorsBTest, SteelFilesAreChosenFromTheFoldersAndExportedWhole) {
  ToSteel& steel = *InitData->VoSteel;
  const std::string number = steel.STEEL_NUMBER;
  ToSteel other;
  other.STEEL_NUMBER = "1.7225";
  // WriteToXLSX returns the path it wrote; the rename gives the workbook a known name that the
  // listing check and the choice below can look for.
  const fs::path workbook = other.WriteToXLSX(Setting->DirInput);
  fs::rename(workbook, fs::path(Setting->DirInput) / "Steel_1.7225.xlsx");
  // Nine numeric lines, then an unparsable "x y" line: a file inside the folder that reading must
  // refuse.
  std::ofstream(fs::path(Setting->DirInput) / "broken.um") << "1\n2\n3\n4\n5\n6\n7\n8\n9\nx y\n";

  // This GET sends neither token nor origin and still gets the file list; files[0] is the Input
  // folder's entry.
  const json files = Json(Client().Get("/api/editor/steels"))["files"];
  EXPECT_EQ(files[0]["folder"], "Input");
  EXPECT_NE(std::find(files[0]["files"].begin(), files[0]["files"].end(), "Steel_1.7225.xlsx"),
            files[0]["files"].end());

  // The name climbs out of the folder, so it is refused with 400 and code 808. The broken file
  // lies inside the folder, so it gets 422 and code 850 instead.
  auto leaves = Post("/api/editor/steels/file", {{"folder", "Input"}, {"name", "../broken.um"}});
  EXPECT_EQ(leaves->status, 400);
  EXPECT_EQ(ErrorCode(leaves), 808);
  auto broken = Post("/api/editor/steels/file", {{"folder", "Input"}, {"name", "broken.um"}});
  EXPECT_EQ(broken->status, 422);
  EXPECT_EQ(ErrorCode(broken), 850);
  EXPECT_EQ(steel.STEEL_NUMBER, number) << "a file that cannot be read changes nothing";

  // Choosing the readable workbook replaces the steel in place: the same reference now holds
  // number 1.7225, and identity reports the file name.
  auto chosen =
      Post("/api/editor/steels/file", {{"folder", "Input"}, {"name", "Steel_1.7225.xlsx"}});
  ASSERT_EQ(chosen->status, 200);
  EXPECT_EQ(steel.STEEL_NUMBER, "1.7225");
  EXPECT_EQ(Json(chosen)["identity"]["FileName"], "Steel_1.7225.xlsx");

  auto exported = Post("/api/editor/steels/export");
  ASSERT_EQ(exported->status, 200);
  const json exported_files = Json(exported)["files"];  // kept while the loop walks it
  // Every name that export returns must exist as a regular file in the output folder. An empty
  // list would pass this loop, so it checks only the files that export named.
  for (const auto& name : exported_files)
    EXPECT_TRUE(fs::is_regular_file(fs::path(Setting->DirOutput) / name.get<std::string>()))
        << name;

  // The posted data URI is stored as a file in the output folder, under a name that starts with
  // Steel_ followed by the chart name.
  auto picture = Post("/api/editor/steels/chart", {{"chart", "Density"}, {"picture", kPicture}});
  ASSERT_EQ(picture->status, 200);
  const std::string name = Json(picture)["file"];
  EXPECT_EQ(name.rfind("Steel_Density_", 0), 0u) << name;
  EXPECT_TRUE(fs::is_regular_file(fs::path(Setting->DirOutput) / name));
  // Both the chart name and the data URI are bad here; the test fixes only the code, 852, not
  // which of the two triggers it.
  auto no_png =
      Post("/api/editor/steels/chart", {{"chart", "../x"}, {"picture", "data:text/html,x"}});
  EXPECT_EQ(ErrorCode(no_png), 852);
}

TEST_F(UiEditorsBTest, MouldEditorWritesItsPagesAndCalculates) {
  TMould& mould = *InitData->VoMould;
  // Indexed members are sent as name_index keys: Z1_2 is Z1[2], and the write below sends Z0_3_2
  // for Weight0[3][2].
  const json loaded = Json(Client().Get("/api/editor/mold"));
  EXPECT_DOUBLE_EQ(loaded["fields"]["FlowSR"].get<double>(), mould.FlowSR);
  EXPECT_DOUBLE_EQ(loaded["fields"]["Z1_2"].get<double>(), mould.Z1[2]);
  // Mold_Type is offered as a list of captions, but the write below sends the index 1, which the
  // model stores as Mold_Type 1.
  EXPECT_EQ(loaded["choices"]["Mold_Type"], json({"Plate", "Tube"}));

  const double flow = mould.FlowSR;
  // A text in the Z0_3_2 cell refuses the write, so FlowSR keeps its old value despite the valid
  // 3000 beside it.
  auto refused = Post("/api/editor/mold", {{"fields", {{"FlowSR", 3000}, {"Z0_3_2", "x"}}}});
  EXPECT_EQ(refused->status, 422);
  EXPECT_EQ(mould.FlowSR, flow);

  // One write reaches several objects: the mould's own fields, a Weight0 cell and ViscosityPr on
  // its VoPowder. TwOutputSR 150 is above its field's range and is stored as 100 rather than
  // refused.
  auto written = Post("/api/editor/mold", {{"fields",
                                            {{"FlowSR", 3000},
                                             {"TwOutputSR", 150},
                                             {"Z0_3_2", 0.7},
                                             {"Mold_Type", 1},
                                             {"ViscosityPr", 4},
                                             {"NBreakPS_LR", 3}}}});
  ASSERT_EQ(written->status, 200);
  EXPECT_EQ(mould.FlowSR, 3000);
  EXPECT_EQ(mould.TwOutputSR, 100) << "limited to the field's range";
  EXPECT_EQ(mould.Weight0[3][2], 0.7);
  EXPECT_EQ(mould.Mold_Type, 1);
  EXPECT_EQ(mould.VoPowder->ViscosityPr, 4);
  EXPECT_EQ(mould.NBreakPS_LR, 3);
  // NBreakPS_LR is 3, and each slot has a Hi row and a Low row, so the breakout table has 3 × 2 =
  // 6 rows.
  EXPECT_EQ(Json(written)["breakout"]["rows"].size(), 6u) << "the slots in use, Hi and Low";

  // Calculate works on what the model now holds after the write above: it sets RozlozeniVypocteno,
  // yields a positive QSR and shows that same QSR as Q[0].
  auto calculated = Post("/api/editor/mold/calculate");
  ASSERT_EQ(calculated->status, 200);
  const json shown = Json(calculated)["shown"];
  EXPECT_TRUE(Json(calculated)["calculated"].get<bool>());
  EXPECT_DOUBLE_EQ(shown["Q"][0].get<double>(), mould.QSR);
  EXPECT_GT(mould.QSR, 0);
  EXPECT_TRUE(mould.RozlozeniVypocteno);
  // The powder page shows the heat the consumption gives (viscosity 4 as written above).
  const double q = shown["Qpowder"].get<double>();
  ASSERT_GT(q, 0.01);
  ASSERT_LT(q, 1);
  // The shown heat is linear in the consumption, for example q = 0.1 gives 0.1 × 10800 + 7560 =
  // 8640. The bounds on q keep a zero or runaway consumption from passing this check.
  EXPECT_NEAR(shown["HeatPowder"].get<double>(), q * 10800 + 7560, 1e-6);

  // Return reloads the fields from the model, so FlowSR comes back as the 3000 written earlier;
  // the recorder then holds message 556.
  auto back = Post("/api/editor/mold/return");
  EXPECT_EQ(Json(back)["fields"]["FlowSR"], 3000);
  EXPECT_TRUE(messages_.Has(556, "M"));
}

// Page zones count from 1 while GetZone counts from 0: page zone 1 is GetZone(0), and zone 3 is
// GetZone(2).
TEST_F(UiEditorsBTest, SecondaryEditorStoresTheShownZoneBeforeAnother) {
  TSecondaryCooling& sc = *InitData->VoSecondaryCooling;
  // Set before open, because open caps the zone count at the caster's loop count, here 5, which
  // also gives five table rows.
  InitData->VoCaster->NumberOfCircuts = 5;
  const json loaded = Json(Post("/api/editor/secondary/open"));
  EXPECT_EQ(loaded["zones"], 5) << "limited to the caster's loop count";
  EXPECT_EQ(loaded["fields"]["Zone"], 1);
  EXPECT_EQ(loaded["table"]["rows"].size(), 5u);

  // Moving to zone 3 first stores the fields sent for zone 1 into GetZone(0), then answers with
  // zone 3's values and curve.
  auto next = Post("/api/editor/secondary/zone",
                   {{"fields", {{"Zone", 1}, {"Flow", 77}, {"Corection", 1.2}}}, {"zone", 3}});
  ASSERT_EQ(next->status, 200);
  EXPECT_EQ(sc.GetZone(0)->Flow(), 77);
  EXPECT_EQ(sc.GetZone(0)->Corection, 1.2);
  EXPECT_EQ(Json(next)["fields"]["Zone"], 3);
  EXPECT_DOUBLE_EQ(Json(next)["fields"]["Flow"].get<double>(), sc.GetZone(2)->Flow());
  EXPECT_FALSE(Json(next)["curve"]["x"].empty());

  // An unreadable Flow sent while leaving zone 3 is refused with 422, and the error is filed under
  // Flow.
  auto refused = Post("/api/editor/secondary/zone",
                      {{"fields", {{"Zone", 3}, {"Flow", "much"}}}, {"zone", 1}});
  EXPECT_EQ(refused->status, 422);
  EXPECT_TRUE(Json(refused)["errors"].contains("Flow")) << "said at the field";

  // Water sets the flow of every zone from its curve at the heat's cast speed, so for each i from
  // 0 to NCircle()-1 Flow() must equal SetFlowDleKrivky(1.4).
  InitData->VoHeat->CastSpeed = 1.4;
  auto water = Post("/api/editor/secondary/water", {{"fields", {{"Zone", 3}}}});
  ASSERT_EQ(water->status, 200);
  for (int i = 0; i < sc.NCircle(); ++i)
    EXPECT_DOUBLE_EQ(sc.GetZone(i)->Flow(), sc.GetZone(i)->SetFlowDleKrivky(1.4)) << i;

  // Close stores the zone that is shown, here page zone 2, so NumberNozzles 9 lands on GetZone(1).
  auto close =
      Post("/api/editor/secondary/close", {{"fields", {{"Zone", 2}, {"NumberNozzles", 9}}}});
  ASSERT_EQ(close->status, 200);
  EXPECT_EQ(sc.GetZone(1)->NumberNozzles, 9);
  EXPECT_TRUE(messages_.Has(505, "M"));
}

TEST_F(UiEditorsBTest, CasterEditorWritesItsFieldsAndShowsTheRest) {
  TCaster& caster = *InitData->VoCaster;
  auto open = Post("/api/editor/caster/open");
  EXPECT_TRUE(messages_.Has(590, "M"));
  const json loaded = Json(open);
  EXPECT_EQ(loaded["fields"]["Strand"], caster.Strand);
  // The segment table has one row more than NSegments, and the LR nozzle table has one row per
  // NumberOfNozzles_LR.
  EXPECT_EQ(loaded["tables"]["Segments"]["rows"].size(),
            static_cast<std::size_t>(caster.VSegments->NSegments + 1));
  EXPECT_EQ(loaded["tables"]["Nozzle LR"]["rows"].size(),
            static_cast<std::size_t>(caster.NumberOfNozzles_LR));

  // Taken before close, so the test can show that the pyrometer positions and MoldUppPart come
  // through unchanged although the page sends a MoldUppPart.
  const auto pyrometers = caster.PozitionPyrometers;
  const double top = caster.MoldUppPart;
  // Only Strand, Radius and Name are written. MoldUppPart and NumberOfCircuts are display-only, so
  // the 3 sent is ignored and the count stays 17.
  auto close = Post("/api/editor/caster/close", {{"fields",
                                                  {{"Strand", 2},
                                                   {"Radius", 9500},
                                                   {"Name", "Caster B"},
                                                   {"MoldUppPart", 77},
                                                   {"NumberOfCircuts", 3}}}});
  ASSERT_EQ(close->status, 200);
  EXPECT_EQ(caster.Strand, 2);
  EXPECT_EQ(caster.Radius, 9500);
  EXPECT_EQ(caster.Name, "Caster B");
  EXPECT_EQ(caster.MoldUppPart, top) << "shown only";
  EXPECT_EQ(caster.NumberOfCircuts, 17) << "counts are shown only";
  EXPECT_EQ(caster.PozitionPyrometers, pyrometers);
  EXPECT_TRUE(messages_.Has(147, "M"));

  // Strand 0 is below the field's range: the write succeeds with Strand limited to 1 and a note
  // filed under Strand, unlike the 422 given for unreadable values.
  auto limited = Post("/api/editor/caster", {{"fields", {{"Strand", 0}}}});
  EXPECT_EQ(caster.Strand, 1);
  EXPECT_TRUE(Json(limited)["notes"].contains("Strand"));
  // Read reloads from the model, so a value set directly on the caster shows up without going
  // through the page.
  caster.Radius = 8100;
  EXPECT_EQ(Json(Post("/api/editor/caster/read"))["fields"]["Radius"], 8100);
}

TEST_F(UiEditorsBTest, NozzleEditorCalculatesWithoutChangingTheTypes) {
  // A reference to the first nozzle type plus a copy of its htc, so the end of the test can show
  // that nothing the page sends changes the types.
  const TNozzle& type = *InitData->VoNozzles->GetNozzle(0);
  const auto htc = type.htc;
  const json loaded = Json(Client().Get("/api/editor/nozzles"));
  // One choice per nozzle type in the model, counted by NuNozzle().
  EXPECT_EQ(loaded["choices"]["Type"].size(),
            static_cast<std::size_t>(InitData->VoNozzles->NuNozzle()));
  EXPECT_EQ(loaded["values"]["Nozzle"], type.Nozzle);
  EXPECT_FALSE(loaded["charts"]["heatTransfer"][0]["y"].empty());

  // A valid calculation answers with two heat-transfer series; a negative casting speed stops it
  // with 422 and code 853.
  auto calculated = Post("/api/editor/nozzles/calculation",
                         {{"fields", {{"Type", 0}, {"WaterFlow", 20}, {"CastingSpeed", 1.5}}}});
  ASSERT_EQ(calculated->status, 200);
  EXPECT_EQ(Json(calculated)["charts"]["heatTransfer"].size(), 2u);
  auto stopped =
      Post("/api/editor/nozzles/calculation", {{"fields", {{"Type", 0}, {"CastingSpeed", -1}}}});
  EXPECT_EQ(stopped->status, 422);
  EXPECT_EQ(ErrorCode(stopped), 853);

  // A request of the wrong shape is refused as such, not taken for a failure of the program.
  auto wrong = Post("/api/editor/nozzles/type", {{"type", "first"}});
  // The body has the wrong shape, so it is answered with 400 and code 809, which differs from the
  // 422 given above to a well-formed but bad value.
  EXPECT_EQ(wrong->status, 400);
  EXPECT_EQ(ErrorCode(wrong), 809);

  // Close with a WaterFlow still answers 200 and reports message 252, yet the type's htc is
  // unchanged.
  auto close = Post("/api/editor/nozzles/close", {{"fields", {{"WaterFlow", 30}}}});
  EXPECT_EQ(close->status, 200);
  EXPECT_EQ(type.htc, htc) << "the types are shown, not written";
  EXPECT_TRUE(messages_.Has(252, "M"));
}

}  // namespace
}  // namespace tavora
