// The command line: parses the options and hands over to the run control.
#include <CLI/CLI.hpp>

#include <iostream>

int main(int argc, char** argv) {
  CLI::App app{"Tavora - dynamic 3-D solidification model of the continuous casting of steel"};
  app.set_version_flag("--version", std::string(TAVORA_VERSION));
  app.require_subcommand(0, 1);
  CLI11_PARSE(app, argc, argv);
  if (app.get_subcommands().empty()) std::cout << app.help();
  return 0;
}
