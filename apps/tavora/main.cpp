// The command line: parses the options and hands over to the run control.
#include <CLI/CLI.hpp>

#include <iostream>

#include "app/application.h"
#include "app/init_data.h"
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

  auto* steel_export = app.add_subcommand("steel-export",
                                          "write the model steel's workbook, XML and MAT file");

  CLI11_PARSE(app, argc, argv);

  if (steel_export->parsed()) {
    TApplication application(Arguments(argc, argv));
    return SteelExport(*InitData, Setting->DirOutput, std::cout);
  }
  std::cout << app.help();
  return 0;
}
