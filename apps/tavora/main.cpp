// The command line: parses the options and hands over to the run control.
#include <CLI/CLI.hpp>

#include <iostream>

#include <unistd.h>

#include "app/application.h"
#include "app/init_data.h"
#include "app/offline_study.h"
#include "app/setting.h"
#include "material/steel_export.h"

namespace {

std::vector<std::string> Arguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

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

  auto* steel_export = app.add_subcommand("steel-export",
                                          "write the model steel's workbook, XML and MAT file");

  CLI11_PARSE(app, argc, argv);

  if (run->parsed()) {
    if (*speed_option) study.speed = speed;
    if (*tcast_option) study.tcast = tcast;
    study.progress = ::isatty(STDOUT_FILENO) != 0;
    TApplication application(Arguments(argc, argv), study.caster);
    return RunOfflineStudy(study, std::cout, std::cerr);
  }
  if (steel_export->parsed()) {
    TApplication application(Arguments(argc, argv));
    return SteelExport(*InitData, Setting->DirOutput, std::cout);
  }
  std::cout << app.help();
  return 0;
}
