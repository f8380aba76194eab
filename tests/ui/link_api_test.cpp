// The plant link's routes: the model's results as the gateway publishes them, and the gateway's
// reports entering the message list only in the link's own form.
#include <chrono>
#include <thread>

#include "app/init_data.h"
#include "solver/konti_model.h"
#include "ui/link_api.h"
#include "ui/ui_fixture.h"

namespace tavora {
namespace {

using nlohmann::json;

class LinkApiTest : public test::UiFixture {};

TEST_F(LinkApiTest, ReportsEnterTheMessageListOnlyInTheLinksForm) {
  // A well-formed report is counted once in the message list. The final count of 1 shows that
  // neither the refused nor the foreign posts added one.
  auto said = Post("/api/link/report", {{"kind", "W"}, {"code", 563}, {"text", "Plant link: speed held"}});
  ASSERT_EQ(said->status, 200) << said->body;
  EXPECT_EQ(messages_.Count(563), 1);

  // Each case breaks exactly one rule of the report's form. All must be refused with 400 and the
  // same error code 809.
  const struct {
    const char* what;
    json body;
  } refused[] = {
      {"a code outside the link's range", {{"kind", "W"}, {"code", 805}, {"text", "x"}}},
      {"an unknown kind", {{"kind", "X"}, {"code", 563}, {"text", "x"}}},
      {"two lines (one report, one line of the log)", {{"kind", "M"}, {"code", 560}, {"text", "a\nb"}}},
      {"an empty text", {{"kind", "M"}, {"code", 560}, {"text", ""}}},
      {"a text too long", {{"kind", "M"}, {"code", 560}, {"text", std::string(1001, 'x')}}},
      {"a code that is no number", {{"kind", "M"}, {"code", "560"}, {"text", "x"}}},
      {"no text", {{"kind", "M"}, {"code", 560}}},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.what);
    auto answer = Post("/api/link/report", r.body);
    EXPECT_EQ(answer->status, 400);
    EXPECT_EQ(ErrorCode(answer), 809);
  }
  // Sent without the token and Origin headers that Post adds: refused with 403 before the body is
  // checked.
  auto foreign = Client().Post("/api/link/report", R"({"kind":"W","code":563,"text":"x"})",
                               "application/json");
  EXPECT_EQ(foreign->status, 403) << "no token: no report";
  EXPECT_EQ(messages_.Count(563), 1);
}

TEST_F(LinkApiTest, OutputsAreNullUntilARunHasAnAnalysedOutput) {
  json idle = Json(Client().Get("/api/link/outputs"));
  EXPECT_FALSE(idle["running"].get<bool>());
  EXPECT_TRUE(idle["poolLength"].is_null());
  EXPECT_TRUE(idle["shellSR"].is_null());
  // The speed comes from the heat, so it has a value even while the pool and shell fields are
  // null.
  EXPECT_GT(idle["speed"].get<double>(), 0) << "the heat's speed is known without a run";

  ASSERT_EQ(Post("/api/simulation/start")->status, 200);
  json live;
  // Polls every 50 ms for up to 60 s until the run reports itself running with an analysed output.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    live = Json(Client().Get("/api/link/outputs"));
  } while (!live["running"].get<bool>() && std::chrono::steady_clock::now() < until);
  ASSERT_TRUE(live["running"].get<bool>()) << live.dump();
  EXPECT_GE(live["output"].get<int>(), 1);
  EXPECT_TRUE(live["poolLength"].is_number());
  EXPECT_TRUE(live["metallurgicalLength"].is_number());
  // The metallurgical length is expected never to fall short of the pool length.
  EXPECT_GE(live["metallurgicalLength"].get<double>(), live["poolLength"].get<double>());
  EXPECT_TRUE(live["simulated"].is_number());
  // The built-in plant: one pyrometer; one zone end per cooling zone.
  EXPECT_EQ(live["pyrometers"].size(), 1u);
  EXPECT_GT(live["zoneEndTemperatures"].size(), 0u);
  EXPECT_GT(live["unbendingPoint"].get<double>(), 0);
}

}  // namespace
}  // namespace tavora
