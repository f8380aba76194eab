// A model on the built-in plant with a coarse mesh and the user interface's server on a free
// loopback port, with a client that sends the application's own token and origin.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/dm_global.h"
#include "test_support.h"
#include "ui/ui_server.h"

namespace tavora::test {

class UiFixture : public ::testing::Test {
 protected:
  using json = nlohmann::json;

  void SetUp() override {
    StartModel(dir_.path());  // the built-in plant on a coarse mesh
    UseCoarseMesh(6, 5, 100);
    DMglobal->Offline = true;
    DMglobal->SolverThreads = 1;
    std::filesystem::create_directories(dir_ / "web");
    std::ofstream(dir_ / "web" / "index.html") << "<!doctype html><title>Tavora</title>";
    TUiOptions options;
    options.Port = 0;
    options.WebRoot = dir_ / "web";
    options.MaxBody = MaxBody();
    options.MaxPictureBody = 64 * 1024;
    server_ = std::make_unique<TUiServer>(options);
    ASSERT_TRUE(server_->Start());
    host_ = "127.0.0.1:" + std::to_string(server_->Port());
  }
  void TearDown() override {
    server_.reset();
    DMglobal.reset();
  }
  virtual std::size_t MaxBody() const { return 4096; }

  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", server_->Port());
    client.set_read_timeout(30, 0);
    return client;
  }
  // A POST as the application's own page sends it.
  httplib::Result Post(const std::string& path, const json& body = json::object()) const {
    return Client().Post(path.c_str(),
                         {{"X-Tavora-Token", server_->Token()}, {"Origin", "http://" + host_}},
                         body.dump(), "application/json");
  }
  static json Json(const httplib::Result& r) { return json::parse(r->body); }
  static int ErrorCode(const httplib::Result& r) { return Json(r)["error"]["code"].get<int>(); }

  ScratchDir dir_;
  MessageRecorder messages_;
  std::unique_ptr<TUiServer> server_;
  std::string host_;
};

}  // namespace tavora::test
