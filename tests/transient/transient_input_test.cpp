// The transient input in a running model: the outside-change route in each calculation mode, a
// file played by the simulation panel's "Transient File" (hold at its end, bad cells held, a
// missing file), and the study driven by a file. The built-in plant on a coarse mesh, the real
// solver and the real user-interface server on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/init_data.h"
#include "app/setting.h"
#include "caster/heat.h"
#include "cooling/cooling_zone.h"
#include "cooling/secondary_cooling.h"
#include "solver/konti_model.h"
#include "transient/transient_codes.h"
#include "transient/transient_player.h"
#include "transient/transient_study.h"
#include "ui/ui_fixture.h"

namespace tavora {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::json;

class TransientInput : public test::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    TransientPlayer().Reset();
    InstallTransientInput(*DMglobal);
  }
  void TearDown() override {
    TransientPlayer().Reset();
    UiFixture::TearDown();
  }

  void InputFile(const std::string& name, const std::string& text) const {
    std::ofstream(std::filesystem::path(Setting->DirInput) / name) << text;
  }
  httplib::Result Start(const json& controls) const {
    return Post("/api/simulation/start", controls);
  }
  json Progress() const { return Json(Client().Get("/api/transient")); }
  // Polls the panel's progress until the file's state is `state`.
  json WaitFor(const std::string& state) const {
    json p;
    for (int i = 0; i < 600; ++i) {
      p = Progress();
      if (p["state"] == state) return p;
      std::this_thread::sleep_for(50ms);
    }
    ADD_FAILURE() << "state never " << state << ": " << p.dump();
    return p;
  }
  double HeatSpeed() const {
    std::lock_guard lock(InitData->ModelLock);
    return InitData->VoHeat->CastSpeed;
  }
};

TEST_F(TransientInput, OutsideChangesOnlyInTransientMode) {
  const json values = {{"values", {{"speed", 0.8}}}, {"source", "test"}};
  auto r = Post("/api/transient", values);
  EXPECT_EQ(r->status, 409) << r->body;  // no run
  ASSERT_EQ(Start({{"calculationMode", 0}})->status, 200);
  r = Post("/api/transient", values);
  EXPECT_EQ(r->status, 409);
  EXPECT_EQ(ErrorCode(r), kCodeTransientOutside);
  EXPECT_NE(HeatSpeed(), 0.8);

  ASSERT_EQ(Post("/api/simulation/change", {{"calculationMode", 1}})->status, 200);
  r = Post("/api/transient", {{"values",
                               {{"speed", 0.8},
                                {"zone2.flow", 42},
                                {"mould.sr.tin", "31.5"},
                                {"zone99.flow", 1},
                                {"tcast", "hot"},
                                {"level", 9000},
                                {"speeed", 1}}},
                              {"source", "plant link"}});
  ASSERT_EQ(r->status, 200) << r->body;
  const json answer = Json(r);
  std::set<std::string> accepted, refused;
  for (const auto& x : answer["accepted"]) accepted.insert(x.get<std::string>());
  EXPECT_EQ(accepted, (std::set<std::string>{"speed", "zone2.flow", "mould.sr.tin"}));
  for (const auto& x : answer["refused"]) refused.insert(x["name"].get<std::string>());
  EXPECT_EQ(refused, (std::set<std::string>{"zone99.flow", "tcast", "level", "speeed"}));
  {
    std::lock_guard lock(InitData->ModelLock);
    EXPECT_DOUBLE_EQ(InitData->VoHeat->CastSpeed, 0.8);
    EXPECT_DOUBLE_EQ(InitData->VoSecondaryCooling->GetZone(1)->Flow(), 42);
  }
  for (const char* bad : {"[1]", "{\"values\": 3}", "{\"speed\": 1}",
                          "{\"values\": {}, \"source\": 5}"}) {
    SCOPED_TRACE(bad);
    auto res = Client().Post("/api/transient",
                             {{"X-Tavora-Token", server_->Token()}, {"Origin", "http://" + host_}},
                             bad, "application/json");
    EXPECT_EQ(res->status, 400);
  }
  Post("/api/simulation/stop");
}

