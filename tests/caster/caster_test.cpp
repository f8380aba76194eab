// Caster geometry: computed lengths and the caster, strand and pyrometer sheets.
#include "caster/caster.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/init_data.h"
#include "caster/heat.h"
#include "caster/nozzle_layout.h"
#include "platform/logger.h"
#include "platform/workbook.h"
#include "solver/slab.h"
#include "test_support.h"

namespace tavora {
namespace {

// A default caster carries its own geometry, and the three lengths build on one another:
// EndRadius, then EndCage adds the straight part, then Length adds the burning part. After the
// calls, the cached FLength, FEndRadius and FEndCage hold the same integers.
TEST(Caster, ConstructorGeometryGivesTheMachineLengths) {
  TCaster caster;
  // arc = 8000 · π/2 · 65.3091/90 = 9118.87…; + mould 900 = 10018.87…
  EXPECT_EQ(caster.EndRadius(), 10018);
  EXPECT_EQ(caster.EndCage(), 10718);  // + straight part 700
  EXPECT_EQ(caster.Length(), 12073);   // + burning 1355
  // The cached fields must stay equal to what the accessors return, so a change to one of the sums
  // has to keep both in step.
  EXPECT_EQ(caster.FLength, 12073);
  EXPECT_EQ(caster.FEndRadius, 10018);
  EXPECT_EQ(caster.FEndCage, 10718);
}

// With Angle 0 the arc term vanishes, so EndRadius is the mould height alone: 900.9999 gives 900,
// not 901. With StraightPart and Burning at 0, Length equals EndRadius.
TEST(Caster, LengthsAreTruncatedNotRounded) {
  TCaster caster;
  caster.Angle = 0;
  caster.MoldHeight = 900.9999;
  caster.StraightPart = 0;
  caster.Burning = 0;
  EXPECT_EQ(caster.EndRadius(), 900);
  EXPECT_EQ(caster.Length(), 900);
  // The parts are summed in extended precision: the stored 0.1, 0.2 and 0.7 add up to
  // 0.99999999999999997…, which truncates to 0 (double sums would round up to 1 first).
  caster.MoldHeight = 0.1;
  // The top straight and top curve parts are summed into EndRadius along with the mould height;
  // the fallback sum in the test below also shows this.
  caster.Length_Top_Straight = 0.2;
  caster.Top_CURVE_PART = 0.7;
  EXPECT_EQ(caster.EndRadius(), 0);
}

/// A container with the caster of the model and its strand.
struct Plant {
  // The container owns the caster through its VoCaster pointer; caster is only a reference to that
  // object.
  TInitData container;
  TCaster& caster;
  // The new caster is stored in the container and the reference is bound in one expression. The
  // FOwner links on the caster and its segments point back to the container, so that reading can
  // see GlobalStrand, the strand whose pyrometer rows are taken.
  explicit Plant(int strand = 1) : caster(*(container.VoCaster = std::make_unique<TCaster>())) {
    container.GlobalStrand = strand;
    caster.FOwner = &container;
    caster.VSegments->FOwner = &container;
  }
};

/// Caster, strand and pyrometer sheets at indexes 0, 1, 2.
Workbook ThreeSheets() {
  // The sheet indexes passed to GetToXLS and SetFromXLS pick these sheets; -1 or a missing index
  // skips that sheet, as the later tests show.
  Workbook book;
  book.AddSheet("TAV_CASTER");
  book.AddSheet("TAV_STRAND");
  book.AddSheet("TAV_PYROMETERS");
  return book;
}

// Every field gets a value that differs from the defaults, so a dropped, misspelt or swapped key
// shows up as a failed check.
TEST(Caster, SheetsWrittenAndReadBackRestoreEveryReadValue) {
  Plant source;
  TCaster& c = source.caster;
  c.ID = 7;
  c.Name = "Line 3";
  c.NuStrand = 4;
  c.Strand = 1;
  c.CasterType = TCasterType::ctBloom;
  c.MoldHeight = 800.5;
  c.Length_Top_Straight = 1200.25;
  c.Top_CURVE_PART = 1500;
  c.Top_Angle = 7.5;
  c.Radius = 10500;
  c.Angle = 55.125;
  c.Bottom_Curve_Part = 2000;
  c.BOTTOM_Angle = 12.25;
  c.StraightPart = 6000;
  c.Burning = 1400;
  c.Thicknessblank = 220;
  c.Widthblankmin = 900;
  c.Widthblankmax = 1650;
  c.VSegments->NSegments = 12;
  c.NumberOfCircuts = 15;
  c.NumberOfNozzles_SR = 60;
  c.NumberOfNozzles_LR = 61;
  c.NumberOfNozzles_SIDE = 4;
  c.NumberOfRollers_SR = 70;
  c.NumberOfRollers_LR = 71;
  c.NumberOfRollers_SIDE = 2;
  c.NUMBERTHERMOCOUPLEBPS = 24;
  c.NumberPyrometers = 3;
  c.SidePyrometers = {TOrderType::otLarge, TOrderType::otSmall, TOrderType::otRight,
                      TOrderType::otSmall, TOrderType::otSmall};
  c.PozitionPyrometers = {12000.5, 16000, 21000, 0, 0};

  Workbook book = ThreeSheets();
  c.GetToXLS(book, 0, 1, 2);
  // The strand sheet holds keys in row 0 and values in row 1; keys are written in format F1 and
  // values in the default format.
  EXPECT_EQ(book.At(1).AsText(17, 0), "NumberOfSegments");
  EXPECT_EQ(book.At(1).Find(17, 0)->format, CellFormat::F1);
  EXPECT_EQ(book.At(1).Find(17, 1)->format, CellFormat::Default);
  // The pyrometer sheet has a key row plus one row per counted pyrometer: NumberPyrometers 3 gives
  // LastRow 3, although five slots are filled.
  EXPECT_EQ(book.At(2).LastRow(), 3);

  // The book goes through bytes and back, so the check covers the file format and not only the
  // cells in memory.
  const Workbook back = Workbook::FromBytes(book.SaveToBytes());
  Plant target;
  TCaster& r = target.caster;
  r.SetFromXLS(back, 0, 1, 2);
  EXPECT_EQ(r.ID, 7);
  EXPECT_EQ(r.Name, "Line 3");
  EXPECT_EQ(r.NuStrand, 4);
  EXPECT_EQ(r.CasterType, TCasterType::ctBloom);
  EXPECT_EQ(r.MoldHeight, 800.5);
  EXPECT_EQ(r.Length_Top_Straight, 1200.25);
  EXPECT_EQ(r.Top_CURVE_PART, 1500);
  EXPECT_EQ(r.Top_Angle, 7.5);
  EXPECT_EQ(r.Radius, 10500);
  EXPECT_EQ(r.Angle, 55.125);
  EXPECT_EQ(r.Bottom_Curve_Part, 2000);
  EXPECT_EQ(r.BOTTOM_Angle, 12.25);
  EXPECT_EQ(r.StraightPart, 6000);
  EXPECT_EQ(r.Burning, 1400);
  // FLength is never set on either caster; it is derived from the geometry that was read, so it
  // must match the writer's.
  EXPECT_EQ(r.FLength, c.FLength);
  EXPECT_EQ(r.Thicknessblank, 220);
  EXPECT_EQ(r.Widthblankmin, 900);
  EXPECT_EQ(r.Widthblankmax, 1650);
  EXPECT_EQ(r.VSegments->NSegments, 12);
  EXPECT_EQ(r.NumberOfCircuts, 15);
  EXPECT_EQ(r.NumberOfNozzles_SR, 60);
  EXPECT_EQ(r.NumberOfNozzles_LR, 61);
  EXPECT_EQ(r.NumberOfNozzles_SIDE, 4);
  EXPECT_EQ(r.NumberOfRollers_SR, 70);
  EXPECT_EQ(r.NumberOfRollers_LR, 71);
  EXPECT_EQ(r.NumberOfRollers_SIDE, 2);
  EXPECT_EQ(r.NUMBERTHERMOCOUPLEBPS, 24);
  EXPECT_EQ(r.NumberPyrometers, 3);
  // Only the first NumberPyrometers slots are written, so only those three are compared.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r.SidePyrometers[i], c.SidePyrometers[i]) << i;
    EXPECT_EQ(r.PozitionPyrometers[i], c.PozitionPyrometers[i]) << i;
  }
  EXPECT_EQ(r.Length(), c.Length());
}

/// A strand sheet with the writer's keys and the given text in every value cell of row 1.
Workbook StrandSheetOf(const char* value) {
  // A default caster writes only the strand sheet, to get the writer's keys in row 0. Value
  // columns 0 to 26 of row 1 are then overwritten; column 26 holds the pyrometer count, as a later
  // test shows.
  Workbook book = ThreeSheets();
  TCaster().GetToXLS(book, -1, 1, -1);
  Sheet& s = book.At(1);
  for (int c = 0; c <= 26; ++c) s.SetText(c, 1, value);
  return book;
}

// Every strand value is unreadable, so each field takes its reading fallback. These fallbacks are
// not the constructor's values, except Angle, which has no fallback here and keeps 65.3091 in the
// arc term.
TEST(Caster, BadStrandCellsTakeTheFallbackGeometry) {
  Plant plant;
  plant.caster.SetFromXLS(StrandSheetOf("n/a"), -1, 1, -1);
  const TCaster& c = plant.caster;
  EXPECT_EQ(c.MoldHeight, 900);
  EXPECT_EQ(c.Length_Top_Straight, 2436);
  EXPECT_EQ(c.Top_CURVE_PART, 1998);
  EXPECT_EQ(c.Top_Angle, 9.5411);
  EXPECT_EQ(c.Radius, 8000);
  EXPECT_EQ(c.Bottom_Curve_Part, 3193.11);
  EXPECT_EQ(c.BOTTOM_Angle, 15.1498);
  EXPECT_EQ(c.StraightPart, 7000);
  EXPECT_EQ(c.Thicknessblank, 200);
  EXPECT_EQ(c.Widthblankmin, 800);
  EXPECT_EQ(c.Widthblankmax, 1500);
  EXPECT_EQ(c.VSegments->NSegments, 14);
  EXPECT_EQ(c.NumberOfCircuts, 17);
  EXPECT_EQ(c.NumberOfNozzles_SIDE, 3);
  EXPECT_EQ(c.NUMBERTHERMOCOUPLEBPS, 30);
  EXPECT_EQ(c.NumberPyrometers, 0);
  // 9118.87 + 900 + 2436 + 1998 + 3193.11 = 17645.98…
  EXPECT_EQ(plant.caster.EndRadius(), 17645);
  // 17645 + StraightPart 7000 = 24645.
  EXPECT_EQ(plant.caster.EndCage(), 24645);
  // 26000 − 24645 = 1355, the same burning part as the default caster.
  EXPECT_EQ(plant.caster.Length(), 26000);
}

// Key lookup ignores case, and only the last data row is read. Row 1 is all "1", row 2 sets only
// the radius, and row 3 sets the radius and the nozzle count.
TEST(Caster, StrandKeysInAnyCaseAndTheLastDataRow) {
  Plant plant;
  Workbook book = StrandSheetOf("1");
  Sheet& s = book.At(1);
  s.SetText(7, 0, "radius");
  s.SetText(19, 0, "NUMBEROFNOZZLES_SR");
  s.SetText(8, 0, "ANGLE_OF_ARC");  // not the key: Angle keeps its value
  // These cells extend the sheet to row 3, which becomes the data row; row 1's values are then not
  // read at all.
  s.SetFloat(7, 2, 9000);
  s.SetFloat(7, 3, 9500);
  s.SetInteger(19, 3, 64);
  plant.caster.SetFromXLS(book, -1, 1, -1);
  EXPECT_EQ(plant.caster.Radius, 9500);
  EXPECT_EQ(plant.caster.NumberOfNozzles_SR, 64);
  // The key no longer matches, so Angle stays at the constructor's 65.3091.
  EXPECT_EQ(plant.caster.Angle, 65.3091);
  EXPECT_EQ(plant.caster.MoldHeight, 900);  // row 3 has no mould cell: the fallback
}

TEST(Caster, CasterSheetFallbacksAndKeyRowOnly) {
  Plant plant;
  Workbook book = ThreeSheets();
  plant.caster.GetToXLS(book, 0, -1, -1);
  {
    SCOPED_TRACE("key row only: nothing to take");
    Workbook keys_only;
    keys_only.AddSheet("TAV_CASTER");
    plant.caster.WriteCasterSheet(keys_only.At(0));
    // With the four value cells cleared, the sheet is left with only its key row, so reading finds
    // no data row and changes nothing, not even the name.
    keys_only.At(0).Clear(0, 1);
    keys_only.At(0).Clear(1, 1);
    keys_only.At(0).Clear(2, 1);
    keys_only.At(0).Clear(3, 1);
    plant.caster.Name = "Kept";
    plant.caster.SetFromXLS(keys_only, 0, -1, -1);
    EXPECT_EQ(plant.caster.Name, "Kept");
  }
  Sheet& s = book.At(0);
  // An unreadable ID or strand count falls back to 1, and an unknown type code falls back to
  // ctSlab. The fallback replaces the earlier ctBillet; it does not keep it.
  s.SetText(0, 1, "x");
  s.SetText(2, 1, "two");
  s.SetInteger(3, 1, 9);  // no such caster type
  // A lower-case key is still found.
  s.SetText(1, 0, "caster_name");
  s.SetText(1, 1, "Line 9");
  plant.caster.CasterType = TCasterType::ctBillet;
  plant.caster.SetFromXLS(book, 0, -1, -1);
  EXPECT_EQ(plant.caster.ID, 1);
  EXPECT_EQ(plant.caster.NuStrand, 1);
  EXPECT_EQ(plant.caster.CasterType, TCasterType::ctSlab);
  EXPECT_EQ(plant.caster.Name, "Line 9");
}

/// Pyrometer sheet rows: strand, number, side, position.
void PyrometerRow(Sheet& s, int row, const char* strand, const char* number, const char* side,
                  const char* position) {
  // Column 0 holds the row number as an integer, while the other cells are text, so the reader
  // must parse them.
  s.SetInteger(0, row, row);
  s.SetText(1, row, strand);
  s.SetText(2, row, number);
  s.SetText(3, row, side);
  s.SetText(4, row, position);
}

// The model strand is 2, so row 1 (strand 1) is skipped. Pyrometer numbers are 1-based (number 3
// fills slot 2). Face code 3 reads as otRight and 2 as otLeft.
TEST(Caster, PyrometerRowsOfTheModelStrandOnly) {
  test::MessageRecorder messages;
  Plant plant(2);
  Workbook book = ThreeSheets();
  plant.caster.NumberPyrometers = 3;
  plant.caster.GetToXLS(book, -1, 1, 2);  // NUMBERPYROMETERS 3
  Sheet& p = book.At(2);
  PyrometerRow(p, 1, "1", "1", "1", "5000");
  PyrometerRow(p, 2, "2", "1", "1", "12000");
  PyrometerRow(p, 3, "2", "0", "3", "13000");  // number 0: ignored
  PyrometerRow(p, 4, "2", "3", "2", "18000");
  PyrometerRow(p, 5, "2", "1", "3", "12500");  // a later row for number 1 wins
  PyrometerRow(p, 6, "2", "6", "1", "19000");  // past the five slots: refused
  PyrometerRow(p, 7, "2", "2", "7", "19500");  // no such face: refused
  plant.caster.SetFromXLS(book, -1, 1, 2);
  const TCaster& c = plant.caster;
  EXPECT_EQ(c.SidePyrometers[0], TOrderType::otRight);
  EXPECT_EQ(c.PozitionPyrometers[0], 12500);
  // Number 2 appears only in a refused row, so slot 1 keeps its constructor values.
  EXPECT_EQ(c.SidePyrometers[1], TOrderType::otSmall);
  EXPECT_EQ(c.PozitionPyrometers[1], 0);
  EXPECT_EQ(c.SidePyrometers[2], TOrderType::otLeft);
  EXPECT_EQ(c.PozitionPyrometers[2], 18000);
  // Two rows are refused, but message 588 is counted once.
  EXPECT_EQ(messages.Count(588), 1);
}

// With a count of 0 the pyrometer sheet is skipped entirely, so the slot keeps 777 even though a
// valid row for strand 1 is present.
TEST(Caster, NoPyrometersMeansThePyrometerSheetIsNotRead) {
  Plant plant;
  Workbook book = ThreeSheets();
  plant.caster.NumberPyrometers = 0;
  plant.caster.GetToXLS(book, -1, 1, 2);
  PyrometerRow(book.At(2), 1, "1", "1", "1", "5000");
  plant.caster.PozitionPyrometers[0] = 777;
  plant.caster.SetFromXLS(book, -1, 1, 2);
  EXPECT_EQ(plant.caster.PozitionPyrometers[0], 777);
}

// The count of 9 read from column 26 is clamped to the five slots, with warning 585.
TEST(Caster, PyrometerCountAndAccessorsStayInsideTheStore) {
  test::MessageRecorder messages;
  Plant plant;
  Workbook book = StrandSheetOf("1");
  book.At(1).SetInteger(26, 1, 9);
  plant.caster.SetFromXLS(book, -1, 1, -1);
  EXPECT_EQ(plant.caster.NumberPyrometers, 5);
  EXPECT_TRUE(messages.Has(585, "W"));

  TCaster& c = plant.caster;
  c.PozitionPyrometers = {1, 2, 3, 4, 5};
  // Reads clamp the index: -1 gives slot 0 and 7 gives slot 4. With NumberPyrometers 2, index 4
  // lands on slot 2, whose value is 3.
  EXPECT_EQ(c.GetPozitionPyrometers(-1), 1);
  EXPECT_EQ(c.GetPozitionPyrometers(7), 5);
  c.NumberPyrometers = 2;
  EXPECT_EQ(c.GetPozitionPyrometers(4), 3);  // above NumberPyrometers: slot NumberPyrometers
  c.NumberPyrometers = 40;                   // set past the store directly
  // Writes clamp too: index 40 with a count of 40 ends in the last slot, 4.
  c.SetSidePyrometers(40, TOrderType::otLeft);
  EXPECT_EQ(c.SidePyrometers[4], TOrderType::otLeft);
}

// Sheet index 17 does not exist, so the pyrometer sheet is skipped, and caster index -1 keeps the
// name; the strand sheet is still read. An empty book with every index at -1 then changes nothing.
TEST(Caster, MissingSheetsLeaveTheirFieldsAndTheOthersAreRead) {
  Plant plant;
  Workbook book = StrandSheetOf("1");
  book.At(1).SetFloat(7, 1, 9100);
  plant.caster.Name = "Kept";
  plant.caster.SetFromXLS(book, -1, 1, 17);
  EXPECT_EQ(plant.caster.Name, "Kept");
  EXPECT_EQ(plant.caster.Radius, 9100);
  plant.caster.SetFromXLS(Workbook(), -1, -1, -1);
  EXPECT_EQ(plant.caster.Radius, 9100);
}

TEST(Caster, ContainerCreatesAndOwnsThePlantObjects) {
  test::ScratchDir dir;
  // Log output goes to the scratch folder while the container lives.
  LogDirectory = dir.path().string() + "/";
  auto owned = std::make_unique<TInitData>();
  TInitData& container = *owned;
  // CreateObjets makes the caster, slab, nozzle layout and heat, and points each FOwner, and the
  // segments' FOwner, at the container.
  container.CreateObjets();
  ASSERT_TRUE(container.VoCaster);
  ASSERT_TRUE(container.VoSlab);
  ASSERT_TRUE(container.VoNozzleLayout);
  ASSERT_TRUE(container.VoHeat);
  EXPECT_EQ(container.VoCaster->FOwner, &container);
  EXPECT_EQ(container.VoCaster->VSegments->FOwner, &container);
  EXPECT_EQ(container.VoSlab->FOwner, &container);
  EXPECT_EQ(container.VoNozzleLayout->FOwner, &container);
  EXPECT_EQ(container.VoHeat->FOwner, &container);
  // DoneObjets releases the plant objects, as the empty VoCaster shows.
  container.DoneObjets();
  EXPECT_FALSE(container.VoCaster);
  owned.reset();  // writes the stop banner while the log folder still exists
  // Stopping the shared logger and clearing LogDirectory keeps later tests from logging into this
  // test's folder.
  TLogger::Instance().Stop();
  LogDirectory.clear();
}

}  // namespace
}  // namespace tavora
