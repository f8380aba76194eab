// The user interface's server on loopback with real sockets: the run control through the API with
// its refusals, and the security refusals.
#include "ui/ui_server.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "app/dm_global.h"
#include "app/init_data.h"
#include "app/setting.h"
#include "caster/caster.h"
#include "caster/heat.h"
#include "results/temperature_file.h"
#include "solver/konti_model.h"
#include "solver/slab.h"
#include "ui/ui_fixture.h"
#include "views/cone.h"
#include "views/picture_canvas.h"
#include "views/simulation.h"

namespace tavora {
namespace {

using nlohmann::json;

// Inherits everything from test::UiFixture: Post, Client, Json, ErrorCode, server_, host_, dir_
// and messages_ used below all come from there.
class UiServerTest : public test::UiFixture {};

// The steps build on one another's state: idle refusals, then start, then the refusals while
// running, then stop and close. Reordering them changes the expected answers, because 514 is given
// for saving only while idle and for erasing only while running.
TEST_F(UiServerTest, RunControlThroughTheApiWithItsRefusals) {
  auto status = Client().Get("/api/status");
  ASSERT_TRUE(status);
  EXPECT_FALSE(Json(status)["running"].get<bool>());
  EXPECT_TRUE(messages_.Has(2, "M")) << "the start report";

  auto open = Post("/api/simulation/open");
  ASSERT_EQ(open->status, 200);
  EXPECT_TRUE(messages_.Has(421, "M"));
  // The page is shown ShownCastingMode of the heat settings, not the raw CastingMode field.
  EXPECT_EQ(Json(open)["controls"]["castingMode"], ShownCastingMode(*InitData->VoHeat));

  // Idle: saving is refused (514); the time step is limited as the field limits it.
  auto save = Post("/api/simulation/save-result");
  EXPECT_EQ(save->status, 409);
  EXPECT_EQ(ErrorCode(save), 514);
  // A time step of 3 is asked and 2.0 comes back and is stored, so 2 is the upper bound. The
  // casting mode of 4 is taken as asked and also sets OperationMode to 7.
  auto change = Post("/api/simulation/change", {{"timeStep", 3}, {"castingMode", 4}});
  EXPECT_DOUBLE_EQ(Json(change)["controls"]["timeStep"].get<double>(), 2.0);
  EXPECT_EQ(InitData->VoHeat->CastingMode, 4);
  EXPECT_EQ(InitData->VoHeat->OperationMode, 7) << "the run is told to tail out";
  EXPECT_DOUBLE_EQ(Setting->TimeStep, 2.0);

  // Start takes its own time step. 0.005 is raised to 0.01, the lower bound of the same field.
  auto start = Post("/api/simulation/start", {{"timeStep", 0.005}});
  ASSERT_EQ(start->status, 200);
  EXPECT_TRUE(Json(start)["running"].get<bool>());
  EXPECT_DOUBLE_EQ(Setting->TimeStep, 0.01);
  EXPECT_TRUE(Json(Client().Get("/api/status"))["running"].get<bool>());
  auto again = Post("/api/simulation/start");
  EXPECT_EQ(again->status, 409) << "a second start would replace the running solver";
  // Erasing while running is refused with 409, under the same code 514 that idle saving got.
  auto erase = Post("/api/simulation/erase");
  EXPECT_EQ(erase->status, 409);
  EXPECT_EQ(ErrorCode(erase), 514);
  // The chart is answered while the run goes on, and carries an "x" series.
  auto chart = Client().Get("/api/simulation/chart");
  ASSERT_EQ(chart->status, 200);
  EXPECT_TRUE(Json(chart).contains("x"));

  // After stop, both the answer and DMglobal->StartYes() report no run.
  auto stop = Post("/api/simulation/stop");
  EXPECT_FALSE(Json(stop)["running"].get<bool>());
  EXPECT_FALSE(DMglobal->StartYes());
  // Close also carries a casting mode, and it is applied. Message 422 pairs with the 421 reported
  // at open.
  auto close = Post("/api/simulation/close", {{"castingMode", 3}});
  EXPECT_EQ(InitData->VoHeat->CastingMode, 3);
  EXPECT_TRUE(messages_.Has(422, "M"));
}

TEST_F(UiServerTest, ForecastThroughTheApiWithItsRefusals) {
  // A speed of 11 is refused as a bad request (400) before any check on whether a simulation runs.
  EXPECT_EQ(Post("/api/forecast/start", {{"speed", 11}})->status, 400);
  EXPECT_EQ(ErrorCode(Post("/api/forecast/start", {{"cooling", "colder"}})), 860);
  // A valid request gets 409 with 861 only because nothing runs yet.
  auto idle = Post("/api/forecast/start", {{"speed", 0.8}});
  EXPECT_EQ(idle->status, 409);
  EXPECT_EQ(ErrorCode(idle), 861);  // no simulation runs

  // Polls every 20 ms until the solver has finished one pass, so the forecast has a live state to
  // start from.
  ASSERT_EQ(Post("/api/simulation/start")->status, 200);
  while (InitData->VKontiModel->PassesDone() < 1)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  auto started = Post("/api/forecast/start",
                      {{"speed", 0.8}, {"horizon", 120}, {"zones", {{{"loop", 1}, {"flow", 50}}}}});
  ASSERT_EQ(started->status, 200) << started->body;
  // A do-while loop, so the state is read at least once after the start. It polls every 50 ms
  // until "running" turns false.
  json state;
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    state = Json(Client().Get("/api/forecast"));
  } while (state["running"].get<bool>());
  // The id matches the one given at start, so the finished state belongs to this forecast.
  EXPECT_EQ(state["id"], Json(started)["id"]);
  EXPECT_EQ(state["phase"], "done");
  EXPECT_TRUE(state["result"]["ok"].get<bool>());
  // The series ends at the asked horizon (120) and at the asked speed (0.8).
  EXPECT_DOUBLE_EQ(state["result"]["series"]["time"].back().get<double>(), 120);
  EXPECT_DOUBLE_EQ(state["result"]["series"]["speed"].back().get<double>(), 0.8);
  // The live run keeps going beside the forecast and has a machine end above zero.
  EXPECT_TRUE(state["live"]["running"].get<bool>());
  EXPECT_GT(state["live"]["machineEnd"].get<double>(), 0);
  EXPECT_EQ(Post("/api/forecast/cancel")->status, 200);  // nothing runs: harmless
  // Leaves the solver stopped for whatever runs next.
  Post("/api/simulation/stop");
}

// Each refusal has its own code: 804 for the host, 805 for the token, 806 for the origin, 807 for
// size, 808 for a path, and 809 for the body's JSON.
TEST_F(UiServerTest, SecurityRefusals) {
  // One client is reused for all the requests below, so the refusals depend on headers only.
  auto client = Client();
  // DNS rebinding: a page of another name that resolves to this computer.
  auto foreign_host =
      client.Get("/api/status", {{"Host", "attacker.example:" + std::to_string(server_->Port())}});
  EXPECT_EQ(foreign_host->status, 403);
  EXPECT_EQ(ErrorCode(foreign_host), 804);
  // The same port under localhost is answered, so the refusal at 400 rests on the host name alone.
  EXPECT_EQ(
      client.Get("/api/status", {{"Host", "localhost:" + std::to_string(server_->Port())}})->status,
      200);

  // Posted with no token header at all.
  auto no_token = client.Post("/api/simulation/start", "{}", "application/json");
  EXPECT_EQ(no_token->status, 403);
  EXPECT_EQ(ErrorCode(no_token), 805);
  // A token of the right length but the wrong value gets the same code as a missing one.
  auto wrong_token =
      client.Post("/api/simulation/start", {{"X-Tavora-Token", std::string(64, '0')}}, "{}",
                  "application/json");
  EXPECT_EQ(ErrorCode(wrong_token), 805);
  // A correct token does not suffice: an Origin naming another site is still refused, under its
  // own code 806.
  auto foreign_origin =
      client.Post("/api/simulation/start",
                  {{"X-Tavora-Token", server_->Token()}, {"Origin", "http://evil.example"}}, "{}",
                  "application/json");
  EXPECT_EQ(foreign_origin->status, 403);
  EXPECT_EQ(ErrorCode(foreign_origin), 806);
  EXPECT_FALSE(DMglobal->StartYes()) << "no refused request started a simulation";

  // A single field of 10 000 characters is refused as too large.
  auto oversize = Post("/api/simulation/change", {{"transientFile", std::string(10000, 'a')}});
  EXPECT_EQ(oversize->status, 413);
  EXPECT_EQ(ErrorCode(oversize), 807);

  // A name climbing out of its folder is refused, and the setting stays empty, so nothing was
  // stored.
  auto outside = Post("/api/simulation/change", {{"transientFile", "../tavora.XLSX"}});
  EXPECT_EQ(outside->status, 400);
  EXPECT_EQ(ErrorCode(outside), 808);
  EXPECT_TRUE(Setting->CalculationTransientFile.empty());
  // A JSON body cut short ("[1,") gives 809.
  auto not_json = Client().Post("/api/simulation/change", {{"X-Tavora-Token", server_->Token()}},
                                "[1,", "application/json");
  EXPECT_EQ(ErrorCode(not_json), 809);

  // Static files never leave the front end's or the help folder.
  std::ofstream(dir_ / "secret.txt") << "secret";
  // Plain and percent-encoded ".." steps, both at the root and under /help. Only the absence of
  // the file's text is checked, so any refusal status passes.
  for (const char* path : {"/../secret.txt", "/%2e%2e/secret.txt", "/help/../../secret.txt",
                           "/help/%2e%2e/%2e%2e/secret.txt"}) {
    auto r = client.Get(path);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->body.find("secret"), std::string::npos) << path;
  }
  // The front end's root is still served after the refusals.
  EXPECT_EQ(client.Get("/")->status, 200);
}

