// The "TAV_QUALITY" sheet: plant-wide rows, a steel's own rows over them, and refused values
// that leave the value before them.
#include <gtest/gtest.h>

#include "platform/workbook.h"
#include "quality/quality_settings.h"
#include "test_support.h"

namespace tavora {
namespace {

// Puts a header row of KEY, VALUE and STEEL_ID in row 0, then one row per tuple from row 1 down.
// The steel id is written as an integer, not as text.
Sheet QualitySheet(std::initializer_list<std::tuple<const char*, const char*, int>> rows) {
  Sheet s("TAV_QUALITY");
  s.SetText(0, 0, "KEY");
  s.SetText(1, 0, "VALUE");
  s.SetText(2, 0, "STEEL_ID");
  int r = 1;
  for (const auto& [key, value, steel] : rows) {
    s.SetText(0, r, key);
    s.SetText(1, r, value);
    s.SetInteger(2, r, steel);
    ++r;
  }
  return s;
}

TEST(QualitySettings, SteelRowsOverPlantRows) {
  const Sheet s = QualitySheet({{"SR_FS_START", "0.4", 0},
                                {"SR_TOTAL_REDUCTION", "6", 0},
                                {"sr_total_reduction", "3.5", 1012},  // keys in any case
                                {"TROUGH_LOW", "650", 1012},
                                {"TROUGH_HIGH", "850", 1012},
                                {"ZONE_BAND", "20", 77}});
  // Steel 5 has no rows of its own, so only the steel-0 rows apply. The ZONE_BAND row of steel 77
  // is ignored, and the band keeps 50.
  const TQualitySettings plant = ReadQualitySheet(s, 5);
  EXPECT_DOUBLE_EQ(plant.SoftReductionStart, 0.4);
  EXPECT_DOUBLE_EQ(plant.TotalReduction, 6);
  EXPECT_DOUBLE_EQ(plant.ZoneBand, 50);
  // With no trough rows for this steel, the low limit comes from the second argument and the high
  // limit from the first.
  EXPECT_DOUBLE_EQ(plant.TroughLowOr(800, 700), 700) << "unset: from the surface limits";
  EXPECT_DOUBLE_EQ(plant.TroughHighOr(900, 800), 900);
  // For steel 1012, its lowercase total-reduction row replaces the plant's 6 with 3.5.
  // SoftReductionStart still comes from the plant row, as 0.4.
  const TQualitySettings steel = ReadQualitySheet(s, 1012);
  EXPECT_DOUBLE_EQ(steel.SoftReductionStart, 0.4);
  EXPECT_DOUBLE_EQ(steel.TotalReduction, 3.5);
  EXPECT_DOUBLE_EQ(steel.TroughLowOr(800, 700), 650);
  EXPECT_DOUBLE_EQ(steel.TroughHighOr(900, 800), 850);
}

TEST(QualitySettings, BadRowsRefusedOnceEachValueBeforeStays) {
  test::MessageRecorder rec;
  const Sheet s = QualitySheet({{"SR_FS_END", "0.8", 0},
                                {"SR_FS_END", "abc", 0},     // not a number
                                {"REHEAT_RISE_MAX", "-5", 0},  // outside its range
                                {"SR_FS_START", "0.85", 0},  // start not below the end
                                {"NO_SUCH_KEY", "1", 0}});
  // Four rows are refused, each with one message 656: "abc", −5, a start of 0.85 that is not below
  // the end of 0.8, and the unknown key. The end keeps the 0.8 of its earlier row, while the start
  // and ReheatRise keep the 0.3 and 100 they have when no row sets them.
  const TQualitySettings q = ReadQualitySheet(s, 0);
  EXPECT_DOUBLE_EQ(q.SoftReductionEnd, 0.8);
  EXPECT_DOUBLE_EQ(q.SoftReductionStart, 0.3);
  EXPECT_DOUBLE_EQ(q.ReheatRise, 100);
  EXPECT_EQ(rec.Count(656), 4);
}

TEST(QualitySettings, WrittenSheetReadsBack) {
  TQualitySettings q;
  q.TotalReduction = 5.5;
  q.TroughHigh = 880;
  Sheet s("TAV_QUALITY");
  WriteQualitySheet(q, s);
  // Read as steel 1, the written rows still apply, so the written values serve as plant-wide rows.
  const TQualitySettings back = ReadQualitySheet(s, 1);
  EXPECT_DOUBLE_EQ(back.TotalReduction, 5.5);
  EXPECT_DOUBLE_EQ(back.TroughHigh, 880);
}

}  // namespace
}  // namespace tavora
