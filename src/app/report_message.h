// The one sink for every report of the program: the log file and, once it exists, the
// message list that a user interface observes.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/safe_files.h"  // UniqueFileName

namespace tavora {

/// Kind letters of reports.
inline constexpr std::string_view kKindError = "E";
inline constexpr std::string_view kKindWarning = "W";
inline constexpr std::string_view kKindMessage = "M";

/// Detail messages of kind "M" are written when this is above 0.
inline constexpr int MessageDetailLevel = 2;

/// Program-wide code of the last recorded failure (set by the operations that say so).
extern std::atomic<int> LastErrorCode;

struct TMessageEntry {
  std::chrono::system_clock::time_point time;
  std::string kind;
  int code = 0;
  std::string text;
};

/// The message list: rows appended by the reporter, read by a user interface.
class TMessageList {
 public:
  void Append(TMessageEntry entry);
  std::vector<TMessageEntry> Entries() const;
  /// Rows appended after the first `from` ones (for incremental readers).
  std::vector<TMessageEntry> EntriesFrom(std::size_t from) const;
  std::size_t Count() const;
  /// The last text, shown as the hint of the status bar.
  std::string Hint() const;

 private:
  mutable std::mutex mutex_;
  std::vector<TMessageEntry> entries_;
  std::string hint_;
};

/// Attaches (or, with nullptr, detaches) the message list; before that reports only log.
void SetMessageList(std::shared_ptr<TMessageList> list);
std::shared_ptr<TMessageList> MessageList();

/// Reports one message (kind "E", "W" or "M", a code naming the place, a text). A text equal to
/// the last written one is dropped. Safe for concurrent callers; log order = call order.
void ReportMessage(std::string_view kind, int code, std::string_view text);

/// While it lives, the reports made on the thread that created it go to `sink` instead of the
/// log and the message list, and leave the reporter's last text alone: work beside a run (a
/// forecast) keeps its words to itself. Scopes nest; the innermost one receives.
class TReportRedirect {
 public:
  explicit TReportRedirect(std::function<void(const TMessageEntry&)> sink);
  ~TReportRedirect();
  TReportRedirect(const TReportRedirect&) = delete;
  TReportRedirect& operator=(const TReportRedirect&) = delete;

 private:
  std::function<void(const TMessageEntry&)> sink_;
  TReportRedirect* outer_;
};

/// Also shows every written error and warning (not the "M" messages) on a console; called under
/// the reporter's lock, in report order. nullptr: no console.
void SetConsoleSink(std::function<void(const TMessageEntry&)> sink);

/// Code of the last report of kind "E".
int LastReportedErrorCode();
/// Text of the last written report.
std::string LastReportedText();
/// Forgets the last text and code (a new run of the program, and tests).
void ResetReporter();

/// Path of the user's documents folder ($XDG_DOCUMENTS_DIR, else $HOME/Documents), at most 260
/// characters, no trailing separator; throws std::runtime_error
/// "Could not find MyDocuments folder location." when there is none.
std::string GetMyDocumentsPath();

}  // namespace tavora