TEST_F(UiServerTest, CaptionsPassThroughTheDictionaryAndTheLanguageChoiceShowsItsColumn) {
  // A new settings workbook translates "Yes" as "Ano"; "Start" is not listed yet.
  auto english = Post("/api/texts", {{"texts", {"Yes", "Start"}}});
  // With the first language the caption comes back unchanged.
  EXPECT_EQ(Json(english)["texts"]["Yes"], "Yes");
  EXPECT_EQ(Setting->Dictionary().count("Start"), 1u) << "asked texts are listed for translation";

  // Language 1 selects the dictionary's second column. Language 7 at 455 is refused, and iLang
  // keeps 1.
  EXPECT_EQ(Post("/api/language", {{"language", 1}})->status, 200);
  EXPECT_EQ(Setting->iLang, 1);
  auto czech = Post("/api/texts", {{"texts", {"Yes", "Start"}}});
  EXPECT_EQ(Json(czech)["texts"]["Yes"], "Ano");
  // A text with no translation yet is shown as it stands.
  EXPECT_EQ(Json(czech)["texts"]["Start"], "Start");
  EXPECT_EQ(Post("/api/language", {{"language", 7}})->status, 400);
  EXPECT_EQ(Setting->iLang, 1);
}

// The files of a folder, by name.
std::set<std::string> FilesIn(const std::filesystem::path& folder) {
  // The error_code overload: a folder that is missing or unreadable gives an empty set instead of
  // throwing. Subfolders are listed as well.
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    names.insert(e.path().filename().string());
  return names;
}