// "Transient File" plays the file on the run's clock: the speed follows it row by row, the last
// row holds at the end and the run goes on.
TEST_F(TransientInput, TransientFilePlaysAndHoldsItsLastRow) {
  InputFile("play.csv", "time,speed,zone1.flow\n0,0.9,\n100,0.75,30\n200,0.6,\n");
  ASSERT_EQ(Start({{"calculationMode", 2}, {"transientFile", "play.csv"}, {"timeInput", 20}})
                ->status,
            200);
  const json end = WaitFor("ended");
  EXPECT_EQ(end["rows"], 3);
  EXPECT_EQ(end["row"], 3);
  EXPECT_DOUBLE_EQ(end["duration"].get<double>(), 200);
  EXPECT_EQ(end["values"]["speed"], "0.6");
  EXPECT_DOUBLE_EQ(HeatSpeed(), 0.6);
  {
    std::lock_guard lock(InitData->ModelLock);
    EXPECT_DOUBLE_EQ(InitData->VoSecondaryCooling->GetZone(0)->Flow(), 30);  // held since 100 s
  }
  // The solver takes the values at the pass after they were written.
  std::this_thread::sleep_for(200ms);
  EXPECT_DOUBLE_EQ(InitData->VKontiModel->vmpm, 0.6);
  EXPECT_TRUE(DMglobal->StartYes());  // a live run holds the last row
  EXPECT_TRUE(messages_.Has(kCodeTransientEnd, "M"));
  // Back to "Stacionary": the file no longer plays, and the operator's value stands.
  ASSERT_EQ(Post("/api/simulation/change", {{"calculationMode", 0}})->status, 200);
  {
    std::lock_guard lock(InitData->ModelLock);
    InitData->VoHeat->CastSpeed = 1.1;
  }
  std::this_thread::sleep_for(300ms);
  EXPECT_DOUBLE_EQ(HeatSpeed(), 1.1);
  EXPECT_EQ(Progress()["state"], "ended");
  Post("/api/simulation/stop");
}

// A live run plays what fits: a bad cell keeps the column's last good value, a row out of
// order is left out, each reported with file, row and column; a missing file is an error and
// the conditions hold.
TEST_F(TransientInput, LiveRunHoldsTheLastGoodValue) {
  InputFile("bad.csv", "time,speed\n0,0.9\n40,fast\n20,0.5\n60,12\n");
  ASSERT_EQ(Start({{"calculationMode", 2}, {"transientFile", "bad.csv"}})->status, 200);
  const json end = WaitFor("ended");
  EXPECT_DOUBLE_EQ(HeatSpeed(), 0.9);
  ASSERT_EQ(end["problems"].size(), 3u);
  EXPECT_NE(end["problems"][0].get<std::string>().find("bad.csv: row 3, column speed"),
            std::string::npos)
      << end["problems"][0];
  EXPECT_EQ(messages_.Count(kCodeTransientCell), 3);
  Post("/api/simulation/stop");

  ASSERT_EQ(Start({{"calculationMode", 2}, {"transientFile", "gone.csv"}})->status, 200);
  const json failed = WaitFor("failed");
  EXPECT_NE(failed["problems"][0].get<std::string>().find("gone.csv: the file does not exist"),
            std::string::npos);
  EXPECT_TRUE(messages_.Has(kCodeTransientFile, "E"));
  EXPECT_TRUE(DMglobal->StartYes());
  EXPECT_DOUBLE_EQ(HeatSpeed(), 0.9);
  Post("/api/simulation/stop");

  // "Transient File" with no file named says so.
  ASSERT_EQ(Start({{"calculationMode", 2}, {"transientFile", ""}})->status, 200);
  bool said = false;
  for (int i = 0; i < 600 && !said; ++i) {
    const json p = Progress();
    said = p["state"] == "failed" && p["problems"][0].get<std::string>().starts_with("No transient");
    if (!said) std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(said);
  Post("/api/simulation/stop");
}

// A study plays the file in simulated time from its first row and ends at its last; a file
// that does not fit refuses the study before anything is computed.
TEST_F(TransientInput, StudyEndsAtTheEndOfTheFile) {
  const auto file = dir_ / "study.csv";
  std::ofstream(file) << "time,speed:linear,tcast\n0,1.0,1555\n60,0.7,\n120,0.7,1545\n";
  std::ostringstream out, err;
  TStudyOptions options;
  options.progress = false;
  ASSERT_EQ(RunTransientStudy(options, file.string(), false, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("played to row 3 of 3"), std::string::npos) << out.str();
  EXPECT_DOUBLE_EQ(InitData->VKontiModel->Snapshot()->ComputeTime, 120);
  EXPECT_DOUBLE_EQ(InitData->VoHeat->CastSpeed, 0.7);
  EXPECT_DOUBLE_EQ(InitData->VoHeat->TCast, 1545);
  EXPECT_EQ(Setting->CalcultionMode, 0);  // the study's mode was for the study only

  std::ofstream(file) << "time,speed\n0,1.0\n60,0.7\n30,0.8\n";
  std::ostringstream out2, err2;
  InitData->VKontiModel.reset();
  EXPECT_EQ(RunTransientStudy(options, file.string(), false, out2, err2), 1);
  EXPECT_EQ(InitData->VKontiModel, nullptr);  // nothing was started
  EXPECT_TRUE(messages_.Has(kCodeTransientStudy, "E"));
  EXPECT_NE(err2.str().find("refused"), std::string::npos);

  std::ofstream(file) << "time,zone40.flow\n0,1\n";
  EXPECT_EQ(RunTransientStudy(options, file.string(), false, out2, err2), 1);
}

}  // namespace
}  // namespace tavora
