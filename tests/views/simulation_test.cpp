// The simulation panel's controls (load, store, field limits) and its chart.
#include "views/simulation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/setting.h"
#include "caster/heat.h"
#include "results/temperature_file.h"

namespace tavora {
namespace {

TEST(SimulationControls, FieldsKeepTheirLimits) {
  const TSimulationControls previous;
  struct Case {
    double step;
    int casting, calculation;
    double want_step;
    int want_casting, want_calculation;
  } cases[] = {
      {3, 4, 2, 2.0, 4, 2},       // above the time step's maximum
      {0.005, 0, 0, 0.01, 0, 0},  // below its minimum
      {0.2, 5, 3, 0.2, previous.CastingMode, previous.CalculationMode},  // no such choice
      {NAN, -1, -1, previous.TimeStep, previous.CastingMode, previous.CalculationMode},
  };
  for (const auto& c : cases) {
    TSimulationControls in;
    in.TimeStep = c.step, in.CastingMode = c.casting, in.CalculationMode = c.calculation;
    const TSimulationControls out = LimitControls(in, previous);
    EXPECT_DOUBLE_EQ(out.TimeStep, c.want_step) << c.step;
    EXPECT_EQ(out.CastingMode, c.want_casting);
    EXPECT_EQ(out.CalculationMode, c.want_calculation);
  }
  // A catch-up time below zero or not a number keeps the one before; 0 means until the steady
  // state and stays.
  for (const double catch_up : {-1.0, double(NAN)}) {
    TSimulationControls in;
    in.CatchUpTime = catch_up;
    EXPECT_DOUBLE_EQ(LimitControls(in, previous).CatchUpTime, previous.CatchUpTime);
  }
  TSimulationControls zero;
  zero.CatchUpTime = 0;
  EXPECT_DOUBLE_EQ(LimitControls(zero, previous).CatchUpTime, 0);
}

TEST(SimulationControls, StoreWritesSettingsAndHeatAndLoadReadsThemBack) {
  ToSetting setting;
  THeat heat;
  TSimulationControls c;
  c.TimeStep = 0.25, c.TimeInput = 5, c.TimeOutput = 2;
  c.CastingMode = 4;  // "Tail Out"
  c.CalculationMode = 1;
  c.TransientFile = "Input/transient.xlsx";
  c.Pace = TPace::RealTime;
  c.CatchUpTime = 900;
  StoreControls(c, setting, heat);
  EXPECT_EQ(setting.Pace, TPace::RealTime);
  EXPECT_DOUBLE_EQ(setting.CatchUpTime, 900);
  EXPECT_EQ(heat.CastingMode, 4);
  EXPECT_DOUBLE_EQ(setting.TimeStep, 0.25);
  EXPECT_DOUBLE_EQ(setting.TimeOutput, 2);
  EXPECT_EQ(setting.CalcultionMode, 1);
  EXPECT_EQ(setting.CalculationTransientFile, "Input/transient.xlsx");
  const TSimulationControls back = LoadControls(setting, heat);
  EXPECT_DOUBLE_EQ(back.TimeInput, 5);
  EXPECT_EQ(back.CastingMode, 4);
  EXPECT_EQ(back.TransientFile, c.TransientFile);
  EXPECT_EQ(back.Pace, TPace::RealTime);
  EXPECT_DOUBLE_EQ(back.CatchUpTime, 900);
}

TEST(SimulationControls, TheCastingModeShownIsThePhaseTheRunUses) {
  // The heat's operation mode drives the solver; its casting-mode field is kept apart (a plant
  // and a workbook both start with operation mode 1 and casting mode 1, "Preparation").
  struct Case {
    int operation, casting, shown;
  } cases[] = {{1, 1, 3}, {3, 0, 3}, {2, 3, 2}, {7, 1, 4}, {0, 1, 1}, {11, 3, 0}, {0, 0, 0}};
  for (const auto& c : cases) {
    THeat heat;
    heat.OperationMode = c.operation, heat.CastingMode = c.casting;
    EXPECT_EQ(LoadControls(ToSetting{}, heat).CastingMode, c.shown)
        << "operation mode " << c.operation << ", casting mode " << c.casting;
  }

  // A changed choice sets the operation mode of its phase; storing the shown choice back keeps a
  // phase-keeping code as it is.
  struct Store {
    int choice, operation;
  } stores[] = {{0, 0}, {1, 0}, {2, 2}, {3, 1}, {4, 7}};
  for (const auto& s : stores) {
    ToSetting setting;
    THeat heat;
    heat.OperationMode = 1, heat.CastingMode = 1;
    TSimulationControls c = LoadControls(setting, heat);
    c.CastingMode = s.choice;
    StoreControls(c, setting, heat);
    EXPECT_EQ(heat.OperationMode, s.operation) << "choice " << s.choice;
    EXPECT_EQ(heat.CastingMode, s.choice);
    EXPECT_EQ(LoadControls(setting, heat).CastingMode, s.choice);
  }
}

TEST(SimulationChart, DrawsTheFirstNodeOfEverySliceAtItsPosition) {
  // 2 x 2 x 3 nodes, dz 500 mm, level 100 mm: slices at 100, 600, 1100 mm; node (0, 0, k) holds
  // 1500 − k, the others 0, so any other node read shows up.
  TFieldSnapshot field;
  field.nw = 2, field.nh = 2, field.nz = 3, field.dz = 500;
  auto t = std::make_shared<std::vector<double>>(12, 0.0);
  for (int k = 0; k < 3; ++k) (*t)[k] = 1500 - k;
  field.Temperature = t;
  const TStrandChart chart = StrandChart(field, 2500, 100);
  EXPECT_DOUBLE_EQ(chart.CastLength, 2500);
  EXPECT_EQ(chart.x, (std::vector<double>{100, 600, 1100}));
  EXPECT_EQ(chart.y, (std::vector<double>{1500, 1499, 1498}));

  const TStrandChart empty = StrandChart(TFieldSnapshot{}, 2500, 100);
  EXPECT_TRUE(empty.x.empty());
  EXPECT_DOUBLE_EQ(empty.CastLength, 2500);

  // Arrays a start allocated and no output wrote yet: no line, not a flat one at 0 °C.
  field.Temperature = std::make_shared<std::vector<double>>(12, 0.0);
  const TStrandChart unwritten = StrandChart(field, 0, 100);
  EXPECT_TRUE(unwritten.x.empty() && unwritten.y.empty());
}

}  // namespace
}  // namespace tavora
