// The heat's quality log: crossings counted once per crossing, the time spent crossed, the worst
// value, the window's span; written whole as a workbook and a page.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/workbook.h"
#include "quality/quality_heat_log.h"
#include "test_support.h"

namespace tavora {
namespace {

// Builds one pass's state with a single zone indicator banded 950 to 1050. Crossed is worked out
// here from the value, so exactly 950 or 1050 counts as inside. The window runs 3000 mm from
// window_start, so a start of 14000 gives an end of 17000.
TQualityState State(double time, double zone_value, double window_start) {
  TQualityState s;
  s.RunTime = time;
  s.Plan.Window = {window_start, window_start + 3000};
  TIndicator x;
  x.Key = "zone/1";
  x.Label = "Zone 1 surface";
  x.Unit = "°C";
  x.Group = TIndicatorGroup::Zone;
  x.Low = 950, x.High = 1050;
  x.Value = zone_value;
  x.Judged = true;
  x.Crossed = zone_value < x.Low || zone_value > x.High;
  s.Indicators.push_back(x);
  return s;
}

TEST(QualityHeatLog, CrossingsTimeWorstAndWindow) {
  TQualityHeatLog log(4711, 1012);
  // 0 s inside, 10 s and 20 s below (930 the worst), 30 s inside, 40 s above, 50 s inside.
  const double values[] = {1000, 940, 930, 1000, 1060, 1000};
  // Passes come at 0, 10, …, 50 s with window starts 14000 to 14500. The ends are then 17000 to
  // 17500, whose mean is the 17250 checked below.
  for (int n = 0; n < 6; ++n) log.Add(State(10.0 * n, values[n], 14000 + 100 * n));
  const TIndicatorRecord& r = log.Records().at("zone/1");
  EXPECT_EQ(r.Crossings, 2);
  EXPECT_DOUBLE_EQ(r.CrossedTime, 30);  // 10 → 30 s and 40 → 50 s
  EXPECT_DOUBLE_EQ(r.Worst, 930);
  EXPECT_DOUBLE_EQ(r.WorstTime, 20);
  EXPECT_EQ(r.Judged, 6);
  const auto span = log.WindowSpan();
  EXPECT_EQ(span.Count, 6);
  EXPECT_DOUBLE_EQ(span.StartMin, 14000);
  EXPECT_DOUBLE_EQ(span.StartMax, 14500);
  EXPECT_DOUBLE_EQ(span.EndMean, 17250);
  // Row 2 is the 20 s pass at 930, with one crossed indicator in the zone group. Row 3 is the 30 s
  // pass at 1000, back inside with none.
  EXPECT_EQ(log.Rows()[2].Groups[static_cast<int>(TIndicatorGroup::Zone)], 1);
  EXPECT_EQ(log.Rows()[3].Groups[static_cast<int>(TIndicatorGroup::Zone)], 0);
}

TEST(QualityHeatLog, WrittenWholeAndAnEarlierReportKept) {
  test::ScratchDir dir;
  TQualityHeatLog log(4711, 1012);
  log.Add(State(0, 1000, 14000));
  log.Add(State(10, 900, 14100));
  // Writing twice under the same tag and heat must not overwrite the first report. The second call
  // has to come back with another path.
  const auto first = log.Write(dir.path(), "01");
  const auto second = log.Write(dir.path(), "01");
  EXPECT_EQ(first.filename(), "Quality01_4711.xlsx");
  EXPECT_NE(second, first);
  const Workbook book = Workbook::Open(first);
  const Sheet& rows = book.At(book.FindSheet("QUALITY_LOG"));
  EXPECT_EQ(rows.LastRow(), 2);
  // With two passes added, the last row is 2. The 14100 found there is the window start of the
  // second pass, the one at 10 s.
  EXPECT_DOUBLE_EQ(rows.AsFloat(3, 2).value_or(0), 14100);
  const Sheet& report = book.At(book.FindSheet("QUALITY"));
  EXPECT_EQ(report.AsText(0, 9), "Zone 1 surface");
  // The one crossing is the 10 s pass, where 900 lies below the low limit of 950.
  EXPECT_EQ(report.AsInt(5, 9).value_or(-1), 1);
  std::ifstream page(std::filesystem::path(first).replace_extension(".html"));
  std::stringstream html;
  html << page.rdbuf();
  EXPECT_NE(html.str().find("Quality report, heat 4711"), std::string::npos);
  EXPECT_NE(html.str().find("class=\"crossed\""), std::string::npos);
}

}  // namespace
}  // namespace tavora
