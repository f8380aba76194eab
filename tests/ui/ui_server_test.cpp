// The user interface's server on loopback with real sockets: the run control through the API with
// its refusals, and the security refusals.
#include "ui/ui_server.h"

#include <fstream>

#include "app/dm_global.h"
#include "app/init_data.h"
#include "app/setting.h"
#include "caster/heat.h"
#include "solver/slab.h"
#include "ui/ui_fixture.h"

namespace tavora {
namespace {

using nlohmann::json;

class UiServerTest : public test::UiFixture {};

TEST_F(UiServerTest, RunControlThroughTheApiWithItsRefusals) {
  auto status = Client().Get("/api/status");
  ASSERT_TRUE(status);
  EXPECT_FALSE(Json(status)["running"].get<bool>());
  EXPECT_TRUE(messages_.Has(2, "M")) << "the start report";

  auto open = Post("/api/simulation/open");
  ASSERT_EQ(open->status, 200);
  EXPECT_TRUE(messages_.Has(421, "M"));
  EXPECT_EQ(Json(open)["controls"]["castingMode"], InitData->VoHeat->CastingMode);

  // Idle: saving is refused (514); the time step is limited as the field limits it.
  auto save = Post("/api/simulation/save-result");
  EXPECT_EQ(save->status, 409);
  EXPECT_EQ(ErrorCode(save), 514);
  auto change = Post("/api/simulation/change", {{"timeStep", 3}, {"castingMode", 4}});
  EXPECT_DOUBLE_EQ(Json(change)["controls"]["timeStep"].get<double>(), 2.0);
  EXPECT_EQ(InitData->VoHeat->CastingMode, 4);
  EXPECT_DOUBLE_EQ(Setting->TimeStep, 2.0);

  auto start = Post("/api/simulation/start", {{"timeStep", 0.005}});
  ASSERT_EQ(start->status, 200);
  EXPECT_TRUE(Json(start)["running"].get<bool>());
  EXPECT_DOUBLE_EQ(Setting->TimeStep, 0.01);
  EXPECT_TRUE(Json(Client().Get("/api/status"))["running"].get<bool>());
  auto again = Post("/api/simulation/start");
  EXPECT_EQ(again->status, 409) << "a second start would replace the running solver";
  auto erase = Post("/api/simulation/erase");
  EXPECT_EQ(erase->status, 409);
  EXPECT_EQ(ErrorCode(erase), 514);
  auto chart = Client().Get("/api/simulation/chart");
  ASSERT_EQ(chart->status, 200);
  EXPECT_TRUE(Json(chart).contains("x"));

  auto stop = Post("/api/simulation/stop");
  EXPECT_FALSE(Json(stop)["running"].get<bool>());
  EXPECT_FALSE(DMglobal->StartYes());
  auto close = Post("/api/simulation/close", {{"castingMode", 3}});
  EXPECT_EQ(InitData->VoHeat->CastingMode, 3);
  EXPECT_TRUE(messages_.Has(422, "M"));
}

TEST_F(UiServerTest, SecurityRefusals) {
  auto client = Client();
  // DNS rebinding: a page of another name that resolves to this computer.
  auto foreign_host =
      client.Get("/api/status", {{"Host", "attacker.example:" + std::to_string(server_->Port())}});
  EXPECT_EQ(foreign_host->status, 403);
  EXPECT_EQ(ErrorCode(foreign_host), 804);
  EXPECT_EQ(
      client.Get("/api/status", {{"Host", "localhost:" + std::to_string(server_->Port())}})->status,
      200);

  auto no_token = client.Post("/api/simulation/start", "{}", "application/json");
  EXPECT_EQ(no_token->status, 403);
  EXPECT_EQ(ErrorCode(no_token), 805);
  auto wrong_token =
      client.Post("/api/simulation/start", {{"X-Tavora-Token", std::string(64, '0')}}, "{}",
                  "application/json");
  EXPECT_EQ(ErrorCode(wrong_token), 805);
  auto foreign_origin =
      client.Post("/api/simulation/start",
                  {{"X-Tavora-Token", server_->Token()}, {"Origin", "http://evil.example"}}, "{}",
                  "application/json");
  EXPECT_EQ(foreign_origin->status, 403);
  EXPECT_EQ(ErrorCode(foreign_origin), 806);
  EXPECT_FALSE(DMglobal->StartYes()) << "no refused request started a simulation";

  auto oversize = Post("/api/simulation/change", {{"transientFile", std::string(10000, 'a')}});
  EXPECT_EQ(oversize->status, 413);
  EXPECT_EQ(ErrorCode(oversize), 807);

  auto outside = Post("/api/simulation/change", {{"transientFile", "../tavora.XLSX"}});
  EXPECT_EQ(outside->status, 400);
  EXPECT_EQ(ErrorCode(outside), 808);
  EXPECT_TRUE(Setting->CalculationTransientFile.empty());
  auto not_json = Client().Post("/api/simulation/change", {{"X-Tavora-Token", server_->Token()}},
                                "[1,", "application/json");
  EXPECT_EQ(ErrorCode(not_json), 809);

  // Static files never leave the front end's or the help folder.
  std::ofstream(dir_ / "secret.txt") << "secret";
  for (const char* path : {"/../secret.txt", "/%2e%2e/secret.txt", "/help/../../secret.txt",
                           "/help/%2e%2e/%2e%2e/secret.txt"}) {
    auto r = client.Get(path);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->body.find("secret"), std::string::npos) << path;
  }
  EXPECT_EQ(client.Get("/")->status, 200);
}

TEST_F(UiServerTest, CaptionsPassThroughTheDictionaryAndTheLanguageChoiceShowsItsColumn) {
  // A new settings workbook translates "Yes" as "Ano"; "Start" is not listed yet.
  auto english = Post("/api/texts", {{"texts", {"Yes", "Start"}}});
  EXPECT_EQ(Json(english)["texts"]["Yes"], "Yes");
  EXPECT_EQ(Setting->Dictionary().count("Start"), 1u) << "asked texts are listed for translation";

  EXPECT_EQ(Post("/api/language", {{"language", 1}})->status, 200);
  EXPECT_EQ(Setting->iLang, 1);
  auto czech = Post("/api/texts", {{"texts", {"Yes", "Start"}}});
  EXPECT_EQ(Json(czech)["texts"]["Yes"], "Ano");
  EXPECT_EQ(Json(czech)["texts"]["Start"], "Start");
  EXPECT_EQ(Post("/api/language", {{"language", 7}})->status, 400);
  EXPECT_EQ(Setting->iLang, 1);
}

}  // namespace
}  // namespace tavora
