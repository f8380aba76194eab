// The steel editor's model side: recalculation on a copy, the composition written back with the
// range check only when a range changed, the steel files read on a copy, the property charts.
#include "views/editor_steel.h"

#include <gtest/gtest.h>

#include <fstream>

#include "material/steel.h"
#include "test_support.h"

namespace tavora {
namespace {

TComposition Mix(std::initializer_list<std::pair<int, double>> actual) {
  TComposition c{};
  for (auto [i, v] : actual) c[i].Actual = v;
  for (auto& e : c) e.Max = 5;
  return c;
}

// C 0.2, Si 0.3, Mn 1.2, P 0.015, S 0.01, Al 0.03, N 0.005 (element order C Si Mn P S Ni Cu Cr
// Al Mo N …).
const TComposition kCarbonSteel =
    Mix({{0, 0.2}, {1, 0.3}, {2, 1.2}, {3, 0.015}, {4, 0.01}, {8, 0.03}, {10, 0.005}});

TEST(SteelEditor, RecalculationComputesOnACopy) {
  ToSteel steel;
  const double liquidus = steel.Tlikvidus;
  TComposition mix = kCarbonSteel;
  // The entry reads actual 0.8, minimum 0, maximum 0.7, so Cr is above its maximum.
  mix[7] = {0.8, 0, 0.7};  // Cr above its maximum: special steel, not ready
  const TSteelPhases p = Recalculation(steel, mix);
  EXPECT_NEAR(p.Liquidus, 1509.217 - 1.5 * 0.8, 1e-9);
  EXPECT_NEAR(p.Solidus, 1470.122 - 1.4 * 0.8, 1e-9);
  EXPECT_EQ(p.Quality, TQuality::SpecialSteel);
  EXPECT_FALSE(p.Ready[7]);
  EXPECT_TRUE(p.Ready[0]);
  EXPECT_NEAR(p.Cekvivalent, 0.2 + 1.2 / 6 + 0.8 / 5, 1e-12);
  // The built-in steel still holds its own carbon of 0.045, which shows the mix never reached it.
  EXPECT_EQ(steel.Tlikvidus, liquidus) << "the model steel is not touched";
  EXPECT_EQ(steel.C, 0.045);
}

// StoreComposition writes the contents and the freshly computed temperatures into the steel. The
// range check, and its warning 610, runs only when a minimum or a maximum differs from the stored
// one.
TEST(SteelEditor, StoreWritesContentsAndChecksRangesOnlyWhenTheyChange) {
  ToSteel steel;
  test::MessageRecorder messages;
  TComposition mix = CompositionOf(steel);
  mix[0].Actual = 0.2;  // ranges unchanged (all 0): no range warnings
  StoreComposition(steel, mix);
  EXPECT_EQ(steel.C, 0.2);
  // A copy of the stored steel recomputes its liquidus to the same value, so the stored
  // temperature is not a stale one.
  EXPECT_NEAR(steel.Tlikvidus, ToSteel(steel).GetTlikvidus(), 1e-12) << "stored afresh";
  EXPECT_FALSE(messages.Has(610));

  // Now every maximum becomes 5 and the carbon minimum 0.25, so the ranges change and the check
  // runs. C at 0.2 lies below 0.25, which clears C_ready and records warning 610. With no Cr the
  // temperatures are the carbon-steel base, 1509.217 and 1470.122.
  mix = kCarbonSteel;
  mix[0] = {0.2, 0.25, 0.3};  // C below its new minimum
  StoreComposition(steel, mix);
  EXPECT_EQ(steel.C_min, 0.25);
  EXPECT_EQ(steel.Si_max, 5);
  EXPECT_FALSE(steel.C_ready);
  EXPECT_TRUE(messages.Has(610, "W"));
  EXPECT_NEAR(steel.Tlikvidus, 1509.217, 1e-9);
  EXPECT_NEAR(steel.TSolidus, 1470.122, 1e-9);
}

// ReadSteelFile returns a new steel and leaves the passed one alone. Reading evaluates the
// workbook, so its standard C of 0.42 becomes the actual C.
TEST(SteelEditor, SteelFilesAreReadOnACopyAndBadOnesLeaveTheSteel) {
  test::ScratchDir dir;
  ToSteel written;
  written.STEEL_NUMBER = "1.7225";
  written.C_IDS = 0.42;
  const auto workbook = written.WriteToXLSX(dir.path());

  ToSteel steel;
  const std::string number = steel.STEEL_NUMBER;
  const ToSteel read = ReadSteelFile(steel, workbook);
  EXPECT_EQ(read.STEEL_NUMBER, "1.7225");
  EXPECT_EQ(read.C, 0.42) << "evaluated: the standard contents become the actual ones";
  EXPECT_EQ(read.FileName, workbook.string());
  EXPECT_EQ(steel.STEEL_NUMBER, number);

  // This file does not parse as property text, and missing.um does not exist. Both throw, and the
  // steel keeps its number.
  std::ofstream(dir / "broken.um") << "not\na\nproperty\ntext\n1\n2\n3\n4\n5\n6\n7\nx y z\n";
  for (const auto& bad : {dir / "broken.um", dir / "missing.um"})
    EXPECT_THROW(ReadSteelFile(steel, bad), std::exception) << bad;
  EXPECT_EQ(steel.STEEL_NUMBER, number);
}

// There are seven charts, each with one point per tabulated temperature of the steel. Chart 3's y
// values are the steel's densities.
TEST(SteelEditor, ChartsAndFileChoice) {
  ToSteel steel;
  const auto charts = SteelCharts(steel);
  ASSERT_EQ(charts.size(), 7u);
  EXPECT_EQ(charts[0].Name, "Enthalpy");
  EXPECT_EQ(charts[5].Name, "Expansion");
  for (const auto& c : charts) {
    EXPECT_EQ(c.x.size(), static_cast<std::size_t>(steel.NTemperatures)) << c.Name;
    EXPECT_EQ(c.y.size(), c.x.size());
  }
  EXPECT_EQ(charts[3].y[2], steel.GetDensity(2));

  // The .um, .xlsx and .xls extensions are matched in either case. Of the .xlsx names, only those
  // starting with Steel or steel are offered, so caster.xlsx is not.
  for (auto [name, offered] :
       std::initializer_list<std::pair<const char*, bool>>{{"a.um", true},
                                                           {"B.UM", true},
                                                           {"Steel_1.xlsx", true},
                                                           {"steelX.XLSX", true},
                                                           {"caster.xlsx", false},
                                                           {"old.xls", true},
                                                           {"notes.txt", false}})
    EXPECT_EQ(IsSteelFile(name), offered) << name;

  // The "../" in the steel number must leave no slash in the chart file name. The name starts with
  // Steel_ followed by the chart name and an underscore.
  steel.STEEL_NUMBER = "../1.0012";
  EXPECT_EQ(SteelChartFileName(steel, "Heat capacity").find('/'), std::string::npos);
  EXPECT_EQ(SteelChartFileName(steel, "Density").rfind("Steel_Density_", 0), 0u);
}

}  // namespace
}  // namespace tavora
