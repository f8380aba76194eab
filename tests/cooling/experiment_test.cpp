#include "cooling/experiment.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/setting.h"
#include "platform/workbook.h"
#include "test_support.h"

namespace tavora {
namespace {

void Basic(Workbook& wb, int experiments) {
  Sheet& s = wb.AddSheet("BasicInfo");
  const double values[23] = {0, 3, 6, 50, 3, 2, 0, 220, 150, 95, 25,
                             1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 400, 180};
  for (int r = 0; r < 23; ++r) {
    s.SetText(0, r, "label " + std::to_string(r));
    s.SetFloat(1, r, values[r]);
  }
  s.SetText(1, 0, "Jet 12");
  s.SetFloat(1, 6, experiments);
}

/// A coefficient sheet: named columns with their positions across, then rows of coefficients.
void Coefficients(Workbook& wb, const std::string& name, const std::vector<std::string>& names,
                  const std::vector<double>& x, int rows) {
  Sheet& s = wb.AddSheet(name);
  for (std::size_t c = 0; c < names.size(); ++c) {
    const int col = static_cast<int>(c) + 1;
    if (!names[c].empty()) s.SetText(col, 0, names[c]);
    s.SetFloat(col, 1, x[c]);
    s.SetFloat(col, 2, 700 + 100 * c);
    s.SetFloat(col, 3, 800 + 100 * c);
    for (int r = 0; r < rows; ++r) s.SetFloat(col, 4 + r, 1000 * (r + 1) + col);
  }
  for (int r = 0; r < rows; ++r) s.SetFloat(0, 4 + r, -20 + 10 * r);
}

/// The workbook of a rig: 12 experiments announced, 12 characteristic columns, sheets for some.
Workbook RigWorkbook() {
  Workbook wb;
  Basic(wb, 12);
  Sheet& ch = wb.AddSheet("Characteristic");
  for (int c = 1; c <= 12; ++c) {
    ch.SetFloat(c, 0, 0.1 * c);  // air pressure
    ch.SetFloat(c, 1, c);        // water pressure
    ch.SetFloat(c, 2, 10 * c);   // water flow
    ch.SetFloat(c, 3, 100 * c);  // air flow
  }
  Sheet& ex = wb.AddSheet("Experiments");
  for (int r = 1; r <= 11; ++r) {
    ex.SetText(0, r, "E" + std::to_string(r));
    ex.SetFloat(1, r, 10 + r);
    ex.SetFloat(2, r, 0.5 * r);
    ex.SetFloat(3, r, 0);
    ex.SetFloat(4, r, 2 + r);
    ex.SetText(5, r, "YES");
    ex.SetText(6, r, "hot");
    ex.SetText(7, r, "gauss");
  }
  ex.SetText(5, 1, "NO");  // E1: no coefficient sheet although one exists
  ex.SetText(5, 2, "no");  // E2: lower case is not "NO"
  // E3 names no sheet.
  Coefficients(wb, "E1", {"a"}, {0}, 2);
  Coefficients(wb, "E2", {"a", "b", "c", "d", "e", "f"}, {0, 0, 0, 50, 50, 50}, 3);
  Coefficients(wb, "E4", {"a", "b", "", "d"}, {0, 10, 20, 30}, 2);  // empty name in column 3
  Coefficients(wb, "E5", {"a", "b"}, {5, 5}, 1);                    // one position only
  Coefficients(wb, "e6", {"a"}, {0}, 1);  // sheet names match exactly: not E6's
  return wb;
}

TEST(ExperimentTest, ReadsARigWorkbook) {
  test::ScratchDir dir;
  const auto file = dir / "rig.xlsx";
  RigWorkbook().Save(file);

  test::MessageRecorder messages;
  TExperiment e;
  e.ReadExperimentExcel(0, {}, file.string());
  EXPECT_TRUE(messages.Has(117, "M"));

  EXPECT_EQ(e.NozzleName, "Jet 12");
  EXPECT_EQ(e.Version, 3);
  EXPECT_EQ(e.NumberPoint, 6);
  EXPECT_EQ(e.DistacePoint, 50);
  EXPECT_EQ(e.NumberTempInterval, 3);
  EXPECT_EQ(e.NumberSpeedInterval, 2);
  EXPECT_EQ(e.NumberExperiment, 10);  // 12 announced, the store holds 10
  EXPECT_EQ(e.Distance, 220);
  EXPECT_EQ(e.Pitch, 150);
  EXPECT_EQ(e.Angle_W, 95);
  EXPECT_EQ(e.Angle_L, 25);
  EXPECT_EQ(e.DistacePointIndiv[0], 1);
  EXPECT_EQ(e.DistacePointIndiv[9], 10);
  EXPECT_EQ(e.LimitX, 400);
  EXPECT_EQ(e.LimitZ1, 180);
  EXPECT_EQ(e.LimitZ2, 0);

  // Ten characteristic points; columns 11 and 12 are refused with a warning.
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(e.GetPressure(i), i + 1);
    EXPECT_EQ(e.GetFlow(i, 0), 10 * (i + 1));
    EXPECT_EQ(e.GetFlowAir(i, 0), 100 * (i + 1));
  }
  EXPECT_DOUBLE_EQ(e.GetPressureAir(0), 1.0);  // the last column read
  EXPECT_EQ(messages.Count(118), 1);

