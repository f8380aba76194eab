#include "platform/paths.h"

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
  return exe.empty() ? std::string("./") : WithSeparator(std::filesystem::path(exe).parent_path().string());
}

}  // namespace tavora
