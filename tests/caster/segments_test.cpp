// The segment list: slot accessors and the "TAV_SEGMENT" sheet.
#include "caster/segments.h"

#include <gtest/gtest.h>

#include "app/init_data.h"
#include "platform/workbook.h"
#include "test_support.h"

namespace tavora {
namespace {

// The constructor names all 20 slots "Seg." plus their index, zeroes the ends and sets the count
// to 0.
TEST(Segments, ConstructorNamesTheSlots) {
  TSegments s;
  EXPECT_EQ(s.NSegments, 0);
  EXPECT_EQ(s.NameSgm[0], "Seg.0");
  EXPECT_EQ(s.NameSgm[19], "Seg.19");
  EXPECT_EQ(s.EndSegment[19], 0);
}

// Accessor indexes are clamped to 0 at the bottom. At the top they are clamped to NSegments
// itself, one past the last counted slot, and in every case to slot 19, the end of the store.
TEST(Segments, AccessorIndexesAreClampedIntoTheStore) {
  TSegments s;
  for (int i = 0; i < TSegments::kSlots; ++i) s.StartSegment[i] = 100.0 * i;
  s.NSegments = 14;
  EXPECT_EQ(s.GetStartSegment(-3), 0);
  // With 14 segments, index 50 is clamped to 14, giving slot 14's start, 1400.
  EXPECT_EQ(s.GetStartSegment(50), 1400);
  s.SetEndSegment(50, 9);
  EXPECT_EQ(s.EndSegment[14], 9);
  s.NSegments = 20;
  EXPECT_EQ(s.GetStartSegment(20), 1900);  // slot 20 would be past the store
  s.NSegments = 500;                       // set directly, past the store
  // NSegments of 500 exceeds the store, so index 300 lands on slot 19.
  s.SetFlow(300, 4.5);
  EXPECT_EQ(s.Flow[19], 4.5);
}

TEST(Segments, CountOutsideTheStoreIsBounded) {
  test::MessageRecorder messages;
  TSegments s;
  // SetNSegments keeps the count within 0 to 20. 20 itself is accepted without a message; 21 and
  // -4 are bounded and each raise code 586.
  s.SetNSegments(20);
  EXPECT_EQ(s.NSegments, 20);
  EXPECT_FALSE(messages.Has(586));
  s.SetNSegments(21);
  EXPECT_EQ(s.NSegments, 20);
  s.SetNSegments(-4);
  EXPECT_EQ(s.NSegments, 0);
  EXPECT_EQ(messages.Count(586), 2);
}

// Segments need only the owner's strand and thickness, which the writer puts in each row and the
// reader filters on; no caster is created.
struct SegmentPlant {
  TInitData container;
  TSegments segments;
  SegmentPlant(int strand = 1, int thickness = 200) {
    container.GlobalStrand = strand;
    container.GlobalThickness = thickness;
    segments.FOwner = &container;
  }
};

TEST(Segments, SheetWrittenAndReadBackRestoresWhatTheReaderTakes) {
  SegmentPlant source(2, 250);
  TSegments& s = source.segments;
  // The writer emits one row per counted segment, so NSegments of 3 gives sheet rows 1 to 3.
  s.NSegments = 3;
  for (int i = 0; i < 3; ++i) {
    s.NameSgm[i] = i == 0 ? "Mold" : "Seg." + std::to_string(i - 1);
    s.StartSegment[i] = 1000.5 * i;
    s.EndSegment[i] = 1000.5 * i + 900.25;
    s.WidthSegStart[i] = 211 - i;
    s.WidthSegEnd[i] = 210 - i;
    s.SoftReductionYes[i] = i == 2;
    s.SR_Width_Start_Min[i] = 195.5 + i;
    s.SR_Width_Start_Max[i] = 205;
    s.SR_Width_End_Min[i] = 190;
    s.SR_Width_End_Max[i] = 200;
  }
  Workbook book;
  s.GetToXLS(book.AddSheet("TAV_SEGMENT"));
  const Sheet& w = book.At(0);
  EXPECT_EQ(w.LastRow(), 3);
  EXPECT_EQ(w.AsText(0, 0), "SEGEMNT_ID");
  EXPECT_EQ(w.AsText(12, 0), "SR_WIDTH_END_MIN");
  EXPECT_EQ(w.AsText(13, 0), "SR_WIDTH_END_MAX");
  // Column 3 holds slot i as number i − 1, so the mould in slot 0 is written as -1.
  EXPECT_EQ(w.AsInteger(3, 1), -1);  // the mould
  EXPECT_EQ(w.AsInteger(1, 2), 2);
  EXPECT_EQ(w.AsInteger(2, 2), 250);

  const Workbook back = Workbook::FromBytes(book.SaveToBytes());
  SegmentPlant target(2, 250);
  TSegments& r = target.segments;
  r.SetFromXLS(back, 0);
  EXPECT_EQ(r.NSegments, 0);  // the count comes from the strand sheet, not from the rows
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r.NameSgm[i], s.NameSgm[i]);
    EXPECT_EQ(r.StartSegment[i], s.StartSegment[i]);
    EXPECT_EQ(r.EndSegment[i], s.EndSegment[i]);
    EXPECT_EQ(r.WidthSegStart[i], s.WidthSegStart[i]);
    EXPECT_EQ(r.WidthSegEnd[i], s.WidthSegEnd[i]);
    EXPECT_EQ(r.SoftReductionYes[i], s.SoftReductionYes[i]);
    EXPECT_EQ(r.SR_Width_Start_Min[i], s.SR_Width_Start_Min[i]);
    EXPECT_EQ(r.SR_Width_Start_Max[i], 0);  // columns 11 to 13 are not read
  }
  // Slot 3 has no sheet row and keeps its constructor name.
  EXPECT_EQ(r.NameSgm[3], "Seg.3");
}

