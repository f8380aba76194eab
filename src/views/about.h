// The about box: program, version, build date and the computer it runs on.
#pragma once

#include <string>

namespace tavora {

struct TAboutInfo {
  std::string Program = "Tavora";
  std::string Version;
  std::string BuildDate;  ///< yyyy-mm-dd, the date the program was built
  std::string Processor;  ///< model name of the first processor
  int Cores = 0;          ///< logical processors
  std::string Memory;     ///< installed memory, e.g. "23.4 GiB"
  std::string OperatingSystem;
};

TAboutInfo AboutInfo();
/// The build date of the program (yyyy-mm-dd).
std::string BuildDate();

}  // namespace tavora
