// The command line: parses the options and hands over to the run control.
#include <CLI/CLI.hpp>

#include <atomic>
#include <iostream>
#include <thread>

#include <csignal>
#include <ctime>
#include <pthread.h>
#include <unistd.h>

#include "app/application.h"
#include "app/dm_global.h"
#include "app/init_data.h"
#include "app/offline_study.h"
#include "app/setting.h"
#include "material/steel_export.h"

namespace {

std::vector<std::string> Arguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

// SIGINT and SIGTERM, blocked before any thread exists, so that every thread inherits the mask
// and the signals wait to be taken instead of killing the process mid-write.
sigset_t BlockStopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  return signals;
}

// The off-line study; SIGINT or SIGTERM ends it in order, with what was computed saved.
int Run(const std::vector<std::string>& args, tavora::TStudyOptions study) {
  using namespace tavora;
  const sigset_t signals = BlockStopSignals();
  TApplication application(args, study.caster);
  AnnounceServers(std::cout);
  std::atomic<bool> done{false};
  std::thread watcher([&] {
    const timespec poll{0, 200'000'000};
    while (!done.load()) {
      const int received = sigtimedwait(&signals, nullptr, &poll);
      if (received > 0) InterruptStudy(received);
    }
  });
  const int status = RunOfflineStudy(study, std::cout, std::cerr);
  done = true;
  watcher.join();
  return status;
}

// Runs the model until SIGINT or SIGTERM, then shuts it down in order.
int Serve(const std::vector<std::string>& args, bool start, int data_port) {
  using namespace tavora;
  sigset_t signals = BlockStopSignals();
  TApplication application(args);
  // The simulation's set-up first: the data server's writers then find a complete model.
  if (start) {
    DMglobal->StartofSimulation();
    std::cout << (DMglobal->StartYes() ? "simulation started" : "simulation not started (see the log)")
              << std::endl;
  }
  if (data_port > 0 && !DMglobal->StartDataServer(data_port)) {
    std::cerr << "tavora: the data server cannot listen on port " << data_port << "\n";
    return 1;
  }
  AnnounceServers(std::cout);
  int received = 0;
  sigwait(&signals, &received);
  std::cout << "stopping" << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tavora;
  CLI::App app{"Tavora - dynamic 3-D solidification model of the continuous casting of steel"};
  app.set_version_flag("--version", std::string(TAVORA_VERSION));
  app.require_subcommand(0, 1);

  TStudyOptions study;
  double speed = 0, tcast = 0;
  auto* run = app.add_subcommand("run", "the off-line study: compute S seconds of casting, save the results");
  run->add_option("--time", study.time, "simulated seconds of casting")->check(CLI::Range(1.0, 1e7));
  run->add_option("--caster", study.caster, "caster workbook (default: the settings' one, else the built-in plant)")
      ->check(CLI::ExistingFile);
  auto* speed_option = run->add_option("--speed", speed, "casting speed, m/min");
  auto* tcast_option = run->add_option("--tcast", tcast, "casting temperature, °C");
  run->add_flag("--realtime", study.realtime, "cast length follows the clock, not the simulated time");

  bool serve_start = false;
  int data_port = 0;
  auto* serve = app.add_subcommand("serve", "the application: model, HTTP data server, until SIGINT or SIGTERM");
  serve->add_flag("--start", serve_start, "start a simulation (live mode)");
  serve->add_option("--data-port", data_port, "port of the HTTP data server")->check(CLI::Range(1, 65535));

  auto* steel_export = app.add_subcommand("steel-export",
                                          "write the model steel's workbook, XML and MAT file");

  CLI11_PARSE(app, argc, argv);

  if (run->parsed()) {
    if (*speed_option) study.speed = speed;
    if (*tcast_option) study.tcast = tcast;
    study.progress = ::isatty(STDOUT_FILENO) != 0;
    return Run(Arguments(argc, argv), study);
  }
  if (serve->parsed()) return Serve(Arguments(argc, argv), serve_start, data_port);
  if (steel_export->parsed()) {
    TApplication application(Arguments(argc, argv));
    return SteelExport(*InitData, Setting->DirOutput, std::cout);
  }
  std::cout << app.help();
  return 0;
}
