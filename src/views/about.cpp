/*
 * Gathers the about box's facts: version, build date from __DATE__, processor model, logical
 * processor count, total memory and operating system. FileValue reads one value from
 * /proc/cpuinfo, /proc/meminfo or /etc/os-release, and a missing file or key gives an empty
 * string, which leaves that field blank.
 */
#include "views/about.h"

#include <sys/utsname.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/number_format.h"

namespace tavora {

namespace {

// The value after "key:" (or "key=") of the first line that starts with `key` in `file`.
std::string FileValue(const char* file, const std::string& key, char separator) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    // Only lines that begin with the key match, and the first such line holding the separator
    // gives the value.
    if (line.rfind(key, 0) != 0) continue;
    const auto at = line.find(separator);
    if (at == std::string::npos) continue;
    std::string value = line.substr(at + 1);
    // Spaces, tabs and double quotes are trimmed at both ends, so PRETTY_NAME="X" yields X.
    const auto first = value.find_first_not_of(" \t\"");
    const auto last = value.find_last_not_of(" \t\"");
    return first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
  }
  return {};
}

}  // namespace

std::string BuildDate() {
  // __DATE__ is "Mmm dd yyyy".
  static const char* months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const char* date = __DATE__;
  // The month is the three-letter name's offset in `months` divided by 3, plus 1: "Mar" at offset
  // 6 gives 3.
  const int month =
      static_cast<int>((std::strstr(months, std::string(date, 3).c_str()) - months) / 3 + 1);
  // atoi skips the leading space that __DATE__ puts before a one-digit day.
  const int day = std::atoi(date + 4);
  const int year = std::atoi(date + 7);
  return Format("%04d-%02d-%02d", year, month, day);
}

TAboutInfo AboutInfo() {
  TAboutInfo info;
  info.Version = TAVORA_VERSION;
  info.BuildDate = BuildDate();
  info.Processor = FileValue("/proc/cpuinfo", "model name", ':');
  info.Cores = static_cast<int>(std::thread::hardware_concurrency());
  // MemTotal is in KiB followed by "kB"; the stream reads only the number, and dividing by 1024²
  // gives GiB. When it cannot be read, Memory stays empty.
  std::istringstream kib(FileValue("/proc/meminfo", "MemTotal", ':'));
  double total = 0;
  if (kib >> total) info.Memory = Format("%.1f GiB", total / (1024.0 * 1024.0));
  std::string os = FileValue("/etc/os-release", "PRETTY_NAME", '=');
  utsname u{};
  // The comma is added only when os-release gave a name.
  if (::uname(&u) == 0) os += (os.empty() ? "" : ", ") + std::string(u.sysname) + " " + u.release;
  info.OperatingSystem = os;
  return info;
}

}  // namespace tavora