/// A segment sheet row: strand, thickness, number, name, start.
void Row(Sheet& s, int r, const char* strand, const char* thickness, const char* number,
         const char* name, const char* start) {
  // Only columns 1 to 5 are filled, so widths and soft-reduction values of these rows read as 0.
  s.SetText(1, r, strand);
  s.SetText(2, r, thickness);
  s.SetText(3, r, number);
  s.SetText(4, r, name);
  s.SetText(5, r, start);
}

TEST(Segments, RowsAreFilteredByStrandThicknessAndNumber) {
  test::MessageRecorder messages;
  SegmentPlant plant(1, 200);
  Workbook book;
  Sheet& sheet = book.AddSheet("tav_segment");
  // A default TSegments writes the header row, so the rows below look like a written sheet.
  TSegments().GetToXLS(sheet);
  // Number -1 fills slot 0, and number n fills slot n + 1.
  Row(sheet, 1, "1", "200", "-1", "Mold", "0");
  Row(sheet, 2, "1", "200", "-2", "Minus two", "1");  // number below -1: ignored
  Row(sheet, 3, "1", "220", "0", "Thick", "2");       // another thickness
  Row(sheet, 4, "2", "200", "0", "Other", "3");       // another strand
  Row(sheet, 5, "1", "200", "0", "Seg.0", "5");
  // Number 19 would fill slot 20, which is past the store, so it raises the single code-587
  // message.
  Row(sheet, 6, "1", "200", "19", "Too far", "7");  // slot 20 is past the store
  Row(sheet, 7, "1", "200", "18", "Last", "8");
  // An unreadable strand reads as 1, which matches the plant, so the row fills slot 2.
  Row(sheet, 8, "x", "200", "1", "No strand", "9");    // unreadable strand: 1
  Row(sheet, 9, "1", "200", "2", "Bad start", "far");  // unreadable start: 0
  // A preset start in slot 1 shows that a matching row overwrites it with 5.
  plant.segments.StartSegment[1] = 55;
  plant.segments.SetFromXLS(book, 0);
  const TSegments& s = plant.segments;
  EXPECT_EQ(s.NameSgm[0], "Mold");
  EXPECT_EQ(s.StartSegment[0], 0);
  EXPECT_EQ(s.NameSgm[1], "Seg.0");
  EXPECT_EQ(s.StartSegment[1], 5);
  EXPECT_EQ(s.NameSgm[19], "Last");
  EXPECT_EQ(s.NameSgm[2], "No strand");
  EXPECT_EQ(s.NameSgm[3], "Bad start");
  EXPECT_EQ(s.StartSegment[3], 0);
  EXPECT_EQ(s.WidthSegStart[3], 0);
  // Only the row aiming past the store is reported. The rows with number -2, another strand or
  // another thickness are dropped silently.
  EXPECT_EQ(messages.Count(587), 1);
}

// Sheet row 4 has an unreadable thickness and number, and both fall back to the row index 4.
// Thickness 4 matches the plant, and number 4 fills slot 5.
TEST(Segments, UnreadableThicknessAndNumberFallBackToTheRowIndex) {
  SegmentPlant plant(1, 4);
  Workbook book;
  Sheet& sheet = book.AddSheet("TAV_SEGMENT");
  Row(sheet, 4, "1", "?", "?", "Row four", "40");  // thickness 4, number 4: slot 5
  // This overload reads from the sheet itself rather than from a workbook and index.
  plant.segments.SetFromXLS(sheet);
  EXPECT_EQ(plant.segments.NameSgm[5], "Row four");
  EXPECT_EQ(plant.segments.StartSegment[5], 40);
}

}  // namespace
}  // namespace tavora
