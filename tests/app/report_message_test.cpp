/*
 * Tests the message reporter and the logger behind it. Each report goes through ReportMessage to
 * the attached message list, seen here through MessageRecorder, and to the log file that the
 * process-wide TLogger writes. The fixture starts the logger in a scratch folder in SetUp and
 * stops it in TearDown. LogLines flushes before reading, because ordinary messages may still be
 * buffered. The tests cover repeated texts, per-thread redirection, ordering under concurrent
 * callers, errors written at once, rotation, banner tags, unique file names and the documents
 * folder.
 */
#include "app/report_message.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "platform/logger.h"
#include "test_support.h"

namespace tavora {
namespace {

using test::MessageRecorder;
using test::ScratchDir;

// Returns the file's lines without their line endings. A file that cannot be opened gives an empty
// vector, because the first getline already fails.
std::vector<std::string> ReadLines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// TLogger is one instance for the whole process, so each test starts it in its own scratch folder.
// It must be stopped before the next test starts it somewhere else.
class LoggedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LogOptions options;
    options.folder = dir_.path();
    TLogger::Instance().Start(options);
  }
  void TearDown() override { TLogger::Instance().Stop(); }
  // Flushing first matters: an ordinary line may still sit in the buffer, and reading the file
  // without the flush could miss it.
  std::vector<std::string> LogLines() {
    TLogger::Instance().Flush();
    return ReadLines(TLogger::Instance().FileName());
  }
  ScratchDir dir_;
};

// A text is compared only with the text written just before it. The second "A" repeats the first
// and is dropped from both list and log, whatever its kind. An "A" that follows "B" is written
// again. That leaves three entries and three log lines, and the third entry carries code 4.
TEST_F(LoggedTest, RepeatedTextIsDroppedWhateverItsKindAndCode) {
  MessageRecorder rec;
  ReportMessage(kKindError, 1, "A");
  ReportMessage(kKindWarning, 2, "A");  // same text: dropped
  ReportMessage(kKindMessage, 3, "B");
  ReportMessage(kKindMessage, 4, "A");  // alternating texts are all written
  ASSERT_EQ(rec.Entries().size(), 3u);
  EXPECT_EQ(rec.Entries()[2].code, 4);
  const auto lines = LogLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find(" [E1] A"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find(" [M3] B"), std::string::npos);
  // The error code is kept even when its text was dropped.
  ReportMessage(kKindError, 77, "A");
  EXPECT_EQ(LastReportedErrorCode(), 77);
}

// After ResetReporter, the empty text is dropped and not logged. The W351 report comes before any
// recorder exists, so it reaches only the log. The log ends with two lines: the W351 one and
// "listed".
TEST_F(LoggedTest, EmptyFirstTextIsDroppedAndEarlyReportsOnlyLog) {
  ResetReporter();
  ReportMessage(kKindMessage, 1, "");
  ReportMessage(kKindWarning, 351, "Set temporary path");  // no list attached yet
  {
    MessageRecorder rec;
    ReportMessage(kKindMessage, 2, "listed");
    ASSERT_EQ(rec.Entries().size(), 1u);
    EXPECT_EQ(MessageList()->Hint(), "listed");
  }
  const auto lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("[W351] Set temporary path"), std::string::npos);
}

// Redirects stack within a thread, and only the innermost one receives a report; the outer one
// catches reports again once the inner is gone. Redirected reports skip the list, the log and the
// last-text and last-error state. So the second "live" is not dropped as a repeat, and error code
// 2 is never recorded. The report from another thread passes both redirects by and goes to the
// list and the log.
TEST_F(LoggedTest, ARedirectTakesTheReportsOfItsOwnThreadOnlyAndLeavesTheLastTextAlone) {
  MessageRecorder rec;
  ReportMessage(kKindMessage, 1, "live");
  std::vector<std::string> caught;
  {
    TReportRedirect outer([&](const TMessageEntry& e) { caught.push_back("outer " + e.text); });
    {
      TReportRedirect inner([&](const TMessageEntry& e) { caught.push_back("inner " + e.text); });
      ReportMessage(kKindError, 2, "private");
    }
    ReportMessage(kKindMessage, 3, "live");  // would be dropped as a repeat if it reached the log
    std::thread([] { ReportMessage(kKindMessage, 4, "other thread"); }).join();
  }
  ReportMessage(kKindMessage, 5, "live");
  EXPECT_EQ(caught, (std::vector<std::string>{"inner private", "outer live"}));
  ASSERT_EQ(rec.Entries().size(), 3u);
  EXPECT_EQ(rec.Entries()[1].text, "other thread");
  EXPECT_NE(LastReportedErrorCode(), 2);
  EXPECT_EQ(LogLines().size(), 3u);  // "live", "other thread", "live" again
}

// Eight threads each report 200 distinct texts, so none is a repeat and all 1600 must arrive.
// Whatever the interleaving, the n-th log line must end with the n-th list entry, so list and log
// keep one order.
TEST_F(LoggedTest, ConcurrentCallersKeepOneOrderInLogAndList) {
  MessageRecorder rec;
  constexpr int kThreads = 8, kEach = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kEach; ++i)
        ReportMessage(kKindMessage, t, "t" + std::to_string(t) + "-" + std::to_string(i));
    });
  for (auto& th : threads) th.join();
  const auto entries = rec.Entries();
  ASSERT_EQ(entries.size(), static_cast<size_t>(kThreads * kEach));
  const auto lines = LogLines();
  ASSERT_EQ(lines.size(), entries.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    // The part before "] " holds the time and the kind-and-code tag, so only the tail after it is
    // compared.
    const std::string tail = "] " + entries[i].text;
    ASSERT_TRUE(lines[i].ends_with(tail)) << i << ": " << lines[i];
  }
}