// The export name is built from the heat number, the strand, the tag and the calculation number.
// 4711, 1, "-K-" and 3 give "4711-1-K-3.jpg".
TEST_F(UiServerTest, ExportJpgWritesTheServersNameAndRefusesGarbage) {
  {
    // The heat number and strand are changed under the model lock; both go into the export name.
    std::lock_guard model(InitData->ModelLock);
    InitData->VoHeat->NuHeat = 4711;
    InitData->VoCaster->Strand = 1;
  }
  // Set, then published, so the calculation number 3 is part of the state the export reads.
  InitData->VoTemperature->NumberCalculation = 3;
  InitData->VoTemperature->Publish();
  const std::filesystem::path folder = Setting->DirOutput;
  // The files already present are noted, so only new ones are counted later.
  const auto before = FilesIn(folder);
  // An 8×8 picture of three bytes per pixel, all 90, encoded as a small valid JPEG.
  TImage image{8, 8, std::vector<std::uint8_t>(8 * 8 * 3, 90)};
  const std::string jpeg = EncodeJpeg(image);
  // Always sends the token and a matching Origin, so the refusals below come from the tag or the
  // body alone.
  const auto send = [&](const std::string& tag, const std::string& body) {
    return Client().Post(("/api/export/jpg?tag=" + tag).c_str(),
                         {{"X-Tavora-Token", server_->Token()}, {"Origin", "http://" + host_}},
                         body, "image/jpeg");
  };

  auto written = send("-K-", jpeg);
  ASSERT_EQ(written->status, 200) << written->body;
  EXPECT_EQ(Json(written)["file"], "4711-1-K-3.jpg");
  // Exactly one new file, with no temporary part file left behind.
  auto after = FilesIn(folder);
  for (const auto& name : before) after.erase(name);
  EXPECT_EQ(after, std::set<std::string>{"4711-1-K-3.jpg"}) << "exactly one file, no part file";
  // The stored bytes equal the body sent, so the picture is written as received.
  std::ifstream in(folder / "4711-1-K-3.jpg", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), jpeg);
  EXPECT_TRUE(messages_.Has(830, "M"));

  // 832 covers bodies that are not a whole JPEG (wrong start, cut end, only the markers). 831
  // covers a tag of an unknown letter or an encoded path. The last case is a body 70 KiB longer
  // than the picture.
  const struct {
    std::string tag, body;
    int status, code;
  } refused[] = {
      {"-K-", "GIF89a not a picture", 400, 832},
      {"-K-", jpeg.substr(0, jpeg.size() - 2), 400, 832},  // cut short
      {"-K-", "\xFF\xD8\xFF\xE0 no header of a picture \xFF\xD9", 400, 832},
      {"-Q-", jpeg, 400, 831},
      {"..%2F..%2Fx", jpeg, 400, 831},
      {"-K-", jpeg + std::string(70 * 1024, 'x') + "\xFF\xD9", 413, 807},
  };
  for (const auto& r : refused) {
    auto answer = send(r.tag, r.body);
    ASSERT_TRUE(answer) << r.tag;
    EXPECT_EQ(answer->status, r.status) << r.tag;
    EXPECT_EQ(ErrorCode(answer), r.code) << r.tag;
  }
  // Still only the one file after all six refusals.
  after = FilesIn(folder);
  for (const auto& name : before) after.erase(name);
  EXPECT_EQ(after.size(), 1u) << "refused exports write nothing";
  EXPECT_EQ(Client().Post("/api/export/jpg?tag=-K-", jpeg, "image/jpeg")->status, 403)
      << "no token";

  // The cone as the server drew it last.
  ASSERT_EQ(Client().Get("/api/picture/cone-top.png")->status, 200);
  // The picture export takes an empty body and names the cone with the letter U: "4711-1-U-3.jpg".
  auto cone = Client().Post("/api/export/picture?view=cone",
                            {{"X-Tavora-Token", server_->Token()}, {"Origin", "http://" + host_}},
                            "", "application/json");
  ASSERT_EQ(cone->status, 200) << cone->body;
  EXPECT_EQ(Json(cone)["file"], "4711-1-U-3.jpg");
  EXPECT_TRUE(std::filesystem::exists(folder / "4711-1-U-3.jpg"));
}

