// The result views through the API on loopback: the boundary view's opening before any
// simulation, the opening and closing reports, compressed answers, refused parameters.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "app/dm_global.h"
#include "app/init_data.h"
#include "results/temperature_file.h"
#include "results/virtual_values.h"
#include "test_support.h"
#include "ui/ui_server.h"

namespace tavora {
namespace {

using nlohmann::json;

class ResultViewsApiTest : public ::testing::Test {
 protected:
  // Builds the model and server itself rather than through UiFixture. Port 0 lets the server
  // choose a free port, which Client and Post read back from server_.
  void SetUp() override {
    test::StartModel(dir_.path());
    // The 11 and 60 reappear below as the node counts across the side and along the strand.
    test::UseCoarseMesh(6, 11, 60);
    TUiOptions options;
    options.Port = 0;
    options.WebRoot = dir_.path();
    server_ = std::make_unique<TUiServer>(options);
    ASSERT_TRUE(server_->Start());
  }
  void TearDown() override {
    // The server is released before the model's global so no request handler can outlive DMglobal.
    server_.reset();
    DMglobal.reset();
  }
  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", server_->Port());
    // Thirty seconds covers opening view 16, which computes the boundary before it answers.
    client.set_read_timeout(30, 0);
    return client;
  }
  httplib::Result Post(const std::string& path) const {
    const std::string origin = "http://127.0.0.1:" + std::to_string(server_->Port());
    // Each POST carries the session token and an Origin matching the server's own loopback
    // address, with an empty JSON body.
    return Client().Post(path.c_str(), {{"X-Tavora-Token", server_->Token()}, {"Origin", origin}},
                         "{}", "application/json");
  }
  static json Json(const httplib::Result& r) { return json::parse(r->body); }

  test::ScratchDir dir_;
  test::MessageRecorder messages_;
  std::unique_ptr<TUiServer> server_;
};

TEST_F(ResultViewsApiTest,
       BoundaryViewBeforeAnySimulationComputesWritesAndShowsTheSmallRadiusFace) {
  // Removing the six files first makes their existence after the open prove that the open wrote
  // them.
  for (const char* name :
       {"High01.DAT", "HighQ01.DAT", "Low01.DAT", "LowQ01.DAT", "Side01.DAT", "SideQ01.DAT"})
    std::filesystem::remove(LogDirectory + name);
  ASSERT_LT(InitData->VoTemperature->nz, 5) << "no arrays before the view opens";

  auto open = Post("/api/views/16/open");
  ASSERT_EQ(open->status, 200);
  EXPECT_TRUE(Json(open)["computed"].get<bool>());
  EXPECT_TRUE(messages_.Has(110, "M"));
  for (const char* name :
       {"High01.DAT", "HighQ01.DAT", "Low01.DAT", "LowQ01.DAT", "Side01.DAT", "SideQ01.DAT"})
    EXPECT_TRUE(std::filesystem::exists(LogDirectory + name)) << name;
  // nz grows from below 5 to the mesh's 60 only once the open has run the computation.
  EXPECT_EQ(InitData->VoTemperature->nz, 60) << "the store made its arrays";

  const json line = Json(Client().Get("/api/views/boundary"));
  EXPECT_EQ(line["face"], "Small radius");
  EXPECT_FALSE(line["across"].get<bool>());
  ASSERT_EQ(line["series"][0]["y"].size(), 60u);
  EXPECT_GT(line["series"][0]["y"][1].get<double>(), 0) << "the mould cools the first slices";

  // face=2 is the side face, and across=1 yields one value per node across it.
  const json cross = Json(Client().Get("/api/views/boundary?face=2&flow=1&across=1&position=300"));
  EXPECT_EQ(cross["series"][0]["y"].size(), 11u) << "across the side: nh nodes";
  EXPECT_EQ(cross["face"], "Side");

  // Each parameter outside its accepted values is refused on its own with 400.
  for (const char* bad : {"face=3", "flow=x", "position=-1", "across=2"})
    EXPECT_EQ(Client().Get(std::string("/api/views/boundary?") + bad)->status, 400) << bad;
}

TEST_F(ResultViewsApiTest, ReportsOfOpeningAndClosingAndCompressedData) {
  ASSERT_EQ(Post("/api/views/12/open")->status, 200);
  ASSERT_EQ(Post("/api/views/12/close")->status, 200);
  ASSERT_EQ(Post("/api/views/24/open")->status, 200);
  std::vector<std::string> texts;
  // Keeps only the open and close reports, in the order they were logged, so both their wording
  // and their sequence are checked.
  for (const auto& e : messages_.Entries())
    if (e.code == 223 || e.code == 820) texts.push_back(std::to_string(e.code) + " " + e.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"223 The panel of temperature history open",
                                             "223 The panel of temperature history closed.",
                                             "820 The panel of table of value open"}));
  EXPECT_EQ(Post("/api/views/99/open")->status, 404);

  auto history = Client().Get("/api/views/temperature-history", {{"Accept-Encoding", "gzip"}});
  ASSERT_EQ(history->status, 200);
  EXPECT_EQ(history->get_header_value("Content-Encoding"), "gzip");
  // The body still parses as JSON after gzip, so the client hands it back unpacked.
  EXPECT_EQ(Json(history)["tag"], "-K-") << "the client unpacks it whole";
  // A browser that offers brotli too still gets the quick gzip.
  auto offered = Client().Get("/api/views/temperature-field", {{"Accept-Encoding", "gzip, deflate, br"}});
  EXPECT_EQ(offered->get_header_value("Content-Encoding"), "gzip");
  auto plain = Client().Get("/api/views/zone-heat", {{"Accept-Encoding", "identity"}});
  EXPECT_FALSE(plain->has_header("Content-Encoding"));
  EXPECT_EQ(Json(plain)["tag"], "-SS-");

  const json table = Json(Client().Get("/api/views/channels"));
  // The channel table has one row for each virtual value.
  EXPECT_EQ(table["rows"].size(), static_cast<std::size_t>(kVirtualValueCount));
}

}  // namespace
}  // namespace tavora
