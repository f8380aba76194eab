#include "cooling/rollers.h"

#include <gtest/gtest.h>

#include "app/init_data.h"
#include "caster/caster.h"
#include "cooling/nozzle.h"
#include "platform/workbook.h"
#include "test_support.h"

namespace tavora {
namespace {

constexpr TSideType kSides[3] = {TSideType::SmallR, TSideType::LargeR, TSideType::Side};

TEST(RollerTest, HeatTakenByConvectionAndRadiation) {
  // A = π·0.3·1.0/2 = 0.4712 m²; Qc = 0.4712·100/10·70 = 329.9 W;
  // Qr = 0.4712·0.5·5.67·(3.73⁴ − 3.03⁴) = 146.0 W.
  TRoller r;
  r.Diameter = 300;
  r.Length = 1000;
  r.HTC = 100;
  r.TempRoller = 100;
  r.T_Amb = 30;
  r.EvalueQflow();
  EXPECT_NEAR(r.QFlow(), 475.9, 0.05);

  // Colder than its surroundings: the negative convective part keeps the last value.
  r.TempRoller = 20;
  r.EvalueQflow();
  EXPECT_NEAR(r.QFlow(), 475.9, 0.05);
  // Equal temperatures give Qc = 0, which is accepted.
  r.TempRoller = 30;
  r.EvalueQflow();
  EXPECT_EQ(r.QFlow(), 0.0);
}

TEST(RollersTest, RowsPerSideGrowDeleteAndStayInside) {
  TRollers rollers;
  rollers.InitData(25, 0, 3);  // past the first capacity of 10 rows
  EXPECT_EQ(rollers.GetNuRow(TSideType::SmallR), 25);
  EXPECT_EQ(rollers.LenOfRow, 30);
  EXPECT_EQ(rollers.GeTRoller(24, TSideType::SmallR)->Number, 24);
  EXPECT_EQ(rollers.GeTRoller(0, TSideType::LargeR), nullptr);
  EXPECT_EQ(rollers.GeTRoller(3, TSideType::Side), nullptr);
  EXPECT_EQ(rollers.GeTRoller(-1, TSideType::Side), nullptr);

  rollers.Delete(0, TSideType::Side);
  ASSERT_EQ(rollers.GetNuRow(TSideType::Side), 2);
  EXPECT_EQ(rollers.GeTRoller(0, TSideType::Side)->Number, 1);  // later rows moved up
  rollers.Delete(7, TSideType::Side);                            // ignored
  EXPECT_EQ(rollers.GetNuRow(TSideType::Side), 2);

  TRoller value;
  value.Z = 4321;
  rollers.SeTRoller(1, TSideType::Side, value);
  rollers.SeTRoller(2, TSideType::Side, value);  // outside: ignored
  EXPECT_EQ(rollers.GeTRoller(1, TSideType::Side)->Z, 4321);

  rollers.SetNuRow(TSideType::LargeR, 2);
  EXPECT_NE(rollers.GeTRoller(1, TSideType::LargeR), nullptr);
  rollers.SetNuRow(TSideType::LargeR, -5);
  EXPECT_EQ(rollers.GetNuRow(TSideType::LargeR), 0);

  test::MessageRecorder messages;
  rollers.InitData(0, 2'000'000'000, 1);
  EXPECT_EQ(rollers.GetNuRow(TSideType::LargeR), TRollers::kMaxRows);
  EXPECT_TRUE(messages.Has(123, "W"));
}

Workbook RoundTrip(const Workbook& wb) { return Workbook::FromBytes(wb.SaveToBytes()); }

TEST(RollersTest, SheetRoundTripRestoresEveryRollerInItsRow) {
  TInitData owner;
  owner.GlobalStrand = 3;
  owner.VoCaster = std::make_unique<TCaster>();
  owner.VoCaster->Strand = 3;
  TRollers out;
  out.FOwner = &owner;
  out.InitData(3, 2, 1);  // rows numbered 0, 1, 2 by InitData
  int k = 0;
  for (TSideType side : kSides) {
    for (int i = 0; i < out.GetNuRow(side); ++i, ++k) {
      TRoller& r = *out.GeTRoller(i, side);
      r.Z = 1000.5 + 100 * k;
      r.Diameter = 140 + k;
      r.RollerType = k % 3;
      r.Segment = k;
      r.Length = 900 + k;
      r.HTC = 50 + k;
      r.T_Amb = 30 + k;
      r.TempRoller = 120.25 + k;
    }
  }
  Workbook wb;
  out.GetToXLS(wb.AddSheet("TAV_ROLLER_LOC"));
  const Workbook back = RoundTrip(wb);
  const Sheet& sheet = back.At(0);
  EXPECT_EQ(sheet.AsText(8, 0), "LENGHT");
  EXPECT_EQ(sheet.Find(0, 0)->format, CellFormat::F1);
  EXPECT_EQ(sheet.Find(0, 1)->format, CellFormat::Default);
  EXPECT_EQ(sheet.LastRow(), 6);
  EXPECT_EQ(sheet.AsInteger(0, 6), 6);  // running id
  EXPECT_EQ(sheet.AsInteger(1, 1), 3);  // the caster's strand
  EXPECT_EQ(sheet.AsInteger(2, 6), 2);  // side
  // The first row of a side is written as row 1 although InitData numbered it 0, so that
  // reading puts it back in its place instead of dropping it.
  EXPECT_EQ(sheet.AsInteger(3, 1), 1);
  EXPECT_EQ(sheet.AsInteger(12, 1), 0);

  TRollers in;
  in.FOwner = &owner;
  in.InitData(3, 2, 1);
  test::MessageRecorder messages;
  in.SetFromXLS(back, back.FindSheet("TAV_ROLLER_LOC"));
  EXPECT_TRUE(messages.Entries().empty());
  for (TSideType side : kSides) {
    for (int i = 0; i < out.GetNuRow(side); ++i) {
      SCOPED_TRACE(i);
      const TRoller& a = *out.GeTRoller(i, side);
      const TRoller& b = *in.GeTRoller(i, side);
      EXPECT_EQ(b.Number, i + 1);
      EXPECT_EQ(b.Z, a.Z);
      EXPECT_EQ(b.Diameter, a.Diameter);
      EXPECT_EQ(b.RollerType, a.RollerType);
      EXPECT_EQ(b.Segment, a.Segment);
      EXPECT_EQ(b.Length, a.Length);
      EXPECT_EQ(b.HTC, a.HTC);
      EXPECT_EQ(b.T_Amb, a.T_Amb);
      EXPECT_EQ(b.TempRoller, a.TempRoller);
    }
  }
}

TEST(RollersTest, ReaderSkipsForeignAndMisplacedRowsAndFallsBackOnBadCells) {
  TInitData owner;
  owner.GlobalStrand = 1;
  TRollers rollers;
  rollers.FOwner = &owner;
  rollers.InitData(2, 1, 0);
  rollers.GeTRoller(0, TSideType::SmallR)->Z = -1;  // marks a roller no row may touch

  Workbook wb;
  Sheet& s = wb.AddSheet("tav_roller_loc");
  const char* keys[] = {"roller_id", "strand_no", "location", "row_no", "z_distance",
                        "diameter",  "type",      "segment",  "lenght", "heatflow",
                        "t_amb",     "t_surface", "aux"};
  for (int c = 0; c < 13; ++c) s.SetText(c, 0, keys[c]);
  auto row = [&](int r, double strand, double side, double number, double z) {
    s.SetFloat(1, r, strand);
    s.SetFloat(2, r, side);
    s.SetFloat(3, r, number);
    s.SetFloat(4, r, z);
    s.SetFloat(5, r, 150);
  };
  row(1, 1, 0, 2, 2000);   // small radius, row 2: read
  row(2, 2, 0, 1, 9999);   // another strand: skipped
  row(3, 1, 5, 1, 9999);   // no such side: skipped
  row(4, 1, 0, 0, 9999);   // row number 0: skipped quietly
  row(5, 1, 0, 3, 9999);   // beyond the two rows: skipped, reported
  row(6, 1, 1, 1, 3000);   // large radius row 1, with bad cells below
  s.SetText(5, 6, "wide");      // diameter
  s.SetText(6, 6, "1.5");       // type: not a whole number
  s.SetText(9, 6, "1,200.5");   // heat flow with a thousands separator
  s.SetText(2, 7, "top");       // side not a number: skipped
  s.SetFloat(3, 7, 1);

  test::MessageRecorder messages;
  rollers.SetFromXLS(RoundTrip(wb), 0);
  EXPECT_EQ(rollers.GeTRoller(1, TSideType::SmallR)->Z, 2000);
  EXPECT_EQ(rollers.GeTRoller(1, TSideType::SmallR)->Number, 2);
  EXPECT_EQ(rollers.GeTRoller(1, TSideType::SmallR)->Diameter, 150);
  EXPECT_EQ(rollers.GeTRoller(0, TSideType::SmallR)->Z, -1);
  const TRoller& lr = *rollers.GeTRoller(0, TSideType::LargeR);
  EXPECT_EQ(lr.Z, 3000);
  EXPECT_EQ(lr.Diameter, 0);
  EXPECT_EQ(lr.RollerType, 0);
  EXPECT_EQ(lr.HTC, 1200.5);
  EXPECT_EQ(messages.Count(120), 1);
  EXPECT_EQ(messages.Count(121), 1);
}

TEST(RollersTest, MissingSheetLeavesRollersAlone) {
  TRollers rollers;
  rollers.InitData(1, 0, 0);
  rollers.GeTRoller(0, TSideType::SmallR)->Z = 5;
  Workbook wb;
  rollers.SetFromXLS(wb, -1);
  rollers.SetFromXLS(wb, 3);
  EXPECT_EQ(rollers.GeTRoller(0, TSideType::SmallR)->Z, 5);
}

TEST(RollersTest, ContainerOwnsRollersAndNozzleTypes) {
  test::ScratchDir dir;
  LogDirectory = dir.path().string() + "/";
  TInitData container;
  container.CreateObjets();
  ASSERT_TRUE(container.VoRollers);
  ASSERT_TRUE(container.VoNozzles);
  EXPECT_EQ(container.VoRollers->FOwner, &container);
  EXPECT_EQ(container.VoNozzles->FOwner, &container);
  EXPECT_EQ(container.VoNozzles->Add()->FOwner, &container);
  container.DoneObjets();
  EXPECT_FALSE(container.VoRollers);
  EXPECT_FALSE(container.VoNozzles);
  LogDirectory.clear();
}

}  // namespace
}  // namespace tavora