TEST_F(UiServerTest, PicturesComeAsPngOfThePublishedStateAndTheViewsReportOpeningAndClosing) {
  auto top = Client().Get("/api/picture/cone-top.png");
  ASSERT_EQ(top->status, 200);
  EXPECT_EQ(top->get_header_value("Content-Type"), "image/png");
  TConePlant plant;
  {
    std::lock_guard model(InitData->ModelLock);
    plant = ConePlant(*InitData);
  }
  // The served bytes equal a fresh drawing of the published snapshot with the plant copied under
  // the lock, so the picture comes from the published state.
  EXPECT_EQ(top->body, EncodePng(DrawCone(*InitData->VoTemperature->Snapshot(), plant).Top));
  for (const char* path : {"/api/picture/cone-bottom.png", "/api/picture/cross-sections.png"}) {
    auto r = Client().Get(path);
    ASSERT_EQ(r->status, 200) << path;
    // Bytes 1 to 3 of the PNG signature spell "PNG".
    EXPECT_EQ(r->body.substr(1, 3), "PNG") << path;
  }
  // The same picture is given as a JPEG when asked by that extension.
  auto jpeg = Client().Get("/api/picture/cross-sections.jpg");
  ASSERT_EQ(jpeg->status, 200);
  EXPECT_EQ(jpeg->get_header_value("Content-Type"), "image/jpeg");

  EXPECT_EQ(Post("/api/picture/cone/open")->status, 200);
  EXPECT_TRUE(messages_.Has(233, "M"));
  EXPECT_EQ(Post("/api/picture/cross-sections/open")->status, 200);
  EXPECT_EQ(Post("/api/picture/cross-sections/close")->status, 200);
  // One open and one close of the cross-sections report 238 twice.
  EXPECT_EQ(messages_.Count(238), 2);
}

}  // namespace
}  // namespace tavora