  EXPECT_EQ(e.NameExperiments[9], "E10");
  EXPECT_EQ(e.FlowExperiments[9], 20);
  EXPECT_EQ(e.SpeedExperiments[1], 1);
  EXPECT_EQ(e.PressureExperiments[0], 3);
  EXPECT_EQ(e.HTCExperiments[1], "no");
  EXPECT_EQ(e.TempExperiments[0], "hot");
  EXPECT_EQ(e.DistributionExperiments[0], "gauss");

  EXPECT_EQ(e.DataExperiment[0], nullptr);  // "NO"
  ASSERT_NE(e.DataExperiment[1], nullptr);  // "no" loads its sheet
  EXPECT_EQ(e.DataExperiment[2], nullptr);  // no sheet of that name
  ASSERT_NE(e.DataExperiment[3], nullptr);
  ASSERT_NE(e.DataExperiment[4], nullptr);
  EXPECT_EQ(e.DataExperiment[5], nullptr);  // only "e6" exists

  const TOneExperiment& two = *e.DataExperiment[1];
  EXPECT_EQ(two.NuColum, 6);
  EXPECT_EQ(two.NuBand, 3);
  EXPECT_EQ(two.NuPoint, 2);
  EXPECT_EQ(two.NuZ, 6);
  ASSERT_EQ(two.zCoordinates.size(), 3u);
  EXPECT_EQ(two.zCoordinates[2], 0);
  EXPECT_EQ(two.Name[5], "f");
  EXPECT_EQ(two.xCoordinates[3], 50);
  EXPECT_EQ(two.Tmin[1], 800);
  EXPECT_EQ(two.Tmax[1], 900);
  EXPECT_EQ(two.Alfa[2][5], 3006);

  const TOneExperiment& four = *e.DataExperiment[3];  // stops at the empty name
  EXPECT_EQ(four.NuColum, 2);
  EXPECT_EQ(four.NuBand, 1);
  EXPECT_EQ(four.NuPoint, 2);
  EXPECT_EQ(four.Alfa[1].size(), 2u);

