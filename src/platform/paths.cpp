/*
 * Builds and checks file-system names on Linux. It normalises folder texts to end in one '/' and
 * reads the running program's file and folder from /proc/self/exe. It replaces $VAR and ${VAR}
 * references from the environment, and checks that a relative name resolves to a file inside a
 * given folder. The functions share no state; ProgramFolder builds on ProgramFile and
 * WithSeparator.
 */
#include "platform/paths.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace tavora {

std::string WithSeparator(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // The root keeps its single slash, and an empty text also becomes "/": the loop leaves it empty,
  // and empty differs from "/".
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
    // Resumes after the reference. For "${A}b", end is the '}' at 3 and the loop's ++i lands on
    // 'b'. For "$HOME/x", end is 5 and i becomes 4, so the '/' is copied next.
    i = braced ? end : end - 1;
  }
  return out;
}

std::optional<std::filesystem::path> FileInFolder(const std::filesystem::path& folder,
                                                  std::string_view name) {
  namespace fs = std::filesystem;
  if (name.empty() || name.find('\0') != std::string_view::npos ||
      name.find('\\') != std::string_view::npos)
    return std::nullopt;
  const fs::path relative(name);
  if (relative.is_absolute() || relative.has_root_name()) return std::nullopt;
  for (const auto& part : relative)
    if (part == "..") return std::nullopt;
  std::error_code ec;
  fs::path base = fs::weakly_canonical(folder, ec);
  if (ec) return std::nullopt;
  if (base.filename().empty()) base = base.parent_path();  // "folder/" names the folder itself
  const fs::path full = fs::weakly_canonical(base / relative, ec);
  if (ec) return std::nullopt;
  // A link inside the folder may still lead out of it.
  const auto [b, f] = std::mismatch(base.begin(), base.end(), full.begin(), full.end());
  if (b != base.end() || f == full.end()) return std::nullopt;
  return full;
}

}  // namespace tavora
