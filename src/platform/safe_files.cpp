#include "platform/safe_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace tavora {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPartMark = ".part-";

bool ProcessRuns(long pid) {
  if (pid <= 0) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

std::string PartFileTemplate(const fs::path& target) {
  fs::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  return (dir /
          ("." + target.filename().string() + kPartMark + std::to_string(::getpid()) + "-XXXXXX"))
      .string();
}

int RemoveStalePartFiles(const fs::path& folder) {
  static const std::regex part(R"(^\..+\.part-(\d{1,10})-[A-Za-z0-9]{6}$)");
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::smatch m;
    if (!std::regex_match(name, m, part) || !it->is_regular_file(ec)) continue;
    if (ProcessRuns(std::stol(m[1]))) continue;
    std::error_code rm;
    if (fs::remove(it->path(), rm)) ++removed;
  }
  return removed;
}

std::string UniqueFileName(const std::string& prefix, const std::string& suffix,
                           bool always_number) {
  if (!always_number && !fs::exists(prefix + suffix)) return prefix + suffix;
  for (unsigned long n = 1;; ++n) {
    std::string name = prefix + std::to_string(n) + suffix;
    if (!fs::exists(name)) return name;
  }
}

fs::path FreeFileName(const fs::path& file) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return file;
  const fs::path stem = file.parent_path() / file.stem();
  return UniqueFileName(stem.string() + "_", file.extension().string(), true);
}

std::string ProbeWritableFolder(const fs::path& folder, std::uintmax_t bytes) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!fs::is_directory(folder, ec)) return "the folder does not exist and cannot be created";
  std::string templ = PartFileTemplate(folder / "probe");
  const int fd = ::mkstemp(templ.data());
  if (fd < 0) return std::strerror(errno);
  std::string reason;
  if (bytes > 0) {
    // posix_fallocate reserves the blocks for real (a sparse write would not), so a folder on a
    // full disk is found here and not in the middle of the work.
    const int err = ::posix_fallocate(fd, 0, static_cast<off_t>(bytes));
    if (err != 0) reason = std::strerror(err);
  }
  if (::close(fd) != 0 && reason.empty()) reason = std::strerror(errno);
  ::unlink(templ.c_str());
  return reason;
}

namespace {

// The bytes in a new part file beside `file`, with the usual permissions of a new file; the
// part file's name. Throws (with the reason) when it cannot; the part file is then removed.
std::string WritePartFile(const fs::path& file, std::string_view bytes, TDurability durability) {
  std::string part = PartFileTemplate(file);
  const int fd = ::mkstemp(part.data());
  if (fd < 0) throw std::runtime_error(file.string() + ": " + std::strerror(errno));
  int error = 0;
  for (std::size_t done = 0; done < bytes.size() && error == 0;) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0)
      done += static_cast<std::size_t>(n);
    else if (n == 0)
      error = EIO;
    else if (errno != EINTR)
      error = errno;
  }
  if (error == 0 && durability == TDurability::Durable && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  // mkstemp makes the part file private; the picture gets the usual permissions of a new file.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (error == 0 && ::chmod(part.c_str(), 0666 & ~mask) != 0) error = errno;
  if (error != 0) {
    ::unlink(part.c_str());
    throw std::runtime_error(file.string() + ": " + std::strerror(error));
  }
  return part;
}

}  // namespace

void WriteFileWhole(const fs::path& file, std::string_view bytes, TDurability durability) {
  const std::string part = WritePartFile(file, bytes, durability);
  if (::rename(part.c_str(), file.c_str()) != 0) {
    const int error = errno;
    ::unlink(part.c_str());
    throw std::runtime_error(file.string() + ": " + std::strerror(error));
  }
}

fs::path WriteNewFileWhole(const fs::path& file, std::string_view bytes) {
  const std::string part = WritePartFile(file, bytes, TDurability::Durable);
  const fs::path stem = file.parent_path() / file.stem();
  for (unsigned long n = 0;; ++n) {
    const fs::path name =
        n == 0 ? file : fs::path(stem.string() + "_" + std::to_string(n) + file.extension().string());
    // link() never replaces: a file of that name, even one made a moment ago, is kept.
    if (::link(part.c_str(), name.c_str()) == 0) {
      ::unlink(part.c_str());
      return name;
    }
    if (errno != EEXIST) {
      const int error = errno;
      ::unlink(part.c_str());
      throw std::runtime_error(file.string() + ": " + std::strerror(error));
    }
  }
}

std::string ReadFileWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  return text.str();
}

}  // namespace tavora
