// The strand cross-section: mesh rules and the "TAV_SLAB" sheet.
#include "solver/slab.h"

#include <gtest/gtest.h>

#include "platform/workbook.h"
#include "test_support.h"

namespace tavora {
namespace {

// dw spans the half width over nw − 1 elements: 750 / 31. dh spans the full height, 205 / 28. dz
// spans the length, 26000 / 999.
TEST(Slab, DefaultsGiveTheElementLengthsOfTheDefaultCounts) {
  TSlab slab;
  EXPECT_EQ(slab.Width, 1500);
  EXPECT_EQ(slab.Height, 205);
  EXPECT_EQ(slab.Length, 26000);
  EXPECT_TRUE(slab.nodeYes);
  EXPECT_EQ(slab.nw, 32);
  EXPECT_EQ(slab.nh, 29);
  EXPECT_EQ(slab.nz, 1000);
  EXPECT_DOUBLE_EQ(slab.dw, 750.0 / 31);     // ≈ 24.194 mm
  EXPECT_DOUBLE_EQ(slab.dh, 205.0 / 28);     // ≈ 7.321 mm
  EXPECT_DOUBLE_EQ(slab.dz, 26000.0 / 999);  // ≈ 26.026 mm
}

// nw is the rounded element count plus one, counted over the half width. For example 750 / 49 =
// 15.3 rounds to 15, giving 16. With the lengths of 0.5 and 0, 1 mm gives 750 elements and so 751
// nodes.
TEST(Slab, NodeCountsFromElementLengths) {
  struct Case {
    double width, dw;
    int nw;
  } cases[] = {
      {1500, 50, 16},               // 750 / 50 = 15 elements
      {1500, 0.5, 751},             // below 1 mm: 1 mm is used
      {1500, 0, 751},   {5, 1, 3},  // 2.5 elements: the half goes to the even 2
      {7, 1, 5},                    // 3.5 elements: to the even 4
      {1500, 49, 16},               // 15.3 elements
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "width " << c.width << " dw " << c.dw);
    TSlab slab;
    slab.Width = c.width;
    slab.dw = c.dw;
    slab.SetNumbersOfNodes();
    EXPECT_EQ(slab.nw, c.nw);
    EXPECT_GE(slab.dw, 1);
  }
}

// The counts 0, 1 and −5 all fall back to the defaults, with a single warning 249. dh is then
// worked out again from 29 nodes.
TEST(Slab, CountsThatCannotSpanTheStrandTakeTheirDefaults) {
  test::MessageRecorder messages;
  TSlab slab;
  slab.nw = 0;
  slab.nh = 1;  // one node would make the spacing infinite
  slab.nz = -5;
  slab.SetElementLengths();
  EXPECT_EQ(slab.nw, 32);
  EXPECT_EQ(slab.nh, 29);
  EXPECT_EQ(slab.nz, 1000);
  EXPECT_DOUBLE_EQ(slab.dh, 205.0 / 28);
  EXPECT_TRUE(messages.Has(249, "W"));

  // A strand narrower than one element would give a single node across the half width.
  slab.Width = 1;
  slab.dw = 1;
  slab.SetNumbersOfNodes();
  EXPECT_EQ(slab.nw, 32);
}

// With nodeYes false the count follows the length (750 / 50 → 16). With it true the length follows
// the count (750 / 10 → 75).
TEST(Slab, SetMeshFollowsNodeYes) {
  TSlab slab;
  slab.dw = 50;
  slab.nodeYes = false;
  slab.SetMesh();
  EXPECT_EQ(slab.nw, 16);
  slab.nw = 11;
  slab.nodeYes = true;
  slab.SetMesh();
  EXPECT_DOUBLE_EQ(slab.dw, 75);
}

TEST(Slab, SetWidthRecomputesAndReports) {
  test::MessageRecorder messages;
  TSlab slab;
  slab.SetWidth(1240);
  EXPECT_DOUBLE_EQ(slab.dw, 620.0 / 31);
  ASSERT_TRUE(messages.Has(70, "M"));
  EXPECT_EQ(messages.Entries().back().text, "Set width   1240.0");
}

/// A slab sheet with the writer's key row and one data row.
Workbook SlabBook(const char* id) {
  Workbook book;
  Sheet& sheet = book.AddSheet("TAV_SLAB");
  TSlab().GetToXLS(sheet);
  sheet.SetText(0, 1, id);
  const double values[] = {1800, 250, 40, 23, 12, 21, 30000, 35, 858};
  for (int c = 1; c <= 9; ++c) {
    if (c == 4 || c == 6 || c == 9) {
      sheet.SetInteger(c, 1, static_cast<long long>(values[c - 1]));
    } else {
      sheet.SetFloat(c, 1, values[c - 1]);
    }
  }
  return book;
}

// The sheet is saved to a file and opened again, so both the key row's format and the values pass
// through the file format.
TEST(Slab, SheetWrittenAndReadBackThroughAFile) {
  test::ScratchDir dir;
  SlabBook("1").Save(dir / "slab.xlsx");
  const Workbook book = Workbook::Open(dir / "slab.xlsx");

  const Sheet& sheet = book.At(0);
  EXPECT_EQ(sheet.AsText(10, 0), "ACTWIDTH");
  ASSERT_NE(sheet.Find(0, 0), nullptr);
  EXPECT_EQ(sheet.Find(0, 0)->format, CellFormat::F1);
  EXPECT_EQ(sheet.Find(1, 1)->format, CellFormat::Default);

  test::MessageRecorder messages;
  TSlab slab;
  slab.SetFromXLS(book, 0);
  EXPECT_EQ(slab.Width, 1800);
  EXPECT_EQ(slab.Height, 250);
  EXPECT_EQ(slab.dw, 40);
  EXPECT_EQ(slab.nw, 23);
  EXPECT_EQ(slab.dh, 12);
  EXPECT_EQ(slab.nh, 21);
  EXPECT_EQ(slab.Length, 30000);
  EXPECT_EQ(slab.dz, 35);
  EXPECT_EQ(slab.nz, 858);
  EXPECT_TRUE(messages.Has(247, "M"));
}

TEST(Slab, IdentifierRules) {
  {
    SCOPED_TRACE("identifier 0 changes nothing but still reports");
    test::MessageRecorder messages;
    TSlab slab;
    slab.SetFromXLS(SlabBook("0"), 0);
    EXPECT_EQ(slab.Width, 1500);
    EXPECT_EQ(slab.nz, 1000);
    EXPECT_TRUE(messages.Has(247));
  }
  {
    SCOPED_TRACE("an identifier that is no integer: the row index (1) is used");
    TSlab slab;
    slab.SetFromXLS(SlabBook("first"), 0);
    EXPECT_EQ(slab.Width, 1800);
  }
  {
    SCOPED_TRACE("the writer's key row alone reads as identifier 0");
    Workbook book;
    TSlab().GetToXLS(book.AddSheet("TAV_SLAB"));
    TSlab slab;
    slab.SetFromXLS(book, 0);
    EXPECT_EQ(slab.Width, 1500);
  }
}

// Sheet index −1 reports error 444. Text in the integer NH cell throws WorkbookError after message
// 247. Width still holds its default, so no value of that row was applied.
TEST(Slab, MissingSheetAndBadCell) {
  test::MessageRecorder messages;
  TSlab slab;
  slab.SetFromXLS(Workbook(), -1);
  EXPECT_TRUE(messages.Has(444, "E"));

  Workbook book = SlabBook("1");
  book.At(0).SetText(6, 1, "many");  // NH
  EXPECT_THROW(slab.SetFromXLS(book, 0), WorkbookError);
  EXPECT_TRUE(messages.Has(247));
  // Nothing of the bad row was taken.
  EXPECT_EQ(slab.Width, 1500);
  EXPECT_EQ(slab.nh, 29);
}

}  // namespace
}  // namespace tavora
