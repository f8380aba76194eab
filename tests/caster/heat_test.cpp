// The heat: sequence, superheat, the "HEAT" sheet (into heat, steel and cooling loops), the
// heat number generator, and the powder sheet.
#include "caster/heat.h"

#include <gtest/gtest.h>

#include "app/init_data.h"
#include "caster/caster.h"
#include "caster/powder.h"
#include "cooling/cooling_zone.h"
#include "cooling/secondary_cooling.h"
#include "material/steel.h"
#include "platform/workbook.h"
#include "test_support.h"

namespace tavora {
namespace {

TEST(Heat, Defaults) {
  // LastErrorCode is set to 9 first, so the check below shows that the THeat constructor resets it
  // to 0.
  LastErrorCode = 9;
  THeat heat;
  EXPECT_EQ(LastErrorCode, 0);
  EXPECT_EQ(THeat::IDClass, 800400);
  // NuHeat is drawn at random, so only its range 0 to 99998 is fixed.
  EXPECT_GE(heat.NuHeat, 0);
  EXPECT_LE(heat.NuHeat, 99998);
  EXPECT_EQ(heat.TCast, 1560);
  EXPECT_EQ(heat.Level, 100);
  EXPECT_EQ(heat.CastSpeed, 1.0);
  EXPECT_EQ(heat.DRVCastingSpeed, 0.8);
  EXPECT_EQ(heat.OperationMode, 0);
  EXPECT_EQ(heat.CastingMode, 0);
  EXPECT_EQ(heat.Parameters[0], 0.6);
  EXPECT_EQ(heat.Parameters[8], 0.5);
  EXPECT_EQ(heat.Parameters[10], 0);
  EXPECT_EQ(heat.Parameters[19], 1);
}

// Reseeding with 42 repeats both draws in the same order, so the constructor takes NuHeat from the
// same generator as RandomHeatNumber.
TEST(Heat, SeededNumbersRepeatAndStayInRange) {
  SeedHeatNumbers(42);
  const int a = RandomHeatNumber();
  const int b = THeat().NuHeat;
  SeedHeatNumbers(42);
  EXPECT_EQ(RandomHeatNumber(), a);
  EXPECT_EQ(THeat().NuHeat, b);
  for (int i = 0; i < 2000; ++i) {
    const int n = RandomHeatNumber();
    ASSERT_GE(n, 0);
    ASSERT_LE(n, 99998);
  }
}

// Setting the same sequence again keeps the position in it (3); only a new sequence number resets
// the position to 1.
TEST(Heat, SetSequenceRestartsThePositionOnlyForANewSequence) {
  THeat heat;
  heat.SetSequence(5);
  heat.OrderSeqence = 3;
  heat.SetSequence(5);
  EXPECT_EQ(heat.OrderSeqence, 3);
  heat.SetSequence(6);
  EXPECT_EQ(heat.OrderSeqence, 1);
  EXPECT_EQ(heat.Sequence(), 6);
}

/// A container with the caster (17 loops), the steel, the secondary cooling and the heat.
struct HeatPlant {
  TInitData container;
  THeat& heat;
  ToSteel& steel;
  // container is declared first, so it exists before heat and steel are bound to the objects just
  // stored in it.
  HeatPlant()
      : heat(*(container.VoHeat = std::make_unique<THeat>())),
        steel(*(container.VoSteel = std::make_unique<ToSteel>(&container))) {
    container.VoCaster = std::make_unique<TCaster>();
    container.VoCaster->FOwner = &container;
    container.VoSecondaryCooling = std::make_unique<TSecondaryCooling>();
    container.VoSecondaryCooling->FOwner = &container;
    // InitLoop(17) makes loops 1 to 17; a flow key for loop 18 therefore has nowhere to go.
    container.VoSecondaryCooling->InitLoop(17);
    heat.FOwner = &container;
  }
  // Flow takes a 1-based loop number and reads zone loop − 1.
  double Flow(int loop) { return container.VoSecondaryCooling->GetZone(loop - 1)->Flow(); }
};

// SuperHeat is TCast minus the steel's liquidus when positive. At or below the liquidus it returns
// 0 and reports 474, as the next cases show.
TEST(Heat, SuperheatAboveTheSteelsLiquidus) {
  test::MessageRecorder messages;
  HeatPlant plant;
  const double liquidus = plant.steel.GetTlikvidus();
  plant.heat.TCast = liquidus + 39.6;
  EXPECT_NEAR(plant.heat.SuperHeat(), 39.6, 1e-9);
  EXPECT_FALSE(messages.Has(474));

  plant.heat.TCast = liquidus;
  EXPECT_EQ(plant.heat.SuperHeat(), 0);
  EXPECT_EQ(LastErrorCode, 474);
  LastErrorCode = 0;
  plant.heat.TCast = liquidus - 5;
  EXPECT_EQ(plant.heat.SuperHeat(), 0);
  EXPECT_EQ(messages.Count(474), 1);  // the same text again is dropped by the reporter
  EXPECT_EQ(LastErrorCode, 474);      // but every read records the failure

  // A heat with no owner has no steel to compare with and gives 0.
  THeat alone;
  EXPECT_EQ(alone.SuperHeat(), 0);
}

/// A "HEAT" sheet with the given keys in row 0 and one text row per entry of rows.
Workbook HeatBook(const std::vector<std::string>& keys,
                  const std::vector<std::vector<std::string>>& rows) {
  // All cells are written as text, so every number in these tests has to be parsed from text by
  // SetFromXLS.
  Workbook book;
  Sheet& s = book.AddSheet("HEAT");
  for (std::size_t c = 0; c < keys.size(); ++c) s.SetText(static_cast<int>(c), 0, keys[c]);
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c)
      s.SetText(static_cast<int>(c), static_cast<int>(r + 1), rows[r][c]);
  return book;
}

// Keys match regardless of case, and one sheet row feeds the heat, the steel composition and the
// cooling loops. "12,345.5" parses as 12345.5 because the comma is taken as a thousands separator.
TEST(Heat, SheetKeysInAnyCaseIntoHeatSteelAndLoops) {
  test::MessageRecorder messages;
  HeatPlant plant;
  plant.steel.C_max = 1;  // the composition check then clears only what is out of range
  const Workbook book =
      HeatBook({"ID", "Length", "SeqNce", "heat", "STEEL", "vCast", "tcast", "LEVEL", "OPMODE",
                "CastingMode", "C", "Mn", "Ti", "co", "SEFLOW0101", "seflow0117", "SEFLOW0118",
                "SEFLOW011", "SeFlow0105"},
               {{"1", "12,345.5", "8", "20417", "3", "1.25", "1548.5", "95", "2", "3", "0.18",
                 "1.2", "0.015", "0.002", "310.5", "40", "99", "77", "x"}});
  // Zone index 4 is loop 5; its key's "x" cell must leave this 55 in place.
  plant.container.VoSecondaryCooling->GetZone(4)->SetFlow(55);
  plant.heat.SetFromXLS(book, 0, 0);
  const THeat& h = plant.heat;
  EXPECT_EQ(h.CastLength, 12345.5);
  EXPECT_EQ(h.Seqence, 8);
  EXPECT_EQ(h.NuHeat, 20417);
  EXPECT_EQ(h.CastSpeed, 1.25);
  EXPECT_EQ(h.TCast, 1548.5);
  EXPECT_EQ(h.Level, 95);
  EXPECT_EQ(h.OperationMode, 2);
  EXPECT_EQ(h.CastingMode, 3);
  EXPECT_EQ(plant.steel.C, 0.18);
  EXPECT_EQ(plant.steel.Mn, 1.2);
  EXPECT_EQ(plant.steel.Ti, 0.015);
  EXPECT_EQ(plant.steel.Co, 0.002);
  EXPECT_EQ(plant.Flow(1), 310.5);
  // "seflow0117" reaches loop 17, while "SEFLOW0118" with 99 finds no loop 18.
  EXPECT_EQ(plant.Flow(17), 40);
  EXPECT_EQ(plant.Flow(5), 55);      // a bad flow cell leaves the flow
  EXPECT_EQ(plant.Flow(11), 0);      // "SEFLOW011" is not the key of loop 1 or 11
  EXPECT_TRUE(plant.steel.C_ready);  // the composition check ran
  EXPECT_FALSE(plant.steel.Mn_ready);
}

// Each unreadable cell takes a fallback. OperationMode and CastingMode fall back to 1, not the
// constructor's 0, and Si is cleared to 0 although it was 0.3.
TEST(Heat, BadCellsTakeTheirFallbacks) {
  HeatPlant plant;
  // Sequence 4 at position 2: if Seqence were read through SetSequence, the new sequence 1 would
  // reset the position to 1.
  plant.heat.SetSequence(4);
  plant.heat.OrderSeqence = 2;
  plant.steel.Si = 0.3;
  const Workbook book = HeatBook(
      {"LENGTH", "SEQNCE", "HEAT", "VCAST", "TCAST", "LEVEL", "OPMODE", "CASTINGMODE", "C", "SI"},
      {{"long", "?", "next", "fast", "hot", "high", "auto", "", "much", "none"}});
  // An out-of-range -7 makes it visible that the "next" cell draws a fresh random number.
  plant.heat.NuHeat = -7;
  plant.heat.SetFromXLS(book, 0, 0);
  const THeat& h = plant.heat;
  EXPECT_EQ(h.CastLength, 0);
  EXPECT_EQ(h.Seqence, 1);
  EXPECT_EQ(h.OrderSeqence, 2);  // stored directly, not through SetSequence
  EXPECT_GE(h.NuHeat, 0);
  EXPECT_LE(h.NuHeat, 99998);
  EXPECT_EQ(h.CastSpeed, 1);
  EXPECT_EQ(h.TCast, 1560);
  EXPECT_EQ(h.Level, 100);
  EXPECT_EQ(h.OperationMode, 1);
  EXPECT_EQ(h.CastingMode, 1);
  EXPECT_EQ(plant.steel.C, 0.1);
  EXPECT_EQ(plant.steel.Si, 0);
}

TEST(Heat, DataRowChoice) {
  const Workbook book = HeatBook({"TCAST"}, {{"1530"}, {"1540"}, {"1550"}});
  struct Case {
    int irow;
    double tcast;
  } cases[] = {{0, 1550}, {-3, 1550}, {2, 1540}, {1, 1530}, {3, 1550}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.irow);
    HeatPlant plant;
    plant.heat.SetFromXLS(book, 0, c.irow);
    EXPECT_EQ(plant.heat.TCast, c.tcast);
  }
}