  const TOneExperiment& five = *e.DataExperiment[4];  // all columns at one position
  EXPECT_EQ(five.NuColum, 2);
  EXPECT_EQ(five.NuBand, 0);
  EXPECT_EQ(five.NuPoint, 0);
}

TEST(ExperimentTest, SingleColumnAndBytesSource) {
  Workbook wb = RigWorkbook();
  TExperiment e;
  e.ReadExperimentExcel(1, wb.SaveToBytes(), "rig bytes");
  ASSERT_EQ(e.NumberExperiment, 10);
  // E1 is "NO"; give the single-column case through a direct read of its sheet.
  TOneExperiment one;
  one.SetFromXLS(wb.At(wb.FindSheet("E1")));
  EXPECT_EQ(one.NuColum, 1);
  EXPECT_EQ(one.NuBand, 0);
  EXPECT_EQ(one.NuPoint, 0);
}

TEST(ExperimentTest, PartialAndBrokenWorkbooks) {
  test::ScratchDir dir;
  {
    // No "BasicInfo": nothing is read, not even the other sheets.
    Workbook wb = RigWorkbook();
    wb.At(0).SetName("Basics");
    TExperiment e;
    e.ReadExperimentExcel(1, wb.SaveToBytes(), "no basics");
    EXPECT_EQ(e.NumberExperiment, 0);
    EXPECT_EQ(e.GetFlow(0, 0), 50);  // the defaults
    EXPECT_EQ(e.Distance, 250);
  }
  {
    // A text where a number belongs ends the block; the rest of the workbook is still read.
    Workbook wb = RigWorkbook();
    wb.At(0).SetText(1, 7, "far");  // Distance
    test::MessageRecorder messages;
    TExperiment e;
    e.ReadExperimentExcel(1, wb.SaveToBytes(), "bad basics");
    EXPECT_EQ(e.NumberExperiment, 10);
    EXPECT_EQ(e.Distance, 250);
    EXPECT_EQ(e.Pitch, 0);
    EXPECT_EQ(e.GetPressure(3), 4);
    EXPECT_NE(e.DataExperiment[1], nullptr);
    EXPECT_TRUE(messages.Has(118, "W"));
  }
  {
    // A bad coefficient ends that sheet's reading; its counts stay 0.
    Workbook wb = RigWorkbook();
    wb.At(wb.FindSheet("E2")).SetText(2, 5, "n/a");
    TExperiment e;
    e.ReadExperimentExcel(1, wb.SaveToBytes(), "bad coefficient");
    ASSERT_NE(e.DataExperiment[1], nullptr);
    EXPECT_EQ(e.DataExperiment[1]->NuColum, 0);
    EXPECT_EQ(e.DataExperiment[1]->Alfa[0][1], 1002);  // read before the bad cell
  }
  {
    // A file that is no workbook goes to the caller.
    const auto junk = dir / "junk.xlsx";
    std::ofstream(junk) << "not a zip";
    TExperiment e;
    EXPECT_THROW(e.ReadExperimentExcel(0, {}, junk.string()), WorkbookError);
    EXPECT_THROW(e.ReadExperimentExcel(0, {}, (dir / "missing.xlsx").string()), WorkbookError);
  }
}

TEST(ExperimentTest, GridLaidOutWithoutADistribution) {
  TExperiment e;
  e.LimitX = 100;
  e.LimitZ1 = 40;
  e.InitCalculation(10, 10);
  EXPECT_EQ(e.NX, 11);
  EXPECT_EQ(e.NZ, 5);
  EXPECT_EQ(e.GetIZ(5, 2), 0.0);
  e.EvalueFlow();
  EXPECT_EQ(e.GetHTC(5, 2), 0.0);
}

TEST(ExperimentTest, NozzleSheetWriterLoadsExperimentWorkbooks) {
  test::ScratchDir dir;
  RigWorkbook().Save(dir / "rig.xlsx");
  std::ofstream(dir / "broken.xlsx") << "not a zip";
  auto saved = std::move(Setting);
  Setting = std::make_unique<ToSetting>();
  Setting->DirInput = dir.path().string() + "/";

  TNozzles list;
  list.Add()->FileNozzleName = "rig.xlsx";
  list.Add()->FileNozzleName = "broken.xlsx";
  list.Add()->FileNozzleName = "absent.xlsx";
  list.Add()->FileNozzleName = "rig.xlsx";
  list.GetNozzle(3)->ID = 4;
  test::MessageRecorder messages;
  Workbook wb;
  list.GetToXLS(wb.AddSheet("TAV_NOZZLE"));
  Setting = std::move(saved);

  ASSERT_NE(list.GetNozzle(0)->VoExperiment, nullptr);
  EXPECT_EQ(list.GetNozzle(0)->VoExperiment->NozzleName, "Jet 12");
  EXPECT_EQ(list.GetNozzle(1)->VoExperiment, nullptr);
  EXPECT_EQ(list.GetNozzle(2)->VoExperiment, nullptr);
  EXPECT_NE(list.GetNozzle(3)->VoExperiment, nullptr);
  EXPECT_EQ(messages.Count(119), 1);
  // The broken workbook does not cut the sheet short.
  EXPECT_EQ(wb.At(0).AsInteger(0, 4), 4);
}

}  // namespace
}  // namespace tavora
