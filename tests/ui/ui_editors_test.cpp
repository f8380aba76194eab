// The configuration editors through the API on loopback: load, write-back into the model,
// the fields' limits and the refusals that leave the model as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/dm_global.h"
#include "app/init_data.h"
#include "app/setting.h"
#include "caster/caster.h"
#include "caster/heat.h"
#include "platform/workbook.h"
#include "results/temperature_file.h"
#include "solver/slab.h"
#include "ui/ui_fixture.h"

namespace tavora {
namespace {

using nlohmann::json;

// No additions; like the B tests, each test runs on a fresh model, scratch folder and server.
class UiEditorsTest : public test::UiFixture {};

TEST_F(UiEditorsTest, HeatEditorOpensWritesOnCloseAndLimitsItsFields) {
  auto open = Post("/api/editor/heat/open");
  ASSERT_EQ(open->status, 200);
  EXPECT_TRUE(messages_.Has(501, "M"));
  const json loaded = Json(open);
  EXPECT_DOUBLE_EQ(loaded["fields"]["TCast"].get<double>(), InitData->VoHeat->TCast);
  // Limits come as three numbers per field, for TCast 1200, 1600 and 10; the close below shows
  // 1600 acting as the upper bound.
  EXPECT_EQ(loaded["limits"]["TCast"], json({1200, 1600, 10}));
  EXPECT_EQ(loaded["fields"]["Order"], 0) << "the store's calculation number";

  // 1700 °C is limited to 1600 as the field limits it, and said at the field.
  auto close = Post("/api/editor/heat/close", {{"fields",
                                                {{"TCast", 1700},
                                                 {"Level", -5},
                                                 {"CastSpeed", 1.7},
                                                 {"Sequence", 4},
                                                 {"OrderSeqence", 3},
                                                 {"NuHeat", 12345},
                                                 {"Side", 1}}}});
  ASSERT_EQ(close->status, 200);
  const THeat& heat = *InitData->VoHeat;
  EXPECT_DOUBLE_EQ(heat.TCast, 1600);
  EXPECT_DOUBLE_EQ(heat.Level, 0);
  EXPECT_DOUBLE_EQ(heat.CastSpeed, 1.7);
  EXPECT_EQ(heat.Sequence(), 4);
  EXPECT_EQ(heat.OrderSeqence, 3) << "the position field is written after the sequence";
  EXPECT_EQ(heat.NuHeat, 12345);
  EXPECT_FALSE(heat.RightYes);
  EXPECT_TRUE(Json(close)["notes"].contains("TCast"));
  EXPECT_TRUE(messages_.Has(503, "M"));
}

// Each case pairs a valid CastSpeed of 2.5 with one bad field: a text, trailing junk, a Side
// outside the choice, a fractional NuHeat and a null. Neither CastSpeed nor TCast may change.
TEST_F(UiEditorsTest, AFieldThatDoesNotFitRefusesTheWholeWrite) {
  const double speed = InitData->VoHeat->CastSpeed;
  const double t_cast = InitData->VoHeat->TCast;
  // The refused member names the key under which the error must be filed.
  const struct {
    json fields;
    const char* refused;
  } cases[] = {
      {{{"CastSpeed", 2.5}, {"TCast", "abc"}}, "TCast"},
      {{{"CastSpeed", 2.5}, {"TCast", "1550x"}}, "TCast"},
      {{{"CastSpeed", 2.5}, {"Side", 2}}, "Side"},
      {{{"CastSpeed", 2.5}, {"NuHeat", 1.5}}, "NuHeat"},
      {{{"CastSpeed", 2.5}, {"TCast", nullptr}}, "TCast"},
  };
  for (const auto& c : cases) {
    auto write = Post("/api/editor/heat", {{"fields", c.fields}});
    ASSERT_EQ(write->status, 422) << c.fields;
    // Every kind of refusal here, from text to null, shares code 840.
    EXPECT_EQ(ErrorCode(write), 840);
    EXPECT_TRUE(Json(write)["errors"].contains(c.refused)) << c.fields;
    EXPECT_DOUBLE_EQ(InitData->VoHeat->CastSpeed, speed) << "nothing half-written";
    EXPECT_DOUBLE_EQ(InitData->VoHeat->TCast, t_cast);
  }
  // A number typed as text is a number.
  EXPECT_EQ(Post("/api/editor/heat", {{"fields", {{"TCast", "1550"}}}})->status, 200);
  EXPECT_DOUBLE_EQ(InitData->VoHeat->TCast, 1550);

  // An unknown editor and an unknown action on a known editor both answer 404.
  EXPECT_EQ(Post("/api/editor/nothing/open")->status, 404);
  EXPECT_EQ(Post("/api/editor/heat/nothing")->status, 404);
  EXPECT_EQ(Client().Post("/api/editor/heat", "{}", "application/json")->status, 403)
      << "writes need the token";
}

// Return reloads from the model: the CastLength 1 sent is ignored, and the 4321 set directly comes
// back. The model still holds 4321.
TEST_F(UiEditorsTest, HeatReturnDataReloadsOrderAndCastLength) {
  InitData->VoHeat->CastLength = 4321;
  auto answer = Post("/api/editor/heat/return", {{"fields", {{"CastLength", 1}}}});
  ASSERT_EQ(answer->status, 200);
  EXPECT_DOUBLE_EQ(Json(answer)["fields"]["CastLength"].get<double>(), 4321);
  EXPECT_TRUE(messages_.Has(502, "M"));
  EXPECT_DOUBLE_EQ(InitData->VoHeat->CastLength, 4321) << "the button writes nothing";
}

TEST_F(UiEditorsTest, MeshEditorRecomputesTheOtherModeAndWritesTheCasterType) {
  // By element lengths: width 1500 mm and dw 50 mm give 16 nodes across the half width.
  auto preview = Post("/api/editor/slab/recompute",
                      {{"fields", {{"Mode", 1}, {"Width", 1500}, {"dw", 50}, {"CasterType", 1}}}});
  ASSERT_EQ(preview->status, 200);
  // Half of 1500 is 750 mm, and 750 / 50 gives 15 elements, which means 16 nodes.
  EXPECT_EQ(Json(preview)["fields"]["nw"], 16);
  // The fixture's coarse mesh was built with nw 6, so 6 here shows that the preview left the model
  // alone.
  EXPECT_EQ(InitData->VoSlab->nw, 6) << "recomputing writes nothing";

  // Close writes the mesh and CasterType 1, which maps to ctBillet, clears nodeYes, and reports
  // messages 504 and 148.
  auto close = Post("/api/editor/slab/close",
                    {{"fields", {{"Mode", 1}, {"Width", 1500}, {"dw", 50}, {"CasterType", 1}}}});
  ASSERT_EQ(close->status, 200);
  EXPECT_EQ(InitData->VoCaster->CasterType, TCasterType::ctBillet);
  EXPECT_EQ(InitData->VoSlab->nw, 16);
  EXPECT_FALSE(InitData->VoSlab->nodeYes);
  EXPECT_TRUE(messages_.Has(504, "M"));
  EXPECT_TRUE(messages_.Has(148, "M"));

  // By node counts: the element lengths follow.
  auto nodes = Post("/api/editor/slab", {{"fields", {{"Mode", 0}, {"nw", 11}, {"nh", 5}}}});
  ASSERT_EQ(nodes->status, 200);
  // The Width 1500 stays from the close above. With nw 11 there are 10 elements over the 750 mm
  // half width, so dw = 75.
  EXPECT_DOUBLE_EQ(InitData->VoSlab->dw, 1500.0 / 2 / 10);
  EXPECT_DOUBLE_EQ(Json(nodes)["fields"]["dw"].get<double>(), 75);
  // CasterType 3 has no caption in the choice, so writing it is refused while the caster is a
  // billet; the next step shows the bloom case.
  EXPECT_EQ(Post("/api/editor/slab", {{"fields", {{"CasterType", 3}}}})->status, 422);
  // A bloom caster (no caption in the choice) keeps its type and does not block the mesh.
  InitData->VoCaster->CasterType = TCasterType::ctBloom;
  EXPECT_EQ(Post("/api/editor/slab", {{"fields", {{"CasterType", 3}, {"nw", 11}}}})->status, 200);

  // During a run the mesh stays as the solver was sized.
  ASSERT_EQ(Post("/api/simulation/start")->status, 200);
  // While the simulation runs, closing the mesh editor is refused with 409 and code 841 and nw
  // stays 11, yet message 504 is reported a second time.
  auto running = Post("/api/editor/slab/close", {{"fields", {{"nw", 8}}}});
  EXPECT_EQ(running->status, 409);
  EXPECT_EQ(ErrorCode(running), 841);
  EXPECT_EQ(InitData->VoSlab->nw, 11);
  EXPECT_EQ(messages_.Count(504), 2) << "the closing is reported all the same";
  // Stops the run started above before the fixture tears the model down.
  Post("/api/simulation/stop");
}

TEST_F(UiEditorsTest, SettingsEditorWritesItsFieldsAndSavesTheSettingsWorkbook) {
  // Plain string concatenation relies on DirInput ending with a separator. A file with the .xlsx
  // extension is listed even though its content "x" is not a workbook.
  std::ofstream(Setting->DirInput + "plant.xlsx") << "x";
  auto open = Post("/api/editor/setting/open");
  ASSERT_EQ(open->status, 200);
  EXPECT_TRUE(messages_.Has(702, "M"));
  EXPECT_EQ(Json(open)["workbooks"], json({"plant.xlsx"}));

  const std::string input = Setting->DirInput;
  // Each case pairs a valid TimeStep with one bad field: a missing output folder, a name climbing
  // out of the input folder, a missing workbook, a text port and a language index of 2.
  const struct {
    const char* field;
    json value;
  } refused[] = {
      {"DirOutput", (dir_ / "no-such-folder").string()},
      {"XLSSteel", "../plant.xlsx"},
      {"XLSSteel", "missing.xlsx"},
      {"ServerPort", "eighty"},
      {"iLang", 2},
  };
  for (const auto& r : refused) {
    auto write = Post("/api/editor/setting", {{"fields", {{"TimeStep", 1}, {r.field, r.value}}}});
    EXPECT_EQ(write->status, 422) << r.field << " " << r.value;
    EXPECT_TRUE(Json(write)["errors"].contains(r.field)) << r.field;
    EXPECT_DOUBLE_EQ(InitData->TimeStep, 0.5) << "nothing half-written";
  }

  // Save writes the fields and the settings workbook. TimeStep 3 is limited to 2.0 in both Setting
  // and InitData, and XLSSteel, given as a bare name, is stored joined to the input folder.
  auto save = Post("/api/editor/setting/save", {{"fields",
                                                 {{"TimeStep", 3},
                                                  {"TimeOutput", 30},
                                                  {"XLSSteel", "plant.xlsx"},
                                                  {"ServerIP", "10.0.0.7"},
                                                  {"iLang", 1}}}});
  ASSERT_EQ(save->status, 200) << save->body;
  EXPECT_DOUBLE_EQ(Setting->TimeStep, 2.0) << "limited as the panel's field";
  EXPECT_DOUBLE_EQ(InitData->TimeStep, 2.0) << "the solver's time step, as on the panel";
  EXPECT_EQ(Setting->XLSSteel, input + "plant.xlsx");
  EXPECT_EQ(Setting->ServerIP, "10.0.0.7");
  // With iLang 1 the texts change language, so "Yes" comes back as "Ano".
  EXPECT_EQ(Json(Post("/api/texts", {{"texts", {"Yes"}}}))["texts"]["Yes"], "Ano")
      << "the language choice is the one shown";

  // The settings workbook holds the saved values; reading it back gives them.
  ToSetting reread;
  reread.WorkingDirectory = dir_.path().string();
  reread.GetFileAndDirectory();
  EXPECT_DOUBLE_EQ(reread.TimeOutput, 30);
  EXPECT_DOUBLE_EQ(reread.TimeStep, 2.0);
  EXPECT_EQ(reread.iLang, 1);

  // Close writes TimeInput and iLang 0 as well, so "Yes" comes back unchanged and message 701 is
  // reported.
  Post("/api/editor/setting/close", {{"fields", {{"TimeInput", 7}, {"iLang", 0}}}});
  EXPECT_DOUBLE_EQ(Setting->TimeInput, 7);
  EXPECT_EQ(Json(Post("/api/texts", {{"texts", {"Yes"}}}))["texts"]["Yes"], "Yes")
      << "leaving the editor shows the language chosen in it";
  EXPECT_TRUE(messages_.Has(701, "M"));
}

// SetUp calls MaxBody() through the fixture after construction, so this override replaces the
// 4096-byte default when the server options are built.
class UiWorkbookEditorTest : public test::UiFixture {
 protected:
  // Bodies as large as the program's own limit.
  std::size_t MaxBody() const override { return 64 * 1024; }
};

TEST_F(UiWorkbookEditorTest, ReadsEditsAndWritesAWorkbookWholeInsideTheFolders) {
  Workbook book;
  Sheet& first = book.AddSheet("DATA");
  first.SetText(0, 0, "KEY");
  // The format is set before SetFloat, so the cell at column 27, row 2 gets F1, which the edited
  // copy below must keep.
  first.SetCurrentFormat(CellFormat::F1);
  first.SetFloat(27, 2, 4.5);
  book.AddSheet("MORE").SetText(1, 1, "b2");
  book.Save(Setting->DirInput + "book.xlsx");

  auto list = Post("/api/editor/excel/list");
  EXPECT_EQ(Json(list)["folders"][0]["files"], json({"book.xlsx"}));

  const json file = {{"folder", "Input"}, {"name", "book.xlsx"}};
  auto read = Post("/api/editor/excel/read", {{"file", file}});
  ASSERT_EQ(read->status, 200);
  const json sheets = Json(read)["sheets"];
  ASSERT_EQ(sheets.size(), 2u);
  // Column letters count from 0: 0 is A, 25 is Z and 26 is AA, so 27 is AB. Cells are indexed row
  // first, so [2][27] is the SetFloat(27, 2, …) cell, returned as text.
  EXPECT_EQ(sheets[0]["columns"][27], "AB");
  EXPECT_EQ(sheets[0]["columns"][0], "A");
  EXPECT_EQ(sheets[0]["cells"][2][27], "4.5");

  auto missing =
      Post("/api/editor/excel/read", {{"file", {{"folder", "Input"}, {"name", "x.xlsx"}}}});
  EXPECT_FALSE(Json(missing)["exists"].get<bool>()) << "the page then offers the files";

  // Written under the name in the field, into the output folder; the source stays.
  const json target = {{"folder", "Output"}, {"name", "edited.xlsx"}};
  // Edits use row and col names, while Find and AsText take the column first. An empty text
  // removes the cell at 0,0, and a text on sheet 1 creates a new cell there.
  auto write = Post("/api/editor/excel/write",
                    {{"source", file},
                     {"file", target},
                     {"edits",
                      {{{"sheet", 0}, {"row", 2}, {"col", 27}, {"text", "7.25"}},
                       {{"sheet", 0}, {"row", 0}, {"col", 0}, {"text", ""}},
                       {{"sheet", 1}, {"row", 4}, {"col", 2}, {"text", "text"}}}}});
  ASSERT_EQ(write->status, 200) << write->body;
  const Workbook edited = Workbook::Open(Setting->DirOutput + "edited.xlsx");
  EXPECT_EQ(edited.At(0).AsFloat(27, 2), 7.25);
  EXPECT_EQ(edited.At(0).Find(27, 2)->format, CellFormat::F1) << "an edited cell keeps its format";
  EXPECT_EQ(edited.At(0).Find(0, 0), nullptr);
  EXPECT_EQ(edited.At(1).AsText(2, 4), "text");
  EXPECT_EQ(edited.At(1).AsText(1, 1), "b2");
  // The source workbook is read, not overwritten, so its KEY cell is still there.
  EXPECT_EQ(Workbook::Open(Setting->DirInput + "book.xlsx").At(0).AsText(0, 0), "KEY");
  EXPECT_TRUE(messages_.Has(844, "M"));

  // No name from the page leaves the configured folders.
  const json outside[] = {
      {{"folder", "Input"}, {"name", "../book.xlsx"}},
      {{"folder", "Input"}, {"name", (dir_ / "book.xlsx").string()}},
      {{"folder", "Nowhere"}, {"name", "book.xlsx"}},
      {{"folder", "Output"}, {"name", "notes.txt"}},
  };
  for (const json& f : outside) {
    auto r =
        Post("/api/editor/excel/write", {{"source", file}, {"file", f}, {"edits", json::array()}});
    EXPECT_EQ(r->status, 400) << f;
    EXPECT_EQ(ErrorCode(r), 808) << f;
    EXPECT_EQ(ErrorCode(Post("/api/editor/excel/read", {{"file", f}})), 808) << f;
  }
  // No refused write left a file in the scratch folder above the input folder.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "book.xlsx"));
  // Sheet 5 does not exist in the two-sheet source, so the edit is refused with 400.
  auto bad_cell = Post("/api/editor/excel/write",
                       {{"source", file},
                        {"file", target},
                        {"edits", {{{"sheet", 5}, {"row", 0}, {"col", 0}, {"text", "x"}}}}});
  EXPECT_EQ(bad_cell->status, 400);
}

TEST_F(UiEditorsTest, ArchiveReadsAResultWorkbookThroughTheRunControl) {
  ASSERT_EQ(Post("/api/simulation/start")->status, 200);
  // Polls up to 600 × 50 ms = 30 s for the first finished calculation, so that save-result has a
  // result to write.
  for (int i = 0; i < 600 && InitData->VoTemperature->Snapshot()->NumberCalculation < 1; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  auto saved = Post("/api/simulation/save-result");
  ASSERT_EQ(saved->status, 200);
  const std::string name = Json(saved)["file"];

  // Lists folder 1, the folder in which the saved name must appear; the read below uses the same
  // folder.
  auto listed = Post("/api/editor/load-heats/select", {{"fields", {{"Folder", 1}}}});
  EXPECT_NE(Json(listed)["files"].dump().find(name), std::string::npos);

  const json read = {{"fields", {{"Folder", 1}}}, {"files", {name}}};
  // Reading while the simulation still runs is refused with 409 and code 55.
  auto refused = Post("/api/editor/load-heats/read", read);
  EXPECT_EQ(refused->status, 409);
  EXPECT_EQ(ErrorCode(refused), 55) << "no archive while a simulation runs";

  Post("/api/simulation/stop");
  // Kept only for comparison: a successful read replaces InitData->VoTemperature with another
  // object and sets ArchivReadYes.
  const TTemperatureFile* live = InitData->VoTemperature.get();
  auto answer = Post("/api/editor/load-heats/read", read);
  ASSERT_EQ(answer->status, 200) << answer->body;
  EXPECT_NE(InitData->VoTemperature.get(), live) << "the archived field is the model's";
  EXPECT_TRUE(DMglobal->ArchivReadYes());
  // The editor's GET then reports the file it read as the one shown.
  EXPECT_EQ(Json(Client().Get("/api/editor/load-heats"))["shown"], name);

  // A name with "../" in front is refused with code 808, like the file names in the other editors.
  auto outside =
      Post("/api/editor/load-heats/read", {{"fields", {{"Folder", 1}}}, {"files", {"../" + name}}});
  EXPECT_EQ(ErrorCode(outside), 808);
}

}  // namespace
}  // namespace tavora
