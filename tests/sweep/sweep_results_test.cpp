// The sweep's table and plots from the records in the point folders: statuses, numbers that
// read back exactly, CSV quoting, and one plot per figure and value of the further factors.
#include "sweep/sweep_results.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/workbook.h"
#include "sweep/sweep_api.h"
#include "sweep/sweep_point.h"

namespace tavora {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The plan has 2 × 2 × 2 = 8 points and reports only metallurgical_length; points are written by
// hand into a folder per process id.
class SweepResults : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tavora-sweep-results-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    plan_ = ParseSweepPlan(R"({"name": "t", "report": ["metallurgical_length"], "factors": [
        {"name": "speed", "values": [1.0, 1.2]},
        {"name": "superheat", "values": [20, 40]},
        {"name": "cooling", "values": [0.9, 1.1]}]})", ".");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes a point's record the way a point's process leaves it: inputs, status, figures and one
  // warning. The warning holds a comma and quotes so that CSV quoting is exercised.
  void Record(std::size_t point, const json& figures, const json& inputs) {
    const fs::path folder = PointFolder(dir_, point);
    fs::create_directories(folder);
    std::ofstream(folder / kPointResultFile)
        << json{{"inputs", inputs}, {"status", "steady"}, {"figures", figures},
                {"warnings", {"W1: a, \"quoted\" warning"}}}.dump();
  }

  fs::path dir_;
  TSweepPlan plan_;
};

TEST_F(SweepResults, TableShowsEachPointsRecordOrWhyItHasNone) {
  // 0.1 + 0.2 is 0.30000000000000004, not 0.3, so a shorter printing would not read back equal.
  const double awkward = 0.1 + 0.2;  // needs all 17 digits to read back
  Record(0, {{"metallurgical_length", awkward}, {"shell_mould_exit_side", nullptr}, {"zone_1_end", 950.5}},
         plan_.PointInputs(0));
  // Point 1's folder holds point 2's inputs. That record is not taken as point 1's, whose row
  // reads "not computed".
  Record(1, {{"metallurgical_length", 1}}, plan_.PointInputs(2));  // a record of another point
  fs::create_directories(PointFolder(dir_, 2));
  // A failure file in point 2's folder makes its row "failed", with the file's text, trailing
  // newline removed, in the last column.
  std::ofstream(PointFolder(dir_, 2) / kPointFailureFile) << "the point's process was killed by signal 9\n";

  const TSweepTable table = BuildSweepTable(plan_, dir_);
  // One row per point of the plan, whether or not it has a record.
  ASSERT_EQ(table.Rows.size(), 8u);
  EXPECT_EQ(table.Rows[0].Status, "steady");
  EXPECT_EQ(table.Rows[1].Status, "not computed");
  EXPECT_EQ(table.Rows[2].Status, "failed");
  // Figures a record carries beyond the reported ones become columns too; zone_1_end ends the
  // list.
  EXPECT_EQ(table.FigureKeys.back(), "zone_1_end");

  const auto rows = ParseCsv(SweepCsv(table));
  // A header row plus eight point rows.
  ASSERT_EQ(rows.size(), 9u);
  const auto& header = rows[0];
  const auto column = [&](const std::string& key) {
    return static_cast<std::size_t>(std::find(header.begin(), header.end(), key) - header.begin());
  };
  ASSERT_LT(column("metallurgical_length"), header.size());
  // Exact equality: the CSV writes enough digits for the double to read back unchanged.
  EXPECT_EQ(std::stod(rows[1][column("metallurgical_length")]), awkward);
  // A null figure becomes an empty cell.
  EXPECT_EQ(rows[1][column("shell_mould_exit_side")], "");
  // Factor values are written in their shortest form, "1" rather than "1.0".
  EXPECT_EQ(rows[1][column("speed")], "1");
  EXPECT_EQ(rows[1][column("cooling")], "0.9");
  EXPECT_EQ(rows[1].back(), "W1: a, \"quoted\" warning");
  EXPECT_EQ(rows[3][column("status")], "failed");
  EXPECT_EQ(rows[3].back(), "the point's process was killed by signal 9");
  // Every row, including a failed one's, has as many cells as the header.
  for (const auto& r : rows) EXPECT_EQ(r.size(), header.size());

  const Workbook book = Workbook::FromBytes(SweepWorkbook(table).SaveToBytes());
  const Sheet& sheet = book.At(book.FindSheet("SWEEP"));
  // The workbook keeps the 15 to 16 digits a spreadsheet shows; the CSV file keeps them all.
  EXPECT_DOUBLE_EQ(*sheet.AsFloat(static_cast<int>(column("metallurgical_length")), 1), awkward);
  EXPECT_EQ(sheet.AsText(static_cast<int>(column("status")), 3), "failed");
}

TEST_F(SweepResults, OnePlotPerReportedFigureAndValueOfTheThirdFactorInBothForms) {
  // Each point gets a distinct length, 10000 + 100 × i.
  for (std::size_t i = 0; i < plan_.PointCount(); ++i)
    Record(i, {{"metallurgical_length", 10000.0 + 100 * i}}, plan_.PointInputs(i));
  const auto names = WriteSweepPlots(plan_, BuildSweepTable(plan_, dir_), dir_ / "plots");
  // One plot per value of the third factor, named figure_factor-value.
  EXPECT_EQ(names, (std::vector<std::string>{"metallurgical_length_cooling-0.9", "metallurgical_length_cooling-1.1"}));
  for (const auto& n : names) {
    const std::string png = [&] {
      std::ifstream in(dir_ / "plots" / (n + ".png"), std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    // Bytes 1 to 3 of the PNG signature spell "PNG"; byte 0 is not text.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    std::ifstream svg(dir_ / "plots" / (n + ".svg"));
    std::string first;
    std::getline(svg, first);
    EXPECT_NE(first.find("<?xml"), std::string::npos);
  }
}

}  // namespace
}  // namespace tavora
