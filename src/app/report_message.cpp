/*
 * Routes each report either to the current thread's redirect or to the shared reporter. The
 * reporter drops a text equal to the last one, logs the rest with kind and code, flushes on
 * errors, echoes non-message kinds to the console sink and appends to the message list. One mutex
 * guards the reporter's state, so the log and the list see reports in the same order. The list has
 * its own lock for the readers that read it.
 */
#include "app/report_message.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/logger.h"

namespace tavora {

std::atomic<int> LastErrorCode{0};

namespace {

struct ReporterState {
  std::mutex mutex;  // serialises the whole report: dedupe, log order and list order agree
  std::string last_text;
  int last_error_code = 0;
  std::shared_ptr<TMessageList> list;
  std::function<void(const TMessageEntry&)> console;
};

// Redirects nest per thread: each one remembers the redirect it covers, and the innermost one's
// sink receives the reports.
thread_local TReportRedirect* tl_redirect = nullptr;
thread_local const std::function<void(const TMessageEntry&)>* tl_sink = nullptr;

ReporterState& State() {
  static ReporterState state;
  return state;
}

}  // namespace

void TMessageList::Append(TMessageEntry entry) {
  std::lock_guard lock(mutex_);
  hint_ = entry.text;
  entries_.push_back(std::move(entry));
}

std::vector<TMessageEntry> TMessageList::Entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

std::vector<TMessageEntry> TMessageList::EntriesFrom(std::size_t from) const {
  std::lock_guard lock(mutex_);
  if (from >= entries_.size()) return {};
  return {entries_.begin() + static_cast<std::ptrdiff_t>(from), entries_.end()};
}

std::size_t TMessageList::Count() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

std::string TMessageList::Hint() const {
  std::lock_guard lock(mutex_);
  return hint_;
}

void SetMessageList(std::shared_ptr<TMessageList> list) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.list = std::move(list);
}

std::shared_ptr<TMessageList> MessageList() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  return s.list;
}

TReportRedirect::TReportRedirect(std::function<void(const TMessageEntry&)> sink)
    : sink_(std::move(sink)), outer_(tl_redirect) {
  tl_redirect = this;
  tl_sink = &sink_;
}

TReportRedirect::~TReportRedirect() {
  tl_redirect = outer_;
  // Restores the covered redirect's sink, so redirects on one thread must end in the reverse order
  // of their creation.
  tl_sink = outer_ ? &outer_->sink_ : nullptr;
}

void ReportMessage(std::string_view kind, int code, std::string_view text) {
  // A redirected report skips deduplication, the error code, the log, the console and the list; an
  // empty sink simply discards it.
  if (tl_sink) {
    if (*tl_sink)
      (*tl_sink)(TMessageEntry{std::chrono::system_clock::now(), std::string(kind), code,
                               std::string(text)});
    return;
  }
  auto& s = State();
  std::lock_guard lock(s.mutex);
  const bool is_error = kind == kKindError;
  // The error code is recorded even when the text repeats, so LastReportedErrorCode reflects every
  // error.
  if (is_error) s.last_error_code = code;
  // Only an immediate repeat is dropped: the texts A, B, A log three lines, while A, A logs one.
  if (text == s.last_text) return;
  s.last_text = std::string(text);

  auto& logger = TLogger::Instance();
  // Only the time is filled in: the text goes out as it stands, tags and all.
  logger.LogPlain(TLogger::Now() + " [" + std::string(kind) + std::to_string(code) + "] " +
                  std::string(text));
  // An error often precedes a crash: it must be on disk before anything else happens.
  if (is_error) logger.Flush();

  TMessageEntry entry{std::chrono::system_clock::now(), std::string(kind), code, s.last_text};
  if (s.console && kind != kKindMessage) s.console(entry);
  if (s.list) s.list->Append(std::move(entry));
}

void SetConsoleSink(std::function<void(const TMessageEntry&)> sink) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.console = std::move(sink);
}

int LastReportedErrorCode() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  return s.last_error_code;
}

std::string LastReportedText() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  return s.last_text;
}

// Clears only the repeat text and the error code; the message list and the console sink stay as
// they were.
void ResetReporter() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.last_text.clear();
  s.last_error_code = 0;
}

std::string GetMyDocumentsPath() {
  std::string path;
  if (const char* xdg = std::getenv("XDG_DOCUMENTS_DIR"); xdg && *xdg) {
    path = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    path = (std::filesystem::path(home) / "Documents").string();
  }
  // Throws when neither variable gives a non-empty path or when the path is longer than 260
  // characters; the folder itself is not checked for existence.
  if (path.empty() || path.size() > 260)
    throw std::runtime_error("Could not find MyDocuments folder location.");
  return path;
}

}  // namespace tavora
