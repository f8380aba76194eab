/*
 * Writes log lines through a process-wide spdlog asynchronous logger into a rotating file, after
 * expanding the banner tags into one or more physical lines. Start creates the logger and Stop
 * flushes and discards it; between Stop and the next Start, Log and LogPlain drop their lines.
 * Every public method that touches the logger holds mutex_, so the lines of one Log call reach the
 * queue together. Expand turns a tagged text into physical lines, and ExpandColumns then lays out
 * the columns of each line.
 */
#include "platform/logger.h"

#include <fmt/chrono.h>
#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <regex>
#include <thread>

namespace tavora {

namespace {

std::string NowText();

}  // namespace

std::string TLogger::Now() { return NowText(); }

namespace {

std::string NowText() {
  const auto now = std::chrono::system_clock::now();
  // Keeps only the millisecond part of the current second: 1234 ms past a whole second gives 234,
  // printed as ".234".
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  return fmt::format("{:%Y-%m-%d %H:%M:%S}.{:03d}", tm, static_cast<int>(ms.count()));
}

void ReplaceAll(std::string& s, std::string_view from, const std::string& to) {
  // Moving past the inserted text means a replacement that itself contains the tag is not expanded
  // again.
  for (std::size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
    s.replace(pos, from.size(), to);
}

// Column tags work on one physical line: {*N*} a row of N asterisks, {@N} blanks up to column
// N, {N@} blanks so that the rest of the line ends at column N.
std::string ExpandColumns(std::string line) {
  static const std::regex stars(R"(\{\*(\d{1,3})\*\})");
  std::smatch m;
  while (std::regex_search(line, m, stars))
    line.replace(m.position(0), m.length(0), std::string(std::stoul(m[1]), '*'));
  static const std::regex indent(R"(\{@(\d{1,3})\})");
  while (std::regex_search(line, m, indent)) {
    const std::size_t col = std::stoul(m[1]);
    const std::size_t at = static_cast<std::size_t>(m.position(0));
    // At the start of a line, {@12} becomes 12 blanks; a tag already past its column is simply
    // removed.
    line.replace(at, m.length(0), std::string(col > at ? col - at : 0, ' '));
  }
  static const std::regex right(R"(\{(\d{1,3})@\})");
  // Only the first right tag is laid out: a 17-character left part and a 23-character time use 40
  // columns, so {80@} becomes 40 blanks; a line that is too long still gets one blank.
  if (std::regex_search(line, m, right)) {
    const std::size_t col = std::stoul(m[1]);
    const std::string left = line.substr(0, m.position(0));
    const std::string rest = line.substr(m.position(0) + m.length(0));
    const std::size_t used = left.size() + rest.size();
    line = left + std::string(col > used ? col - used : 1, ' ') + rest;
  }
  return line;
}

}  // namespace

TLogger& TLogger::Instance() {
  static TLogger logger;
  return logger;
}

void TLogger::SetAppInfo(AppInfo info) {
  std::lock_guard lock(mutex_);
  app_ = std::move(info);
}

std::vector<std::string> TLogger::Expand(std::string_view text) {
  std::string s(text);
  ReplaceAll(s, "{LNumOff}", "");
  // The time is substituted before the text is split, so all lines of one call show the same
  // moment.
  ReplaceAll(s, "{now}", NowText());
  ReplaceAll(s, "{App_name}", app_.name);
  ReplaceAll(s, "{App_ver}", app_.version);
  ReplaceAll(s, "{App_path}", app_.path);
  ReplaceAll(s, "{App_prm-}", app_.params);
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A leading or trailing {/} yields an empty line, which frames the banners with blank lines.
  for (std::size_t pos; (pos = s.find("{/}", start)) != std::string::npos; start = pos + 3)
    lines.push_back(ExpandColumns(s.substr(start, pos - start)));
  lines.push_back(ExpandColumns(s.substr(start)));
  return lines;
}

void TLogger::Start(const LogOptions& options) {
  // Stop locks the mutex itself, so it must run before this method takes the lock.
  Stop();
  std::lock_guard lock(mutex_);
  std::filesystem::create_directories(options.folder);
  file_ = options.folder / (options.base_name + ".log");
  if (!spdlog::thread_pool()) spdlog::init_thread_pool(8192, 1);
  auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
      file_.string(), options.max_size, options.max_files, false);
  logger_ = std::make_shared<spdlog::async_logger>("tavora", sink, spdlog::thread_pool(),
                                                   spdlog::async_overflow_policy::block);
  logger_->set_pattern("%v");
  logger_->set_level(spdlog::level::trace);
  logger_->flush_on(spdlog::level::err);
  // The interval becomes whole seconds, at least one: 60000 ms gives 60 s and 500 ms gives 1 s.
  spdlog::flush_every(std::chrono::seconds(std::max(1, options.flush_interval_ms / 1000)));
  spdlog::register_logger(logger_);
}

void TLogger::Stop() {
  std::lock_guard lock(mutex_);
  if (!logger_) return;
  FlushLocked();
  // Unregistering the name lets the next Start register "tavora" again.
  spdlog::drop("tavora");
  logger_.reset();
}

void TLogger::Log(const std::vector<std::string>& lines) {
  std::lock_guard lock(mutex_);
  if (!logger_) return;
  for (const auto& line : lines)
    for (const auto& out : Expand(line)) logger_->info(out);
}

void TLogger::LogPlain(std::string_view line) {
  std::string text(line);
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  }
  std::lock_guard lock(mutex_);
  if (logger_) logger_->info(text);
}

void TLogger::Flush() {
  std::lock_guard lock(mutex_);
  FlushLocked();
}

void TLogger::FlushLocked() {
  if (!logger_) return;
  // The asynchronous flush only queues a request: wait until the writer thread has drained
  // the queue, then flush the file ourselves so the lines are on disk when we return.
  logger_->flush();
  if (auto pool = spdlog::thread_pool()) {
    // Waits at most 4000 × 0.5 ms, about two seconds.
    for (int i = 0; i < 4000 && pool->queue_size() > 0; ++i)
      std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  for (const auto& sink : logger_->sinks()) sink->flush();
}

void TLogger::LogStartBanner() {
  Log({"{/}{LNumOff}{*80*}", ">>>> Start {App_name}  v {App_ver}{80@}{now}",
       "{@12}From : {App_path}", "{@12}Prms : {App_prm-}{/}"});
}

void TLogger::LogStopBanner() {
  Log({"{LNumOff}", "<<<< Stop  {App_name}{80@}{now}", "{*80*}{/}"});
  // The stop banner is flushed so that it is in the file when the program ends.
  Flush();
}

}  // namespace tavora
