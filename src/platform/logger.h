// The threaded file logger: spdlog's asynchronous logger with a rotating file sink, plus the
// banner tags the log lines use ({now}, {App_name}, {App_ver}, {App_path}, {App_prm-},
// {LNumOff}, {/}, {*80*}, {80@}, {@12}).
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace spdlog {
class async_logger;
}

namespace tavora {

struct LogOptions {
  std::filesystem::path folder;         ///< folder of the log files
  std::string base_name = "TavoraT01";  ///< file base name; ".log" is appended
  std::size_t max_size = 1'048'576;     ///< rotate at this many bytes
  std::size_t max_files = 99;           ///< generations of rotated files kept
  int flush_interval_ms = 60'000;       ///< periodic flush
};

/// What the application tags expand to; set once at start-up.
struct AppInfo {
  std::string name = "tavora";
  std::string version = "0.1.0";
  std::string path;    ///< the program file
  std::string params;  ///< the command-line parameters, blank-separated
};

class TLogger {
 public:
  static TLogger& Instance();

  void SetAppInfo(AppInfo info);
  const AppInfo& App() const { return app_; }

  /// Starts (or restarts) logging into options.folder; lines logged before go nowhere.
  void Start(const LogOptions& options);
  void Stop();
  bool Running() const { return logger_ != nullptr; }
  std::filesystem::path FileName() const { return file_; }

  /// Expands the tags of each line and queues it; lines of one call stay together.
  void Log(const std::vector<std::string>& lines);
  void Log(std::string_view line) { Log(std::vector<std::string>{std::string(line)}); }
  /// Queues one line as it stands: no tag is expanded, so a text taken from a file cannot split
  /// the line or forge another entry. Control characters (line breaks) become blanks.
  void LogPlain(std::string_view line);
  /// The current local time as {now} expands it.
  static std::string Now();
  /// Writes everything queued so far to the file.
  void Flush();
  /// The banners that frame each run of the program in the log.
  void LogStartBanner();
  void LogStopBanner();

  /// The tag expansion itself (used by Log; public for tests).
  std::vector<std::string> Expand(std::string_view line);

 private:
  TLogger() = default;
  void FlushLocked();

  AppInfo app_;
  std::mutex mutex_;
  std::shared_ptr<spdlog::async_logger> logger_;
  std::filesystem::path file_;
};

}  // namespace tavora