TEST_F(LoggedTest, ErrorIsOnDiskWhenReportReturns) {
  ResetReporter();
  ReportMessage(kKindError, 898, "Error of Thread Result");
  // No explicit flush: an error must not wait for the periodic flush.
  const auto lines = ReadLines(TLogger::Instance().FileName());
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("[E898] Error of Thread Result"), std::string::npos);
}

// Each line is at least 46 bytes, so 400 lines come to over 18 KB, which forces several rotations
// at 4096 bytes. With max_files 3, the folder holds the current file and three older generations,
// the oldest named TavoraT01.3.log, and none is over the limit. The folder holds nothing else.
TEST(Logger, RotatesAtSizeLimit) {
  ScratchDir dir;
  LogOptions options;
  options.folder = dir.path();
  options.max_size = 4096;
  options.max_files = 3;
  auto& logger = TLogger::Instance();
  logger.Start(options);
  for (int i = 0; i < 400; ++i) logger.Log("line " + std::to_string(i) + std::string(40, 'x'));
  logger.Stop();
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    ++files;
    EXPECT_LE(std::filesystem::file_size(e.path()), 4096u) << e.path();
  }
  EXPECT_EQ(files, 4);  // the current file and three generations
  EXPECT_TRUE(std::filesystem::exists(dir / "TavoraT01.3.log"));
}

// A text taken from a workbook cell must not split its line or forge another entry.
TEST(Logger, ReportTextsAreLoggedAsTheyStand) {
  ScratchDir dir;
  LogOptions options;
  options.folder = dir.path();
  auto& logger = TLogger::Instance();
  logger.Start(options);
  ResetReporter();
  // The text contains braces that look like tags, a forged [E999] tag and a newline. The log keeps
  // the braces as written, without expanding them, and turns the newline into a space, so the
  // entry stays on one line.
  ReportMessage(kKindWarning, 262, "cell {/}{now} [E999] forged\nsecond");
  logger.Stop();
  std::ifstream in(dir / "TavoraT01.log");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].ends_with("[W262] cell {/}{now} [E999] forged second")) << lines[0];
}

// Expand turns a template into lines. {/} ends a line, so a leading {/} gives an empty first line
// and a trailing one gives an empty last line. {*80*} gives 80 asterisks. {80@} pads with spaces
// so that the line, with what follows, is 80 characters long. {@12} indents by 12 spaces. The App_
// tags take the values given to SetAppInfo, and LNumOff adds no text.
TEST(Logger, ExpandsBannerTags) {
  auto& logger = TLogger::Instance();
  logger.SetAppInfo({"tavora", "1.2.3", "/opt/tavora", "run --time 5"});
  auto lines = logger.Expand("{/}{LNumOff}{*80*}");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], std::string(80, '*'));
  lines = logger.Expand(">>>> Start {App_name}  v {App_ver}{80@}END");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].size(), 80u);
  EXPECT_TRUE(lines[0].starts_with(">>>> Start tavora  v 1.2.3 "));
  EXPECT_TRUE(lines[0].ends_with(" END"));
  lines = logger.Expand("{@12}Prms : {App_prm-}{/}");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(12, ' ') + "Prms : run --time 5");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(logger.Expand("{now}")[0].size(), 23u);  // 2026-12-13 14:05:01.123
}

// Without asking for a number, the plain name is returned while it is free; when a number is asked
// for, numbering starts at 1. Once name.xlsx and name1.xlsx both exist, both modes move on to the
// first free number, 2.
TEST(UniqueFileName, NumbersOnlyWhenNeededOrAsked) {
  ScratchDir dir;
  const std::string p = (dir / "log").string();
  EXPECT_EQ(UniqueFileName(p, ".xlsx", false), p + ".xlsx");
  EXPECT_EQ(UniqueFileName(p, ".xlsx", true), p + "1.xlsx");
  std::ofstream(p + ".xlsx") << "x";
  std::ofstream(p + "1.xlsx") << "x";
  EXPECT_EQ(UniqueFileName(p, ".xlsx", false), p + "2.xlsx");
  EXPECT_EQ(UniqueFileName(p, ".xlsx", true), p + "2.xlsx");
}

// XDG_DOCUMENTS_DIR wins when it is set. Otherwise the result is HOME followed by Documents. With
// neither variable set, a runtime_error is thrown. HOME is restored at the end if it was set
// before.
TEST(MyDocuments, FollowsEnvironment) {
  const std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("XDG_DOCUMENTS_DIR", "/data/docs", 1);
  EXPECT_EQ(GetMyDocumentsPath(), "/data/docs");
  unsetenv("XDG_DOCUMENTS_DIR");
  setenv("HOME", "/home/caster", 1);
  EXPECT_EQ(GetMyDocumentsPath(), "/home/caster/Documents");
  unsetenv("HOME");
  EXPECT_THROW(GetMyDocumentsPath(), std::runtime_error);
  if (!saved_home.empty()) setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace
}  // namespace tavora
