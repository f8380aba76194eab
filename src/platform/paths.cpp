#include "platform/paths.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace tavora {

std::string WithSeparator(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder != "/") folder += '/';
  return folder;
}

std::string ProgramFile() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}

std::string ProgramFolder() {
  const std::string exe = ProgramFile();
  return exe.empty() ? std::string("./")
                     : WithSeparator(std::filesystem::path(exe).parent_path().string());
}

std::string ExpandEnvironment(const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '$') {
      out += value[i];
      continue;
    }
    std::size_t start = i + 1, end;
    const bool braced = start < value.size() && value[start] == '{';
    if (braced) {
      end = value.find('}', start);
      if (end == std::string::npos) {
        out += value.substr(i);
        break;
      }
      ++start;
    } else {
      end = start;
      while (end < value.size() &&
             (std::isalnum(static_cast<unsigned char>(value[end])) || value[end] == '_'))
        ++end;
    }
    const std::string name = value.substr(start, end - start);
    if (const char* v = std::getenv(name.c_str())) out += v;
    i = braced ? end : end - 1;
  }
  return out;
}

}  // namespace tavora
