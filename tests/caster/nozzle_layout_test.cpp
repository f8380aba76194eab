// Nozzle rows per face and the "TAV_NOZZLE_LOC" sheet.
#include "caster/nozzle_layout.h"

#include <gtest/gtest.h>

#include "app/init_data.h"
#include "caster/caster.h"
#include "platform/workbook.h"
#include "test_support.h"

namespace tavora {
namespace {

// InitData sizes all three faces at once and resets every row it keeps. The row capacity,
// LenOfRow, starts at 10. For counts of 78, 78 and 3 it is expected to become 80, which covers the
// largest face in steps of ten.
TEST(NozzleLayout, InitDataSizesTheFacesAndResetsTheRows) {
  // The recorder captures messages raised during the test, so that the last one, code 20 with the
  // counts, can be checked at the end.
  test::MessageRecorder messages;
  TNozzleLayout layout;
  EXPECT_EQ(layout.LenOfRow, 10);
  layout.InitData(78, 78, 3);
  EXPECT_EQ(layout.GetNuRow(TSideType::SmallR), 78);
  EXPECT_EQ(layout.GetNuRow(TSideType::LargeR), 78);
  EXPECT_EQ(layout.GetNuRow(TSideType::Side), 3);
  EXPECT_EQ(layout.LenOfRow, 80);
  for (TSideType side : {TSideType::SmallR, TSideType::LargeR, TSideType::Side}) {
    for (int i = 0; i < layout.GetNuRow(side); ++i) {
      const TRowNozzle& row = layout.GetNozzle(i, side);
      // Rows reset by InitData read Nozzle "0" and zero Zone, Distance and TSurface, unlike
      // freshly added rows, which carry the TRowNozzle defaults (Distance 200, Zone 1).
      ASSERT_EQ(row.Nozzle, "0");
      ASSERT_EQ(row.Zone, 0);
      ASSERT_EQ(row.Distance, 0);
      ASSERT_EQ(row.TSurface, 0);
    }
  }
  // Asserting first keeps back() from being called on an empty list.
  ASSERT_FALSE(messages.Entries().empty());
  EXPECT_EQ(messages.Entries().back().code, 20);
  EXPECT_EQ(messages.Entries().back().text, "Set of Nozzle Numbers 78, 78, 3");

  // Again, smaller: exactly that many rows, reset, keeping what InitData does not touch.
  layout.GetNozzle(1, TSideType::Side).Z = 5000;
  // IDNozzle is set alongside Z to show that the second InitData resets Z but leaves IDNozzle as
  // it was.
  layout.GetNozzle(1, TSideType::Side).IDNozzle = 12;
  // A count of 0 is allowed and leaves the LargeR face empty.
  layout.InitData(2, 0, 2);
  EXPECT_EQ(layout.GetNuRow(TSideType::SmallR), 2);
  EXPECT_EQ(layout.GetNuRow(TSideType::LargeR), 0);
  EXPECT_EQ(layout.GetNozzle(1, TSideType::Side).Z, 0);
  EXPECT_EQ(layout.GetNozzle(1, TSideType::Side).IDNozzle, 12);
  // The index is checked against the face's count, not the capacity. Side holds 2 rows, so index 2
  // throws even though LenOfRow is still 80.
  EXPECT_THROW(layout.GetNozzle(2, TSideType::Side), std::out_of_range);
  // An empty face refuses every index, 0 included.
  EXPECT_THROW(layout.GetNozzle(0, TSideType::LargeR), std::out_of_range);
}

TEST(NozzleLayout, AddGrowsInStepsOfTenAndClearEmptiesOneFace) {
  TNozzleLayout layout;
  // The eleventh Add passes the first step of ten, so the capacity grows from 10 to 20.
  for (int i = 0; i < 11; ++i) layout.Add(TSideType::LargeR);
  EXPECT_EQ(layout.LenOfRow, 20);
  EXPECT_EQ(layout.GetNuRow(TSideType::LargeR), 11);
  EXPECT_EQ(layout.GetNozzle(10, TSideType::LargeR).Distance, 200);  // constructor defaults
  EXPECT_EQ(layout.GetNozzle(10, TSideType::LargeR).Zone, 1);
  layout.Add(TSideType::Side);
  // Clear empties only the named face; the one Side row added just before survives.
  layout.Clear(TSideType::LargeR);
  EXPECT_EQ(layout.GetNuRow(TSideType::LargeR), 0);
  EXPECT_EQ(layout.GetNuRow(TSideType::Side), 1);
  TRowNozzle row;
  row.Z = 42;
  layout.SetNozzle(0, TSideType::Side, row);
  EXPECT_EQ(layout.GetNozzle(0, TSideType::Side).Z, 42);
}

// Gives the layout an owner that holds a caster and the global strand and thickness. The sheet
// writer puts that thickness in column 2, and the reader uses strand and thickness to filter rows.
struct LayoutPlant {
  TInitData container;
  TNozzleLayout& layout;
  LayoutPlant(int strand = 1, int thickness = 200)
      : layout(*(container.VoNozzleLayout = std::make_unique<TNozzleLayout>())) {
    container.VoCaster = std::make_unique<TCaster>();
    container.VoCaster->Strand = strand;
    container.GlobalStrand = strand;
    container.GlobalThickness = thickness;
    // FOwner is the back-pointer through which the layout reaches the container's strand and
    // thickness.
    layout.FOwner = &container;
  }
};

TEST(NozzleLayout, WrittenFacesInOrderAndReadBack) {
  LayoutPlant source(1, 230);
  TNozzleLayout& layout = source.layout;
  // Two SmallR rows, one LargeR row and no Side rows give three sheet rows.
  layout.InitData(2, 1, 0);
  int n = 0;
  for (TSideType side : {TSideType::SmallR, TSideType::LargeR}) {
    for (int i = 0; i < layout.GetNuRow(side); ++i, ++n) {
      TRowNozzle& row = layout.GetNozzle(i, side);
      row.Segment = n + 1;
      // Z differs per row and has a fraction: 1000.5, 1250.5, 1500.5. A swapped or truncated value
      // shows up in the comparison after reading back.
      row.Z = 1000.5 + 250 * n;
      row.IDNozzle = 3 + n;
      row.Excentric = 12.5 * n;
      row.NumberNozzle = 4 + n;
      row.Zone = 2 + n;
      row.Pitch = 210.25;
      row.Distance = 180 + n;
      row.Angle = 90 + n;
      row.Experiment = 7;
    }
  }
  Workbook book;
  layout.GetToXLS(book.AddSheet("TAV_NOZZLE_LOC"));
  const Sheet& w = book.At(0);
  // Row 0 holds the headers, and rows 1 to 3 hold one nozzle row each.
  ASSERT_EQ(w.LastRow(), 3);
  // The header text is compared exactly as the writer spells it.
  EXPECT_EQ(w.AsText(8, 0), "EXCCENTRIC");
  // Column 14 is written in format F1 and holds 0 in every row (checked below).
  EXPECT_EQ(w.Find(14, 0)->format, CellFormat::F1);
  // Sheet row r maps to a face and a 1-based row: r 1 is SmallR row 1, r 2 is SmallR row 2, r 3 is
  // LargeR row 1. Face 0 is SmallR and face 1 is LargeR.
  const int location[] = {0, 0, 1};
  const int row_no[] = {1, 2, 1};
  for (int r = 1; r <= 3; ++r) {
    EXPECT_EQ(w.AsInteger(0, r), r);
    EXPECT_EQ(w.AsInteger(2, r), 230);
    EXPECT_EQ(w.AsInteger(3, r), location[r - 1]);
    EXPECT_EQ(w.AsInteger(4, r), row_no[r - 1]);
    EXPECT_EQ(w.AsFloat(14, r), 0);
  }

  // Saving to bytes and loading again checks that the values survive the file format, not just the
  // in-memory sheet.
  const Workbook back = Workbook::FromBytes(book.SaveToBytes());
  LayoutPlant target(1, 230);
  // The target is sized before reading, because the reader fills existing rows and refuses rows
  // past a face's count.
  target.layout.InitData(2, 1, 0);
  // A preset Experiment shows whether the reader overwrites that field.
  target.layout.GetNozzle(0, TSideType::SmallR).Experiment = 5;
  target.layout.SetFromXLS(back, 0);
  for (TSideType side : {TSideType::SmallR, TSideType::LargeR}) {
    for (int i = 0; i < layout.GetNuRow(side); ++i) {
      SCOPED_TRACE(testing::Message() << "face " << static_cast<int>(side) << " row " << i);
      const TRowNozzle& a = layout.GetNozzle(i, side);
      const TRowNozzle& b = target.layout.GetNozzle(i, side);
      EXPECT_EQ(b.Segment, a.Segment);
      EXPECT_EQ(b.Z, a.Z);
      EXPECT_EQ(b.IDNozzle, a.IDNozzle);
      EXPECT_EQ(b.Excentric, a.Excentric);
      EXPECT_EQ(b.NumberNozzle, a.NumberNozzle);
      EXPECT_EQ(b.Zone, a.Zone);
      EXPECT_EQ(b.Pitch, a.Pitch);
      EXPECT_EQ(b.Distance, a.Distance);
      EXPECT_EQ(b.Angle, a.Angle);
    }
  }
  // The experiment column is not read: rows keep their own numbers.
  EXPECT_EQ(target.layout.GetNozzle(0, TSideType::SmallR).Experiment, 5);
  // The second row keeps the 0 left by InitData, not the source's 7.
  EXPECT_EQ(target.layout.GetNozzle(1, TSideType::SmallR).Experiment, 0);
}

/// A nozzle-row sheet row of the default plant (strand 1, thickness 200) with all values.
void Row(Sheet& s, int r, const char* location, const char* row_no, const char* strand = "1",
         const char* thickness = "200") {
  s.SetInteger(0, r, r);
  s.SetText(1, r, strand);
  s.SetText(2, r, thickness);
  s.SetText(3, r, location);
  s.SetText(4, r, row_no);
  s.SetInteger(5, r, 2);
  // Z is 3000 plus the sheet row, so the value shows which row was taken: 3001 from row 1, 3010
  // from row 10.
  s.SetFloat(6, r, 3000 + r);
  s.SetInteger(7, r, 4);
  s.SetFloat(8, r, 0);
  s.SetInteger(9, r, 5);
  s.SetInteger(10, r, 6);
  s.SetFloat(11, r, 200);
  // Column 12 is read into Distance, so accepted rows get Distance 150.
  s.SetFloat(12, r, 150);
  s.SetFloat(13, r, 0);
}

// Rows 3, 4, 5 and 9 are filtered without a message. Rows 2, 6, 7 and 8 each raise one code-120
// message. Only rows 1 and 10 reach the layout.
TEST(NozzleLayout, SheetRowsFilteredAndCheckedOneByOne) {
  test::MessageRecorder messages;
  LayoutPlant plant;
  plant.layout.InitData(2, 2, 3);
  Workbook book;
  Sheet& s = book.AddSheet("TAV_NOZZLE_LOC");
  // Face 2 is Side, and row number 3 becomes index 2.
  Row(s, 1, "2", "3");              // third side row
  Row(s, 2, "2", "0");              // row 0: an error of that row
  Row(s, 3, "-1", "1");             // no face: skipped quietly
  Row(s, 4, "0", "1", "2");         // strand 2: skipped
  Row(s, 5, "0", "1", "1", "250");  // another thickness: skipped
  // Face 0, row 2 is SmallR index 1. With NUMBER_NOZZLES unreadable, none of its cells are stored,
  // so its Z stays 0.
  Row(s, 6, "0", "2");
  s.SetText(9, 6, "four");  // bad NUMBER_NOZZLES: the row is refused whole
  Row(s, 7, "3", "1");      // no such face
  Row(s, 8, "1", "9");      // past the face's rows
  Row(s, 9, "x", "1");      // unreadable face: skipped quietly
  // Face 1, row 2 is LargeR index 1, taken with Z 3010.
  Row(s, 10, "1", "2");
  plant.layout.SetFromXLS(book, 0);

  const TRowNozzle& side3 = plant.layout.GetNozzle(2, TSideType::Side);
  EXPECT_EQ(side3.Z, 3001);
  EXPECT_EQ(side3.Segment, 2);
  EXPECT_EQ(side3.IDNozzle, 4);
  EXPECT_EQ(side3.NumberNozzle, 5);
  EXPECT_EQ(side3.Zone, 6);
  EXPECT_EQ(side3.Distance, 150);
  // SmallR index 0 stays untouched: the only row aiming at it named row 0 or was filtered out.
  EXPECT_EQ(plant.layout.GetNozzle(0, TSideType::SmallR).Z, 0);
  const TRowNozzle& refused = plant.layout.GetNozzle(1, TSideType::SmallR);
  EXPECT_EQ(refused.Z, 0);
  EXPECT_EQ(refused.NumberNozzle, 0);
  EXPECT_EQ(plant.layout.GetNozzle(1, TSideType::LargeR).Z, 3010);
  // The four code-120 messages come from rows 2 (row 0), 6 (bad number), 7 (face 3) and 8 (row 9
  // of 2).
  EXPECT_EQ(messages.Count(120), 4);
  for (const auto& e : messages.Entries()) {
    if (e.code == 120) {
      // rfind with position 0 returns 0 only when the text starts with the prefix.
      EXPECT_EQ(e.text.rfind("XLS Rollers error", 0), 0u) << e.text;
    }
  }
}

// Sheet index -1, or an index past an empty workbook, reads nothing and raises no message, so the
// rows keep their reset Nozzle "0".
TEST(NozzleLayout, MissingSheetReadsNothing) {
  test::MessageRecorder messages;
  LayoutPlant plant;
  plant.layout.InitData(1, 1, 1);
  plant.layout.SetFromXLS(Workbook(), -1);
  plant.layout.SetFromXLS(Workbook(), 3);
  EXPECT_EQ(messages.Count(120), 0);
  EXPECT_EQ(plant.layout.GetNozzle(0, TSideType::SmallR).Nozzle, "0");
}

}  // namespace
}  // namespace tavora
