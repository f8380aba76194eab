// Reading transient files: held and interpolated columns, clock times, the workbook sheet, and
// every kind of bad input named by file, row and column.
#include "transient/transient_series.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/workbook.h"
#include "test_support.h"

namespace tavora {
namespace {

std::filesystem::path WriteText(const test::ScratchDir& dir, const std::string& name,
                                const std::string& text) {
  const auto file = dir / name;
  std::ofstream(file) << text;
  return file;
}

double NumberAt(const TTransientSeries& s, const std::string& name, double t) {
  for (std::size_t c = 0; c < s.Columns.size(); ++c)
    if (s.Columns[c].Spec.Name == name) {
      const auto v = s.ValueAt(c, t);
      return v ? std::get<double>(*v) : -1.0;
    }
  ADD_FAILURE() << "no column " << name;
  return -1.0;
}

// speed holds each value; tcast is interpolated between the rows that have one (row 3 has none).
TEST(TransientSeries, HoldsAndInterpolates) {
  test::ScratchDir dir;
  const auto file = WriteText(dir, "t.csv",
                              "# a comment line\n"
                              "time,speed,tcast:linear\n"
                              "0,1.0,1560\n"
                              "60,0.7,\n"
                              "120,,1540\n");
  const TTransientSeries s = ReadTransientFile(file);
  ASSERT_TRUE(s.Problems.empty()) << s.ProblemTexts().front();
  ASSERT_EQ(s.Times.size(), 3u);
  EXPECT_EQ(s.SourceRows.front(), 3);  // the file's line of the first row
  EXPECT_DOUBLE_EQ(s.Duration(), 120);
  const struct {
    double t, speed, tcast;
  } cases[] = {{0, 1.0, 1560}, {59.9, 1.0, 1560 - 20 * 59.9 / 120}, {60, 0.7, 1550},
               {90, 0.7, 1545}, {120, 0.7, 1540},  {500, 0.7, 1540}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_DOUBLE_EQ(NumberAt(s, "speed", c.t), c.speed);
    EXPECT_NEAR(NumberAt(s, "tcast", c.t), c.tcast, 1e-9);
  }
  EXPECT_EQ(NumberAt(s, "speed", -1), -1.0);  // nothing before the first row
  EXPECT_EQ(s.RowsReached(60), 2);
}

// Clock times count from the first row and pass midnight; ";" separates when "," does not; a
// date before the clock time is read as well.
TEST(TransientSeries, ClockTimesFromTheFirstRow) {
  test::ScratchDir dir;
  const auto file = WriteText(dir, "clock.csv",
                              "time;speed;heat;grade\n"
                              "23:59:30;1.0;4711;S235\n"
                              "00:00:30;0.9;4712;355\n");
  const TTransientSeries s = ReadTransientFile(file);
  ASSERT_TRUE(s.Problems.empty()) << s.ProblemTexts().front();
  ASSERT_EQ(s.Times.size(), 2u);
  EXPECT_DOUBLE_EQ(s.Times[1], 60);
  const auto grade = s.ValueAt(2, 60);  // speed, heat, grade
  ASSERT_TRUE(grade);
  EXPECT_EQ(std::get<std::string>(*grade), "355");  // a number in a text column stays a name

  const auto dated = ReadTransientFile(WriteText(dir, "dated.csv",
                                                 "time,speed\n"
                                                 "2026-12-14 23:59:00,1\n"
                                                 "2026-12-15T00:01:00,1\n"));
  ASSERT_EQ(dated.Times.size(), 2u);
  EXPECT_DOUBLE_EQ(dated.Times[1], 120);
}

TEST(TransientSeries, WorkbookSheetWithDateTimes) {
  test::ScratchDir dir;
  Workbook book;
  book.AddSheet("Notes").SetText(0, 0, "not this sheet");
  Sheet& sheet = book.AddSheet("TRANSIENT");
  sheet.SetText(0, 0, "Time");
  sheet.SetText(1, 0, "Speed:linear");
  sheet.SetText(2, 0, "zone3.flow");
  const double serial = 46370.5;  // noon of a day
  sheet.SetDate(0, 1, serial);
  sheet.SetFloat(1, 1, 1.0);
  sheet.SetFloat(2, 1, 55);
  sheet.SetDate(0, 2, serial + 120.0 / 86400);
  sheet.SetFloat(1, 2, 0.8);
  book.Save(dir / "t.xlsx");
  const TTransientSeries s = ReadTransientFile(dir / "t.xlsx");
  ASSERT_TRUE(s.Problems.empty()) << s.ProblemTexts().front();
  ASSERT_EQ(s.Times.size(), 2u);
  EXPECT_NEAR(s.Times[1], 120, 1e-3);
  EXPECT_NEAR(NumberAt(s, "speed", 60), 0.9, 1e-6);
  EXPECT_DOUBLE_EQ(NumberAt(s, "zone3.flow", 100), 55);  // held
}

// Each bad input is named by row and column; what fits is kept, a bad cell leaves its column
// holding the last good value.
TEST(TransientSeries, BadInputNamesRowAndColumn) {
  const struct {
    const char* what;
    const char* text;
    int row;
    const char* column;
    const char* says;
    std::size_t rows_kept;
  } cases[] = {
      {"row out of order", "time,speed\n0,1\n60,0.9\n30,0.8\n", 4, "time", "out of order", 2},
      {"value out of range", "time,speed\n0,1\n60,12\n", 3, "speed", "outside", 2},
      {"text in a number column", "time,speed\n0,1\n60,fast\n", 3, "speed", "not a number", 2},
      {"fraction of a whole number", "time,mode\n0,2.5\n", 2, "mode", "whole number", 1},
      {"unknown column", "time,speeed\n0,1\n", 1, "B", "not a known column", 1},
      {"zone numbered from 0", "time,zone0.flow\n0,1\n", 1, "B", "not a known column", 1},
      {"time that is no time", "time,speed\n0,1\nsoon,1\n", 3, "time", "not a time", 1},
      {"no time column", "speed\n1\n", 1, "time", "no column", 0},
  };
  test::ScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto file = WriteText(dir, "bad.csv", c.text);
    const TTransientSeries s = ReadTransientFile(file);
    ASSERT_EQ(s.Problems.size(), 1u);
    EXPECT_EQ(s.Problems[0].Row, c.row);
    EXPECT_EQ(s.Problems[0].Column, c.column);
    EXPECT_NE(s.Problems[0].Text.find(c.says), std::string::npos) << s.Problems[0].Text;
    EXPECT_EQ(s.Times.size(), c.rows_kept);
    const std::string line = s.ProblemTexts()[0];
    EXPECT_NE(line.find(file.string()), std::string::npos) << line;
  }
  // The bad speed of row 3 leaves row 2's value standing.
  const auto s = ReadTransientFile(WriteText(dir, "held.csv", "time,speed\n0,1\n60,fast\n"));
  EXPECT_DOUBLE_EQ(NumberAt(s, "speed", 60), 1.0);
}

TEST(TransientSeries, MissingOrBrokenFile) {
  test::ScratchDir dir;
  const auto missing = ReadTransientFile(dir / "nowhere.csv");
  ASSERT_EQ(missing.Problems.size(), 1u);
  EXPECT_NE(missing.ProblemTexts()[0].find("nowhere.csv: the file does not exist"),
            std::string::npos);
  const auto broken = ReadTransientFile(WriteText(dir, "broken.xlsx", "not a zip"));
  ASSERT_EQ(broken.Problems.size(), 1u);
  EXPECT_NE(broken.Problems[0].Text.find("cannot be read"), std::string::npos);
  EXPECT_TRUE(broken.Empty());
}

}  // namespace
}  // namespace tavora
