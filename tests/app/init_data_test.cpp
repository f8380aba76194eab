/*
 * Tests TInitData: the strand text and its correction of strand numbers below 1, the round trip of
 * eleven configuration values through a saved and reopened CONFIG sheet, keys in any case with
 * defaults kept, and the choice of the temp and log folders from TMPDIR and projectdir.
 */
#include "app/init_data.h"

#include <gtest/gtest.h>

#include "platform/workbook.h"
#include "test_support.h"

namespace tavora {
namespace {

using test::MessageRecorder;
using test::ScratchDir;

TEST(InitData, StrGlobalStrand) {
  const struct {
    int strand;
    const char* text;
    int after;
  } cases[] = {{0, "01", 1}, {-4, "01", 1}, {1, "01", 1}, {12, "12", 12}, {123, "123", 123}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.strand);
    TInitData d;
    d.GlobalStrand = c.strand;
    EXPECT_EQ(d.StrGlobalStrand(), c.text);
    EXPECT_EQ(d.GlobalStrand, c.after);
  }
}

TEST(InitData, ConfigSheetRoundTripRestoresAllElevenValues) {
  TInitData a;
  a.Tminimal = 550.5;
  a.Tmaximal = 1580;
  a.TimeOutput = 2.5;
  a.TimeStep = 0.25;
  a.GlobalWidth = 1500;
  a.GlobalThickness = 250;
  a.GlobalStrand = 2;
  a.TCPportServer = 8090;
  a.TCPportClient = 8091;
  a.TCP_IPServer = "10.0.0.5";
  a.TCP_IPClient = "10.0.0.6";
  ScratchDir dir;
  Workbook book;
  Sheet& s = book.AddSheet("CONFIG");
  // The sheet holds a KEY header text in its first cell before GetToXLS fills it.
  s.SetText(0, 0, "KEY");
  a.GetToXLS(s);
  book.Save(dir / "c.xlsx");
  const Workbook back = Workbook::Open(dir / "c.xlsx");
  TInitData b;
  b.SetFromXLS(back.At(0));
  EXPECT_DOUBLE_EQ(b.Tminimal, 550.5);
  EXPECT_DOUBLE_EQ(b.Tmaximal, 1580);
  EXPECT_DOUBLE_EQ(b.TimeOutput, 2.5);
  EXPECT_DOUBLE_EQ(b.TimeStep, 0.25);
  EXPECT_EQ(b.GlobalWidth, 1500);
  EXPECT_EQ(b.GlobalThickness, 250);
  EXPECT_EQ(b.GlobalStrand, 2);
  EXPECT_EQ(b.TCPportServer, 8090);
  EXPECT_EQ(b.TCPportClient, 8091);
  EXPECT_EQ(b.TCP_IPServer, "10.0.0.5");
  EXPECT_EQ(b.TCP_IPClient, "10.0.0.6");
}

TEST(InitData, ConfigSheetKeysInAnyCaseAndMissingKeysKeepDefaults) {
  Sheet s("CONFIG");
  // Keys come in lower and mixed case, the port is given as text, and an unknown key must be
  // ignored.
  s.SetText(0, 0, "timestep");
  s.SetFloat(1, 0, 0.2);
  s.SetText(0, 1, "TcpPortServer");
  s.SetText(1, 1, "8085");
  s.SetText(0, 2, "UNKNOWN");
  s.SetText(1, 2, "whatever");
  TInitData d;
  d.SetFromXLS(s);
  EXPECT_DOUBLE_EQ(d.TimeStep, 0.2);
  EXPECT_EQ(d.TCPportServer, 8085);
  // Keys not on the sheet keep their defaults, TimeOutput 5.0 and the caster file name.
  EXPECT_DOUBLE_EQ(d.TimeOutput, 5.0);
  EXPECT_EQ(d.FileNameCaster, "TavCaster_VR01.xlsx");
}

TEST(InitData, GetDirectoryFollowsProjectdir) {
  MessageRecorder rec;
  ScratchDir dir;
  // Without projectdir the temp folder is TMPDIR with a trailing slash, the log uses the same
  // folder, and warning 351 is reported.
  setenv("TMPDIR", dir.path().c_str(), 1);
  unsetenv("projectdir");
  TInitData::GetDirectory();
  EXPECT_EQ(TempDirectory, dir.path().string() + "/");
  EXPECT_EQ(LogDirectory, TempDirectory);
  EXPECT_TRUE(rec.Has(351, "W"));

  // projectdir without its log folder reports warning 352 and leaves the log in the temp folder.
  setenv("projectdir", (dir / "project").c_str(), 1);
  ResetReporter();  // the same text would be dropped as a repeat
  TInitData::GetDirectory();
  EXPECT_EQ(LogDirectory, TempDirectory);
  EXPECT_TRUE(rec.Has(352, "W"));

  // Once log/scutl exists under projectdir, the log moves there and message 30 is reported.
  std::filesystem::create_directories(dir / "project/log/scutl");
  TInitData::GetDirectory();
  EXPECT_EQ(LogDirectory, (dir / "project").string() + "/log/scutl/");
  EXPECT_TRUE(rec.Has(30, "M"));
  // Both variables are removed, so later tests see no leftover environment.
  unsetenv("projectdir");
  unsetenv("TMPDIR");
}

}  // namespace
}  // namespace tavora