// A missing sheet is error 444. A sheet with only a key row, or an irow past the last data row, is
// 445 each time (two here), and neither changes any field.
TEST(Heat, MissingSheetOrDataRowChangesNothing) {
  test::MessageRecorder messages;
  HeatPlant plant;
  plant.heat.TCast = 1533;
  plant.heat.SetFromXLS(Workbook(), -1, 0);
  EXPECT_TRUE(messages.Has(444, "E"));
  plant.heat.SetFromXLS(HeatBook({"TCAST", "LEVEL"}, {}), 0, 0);  // key row only
  plant.heat.SetFromXLS(HeatBook({"TCAST"}, {{"1600"}}), 0, 4);   // past the last row
  EXPECT_EQ(plant.heat.TCast, 1533);
  EXPECT_EQ(plant.heat.Level, 100);
  EXPECT_EQ(messages.Count(445), 2);
}

TEST(Powder, SheetHoldsTheKeysAndOneValueRowAndReadsBack) {
  // Like THeat, the TPowder constructor resets LastErrorCode, and ViscosityPr starts at 9.
  LastErrorCode = 3;
  TPowder powder;
  EXPECT_EQ(LastErrorCode, 0);
  EXPECT_EQ(powder.ViscosityPr, 9.0);
  powder.IDpowder = 4;
  powder.NamePowder = "Flux A";
  powder.TliqvidusPr = 1180;
  powder.LatentHeatPr = 400;
  powder.RatePowder = 0.45;
  powder.TsolidusPr = 1050;
  powder.ConductivityPr = 1.5;
  powder.DensityPowder = 2600;
  powder.ViscosityPr = 2.5;
  powder.CapacityPr = 1.2;
  Workbook book;
  book.AddSheet("TAV_POWDER");
  powder.GetToXLS(book, 0);
  const Workbook back = Workbook::FromBytes(book.SaveToBytes());
  const Sheet& s = back.At(0);
  const char* keys[] = {"POWDER_ID", "NAME",         "LIQ_TEMP", "LATENTHEAT", "RATE",
                        "SOL_TEMP",  "CONDUCTIVITY", "DENSITY",  "VISCOSITY"};
  for (int c = 0; c < 9; ++c) {
    EXPECT_EQ(s.AsText(c, 0), keys[c]);
    // Keys are written in format F1 and values in the default format, as on the caster sheets.
    EXPECT_EQ(s.Find(c, 0)->format, CellFormat::F1);
  }
  // The heat capacity follows the nine columns of the earlier layout.
  EXPECT_EQ(s.AsText(9, 0), "CAPACITY");
  EXPECT_EQ(s.LastCol(), 9);
  EXPECT_EQ(s.LastRow(), 1);
  EXPECT_EQ(s.AsInteger(0, 1), 4);
  EXPECT_EQ(s.AsText(1, 1), "Flux A");
  const double values[] = {1180, 400, 0.45, 1050, 1.5, 2600, 2.5, 1.2};
  // The eight numeric values fill columns 2 to 9 in key order; columns 0 and 1 hold the ID and the
  // name.
  for (int c = 2; c < 10; ++c) EXPECT_EQ(s.AsFloat(c, 1), values[c - 2]) << c;
  EXPECT_EQ(s.Find(2, 1)->format, CellFormat::Default);

  // Read back, keys in any order and case; a cell that is no number keeps its field.
  TPowder back_powder;
  back_powder.SetFromXLS(s);
  EXPECT_EQ(back_powder.IDpowder, 4);
  EXPECT_EQ(back_powder.NamePowder, "Flux A");
  EXPECT_EQ(back_powder.ViscosityPr, 2.5);
  EXPECT_EQ(back_powder.CapacityPr, 1.2);
  EXPECT_EQ(back_powder.TsolidusPr, 1050);
  Workbook edited;
  Sheet& e = edited.AddSheet("TAV_POWDER");
  // "thick" is no number, so ViscosityPr keeps its default 9, while the mixed-case density key is
  // still read.
  e.SetText(0, 0, "viscosity");
  e.SetText(1, 0, "Density");
  e.SetText(0, 1, "thick");
  e.SetFloat(1, 1, 2500);
  TPowder other;
  other.SetFromXLS(e);
  EXPECT_EQ(other.ViscosityPr, 9.0);
  EXPECT_EQ(other.DensityPowder, 2500);
}

}  // namespace
}  // namespace tavora
