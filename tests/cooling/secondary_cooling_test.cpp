/*
 * Drives the secondary-cooling list and its zones through their setters, recalculation, set-point
 * laws and worksheet reading and writing, checking stored values, ErrorStatus, LastErrorCode and
 * the messages a MessageRecorder captures. NozzleWorld gives a zone the container and nozzle
 * characteristic it looks up, and SetCurve fills the speed/flow curve that the curve, parabola and
 * Tavora laws read. The all-zones cases build a TCoolingProcess from OneZoneProcess and pass it to
 * CalculationCooling, so the zone windows, casting phases and per-kilogram flows all come from
 * that one strand. The sheet cases write a Workbook, reload it through bytes and compare zone by
 * zone.
 */
#include "cooling/secondary_cooling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#include "app/init_data.h"
#include "app/report_message.h"
#include "cooling/nozzle.h"
#include "platform/workbook.h"
#include "test_support.h"

namespace tavora {
namespace {

using test::MessageRecorder;

// A container holding only a nozzle list with one type whose pressure coefficient is k.
struct NozzleWorld {
  // Gives the container a nozzle list with one nozzle whose pressure coefficient at index 0 is k.
  // Zones from Zone() keep a raw pointer to this container, so the NozzleWorld must outlive every
  // zone made from it.
  explicit NozzleWorld(double k = 1.0) {
    c.VoNozzles = std::make_unique<TNozzles>();
    // The list's back pointer to its container is set here by hand, because CreateObjets is never
    // called on this container.
    c.VoNozzles->FOwner = &c;
    TNozzle* n = c.VoNozzles->Add();
    n->SetKoef_PF(0, k);
  }
  // Zone and class id 1, first nozzle type 1: the one type in the list. Cases that need a failed
  // lookup change TypeNozzle1 afterwards.
  TCoolingZone Zone() {
    TCoolingZone z;
    z.FOwner = &c;
    z.IDzone = z.IDClass = 1;
    z.TypeNozzle1 = 1;
    return z;
  }
  TInitData c;
};

// Fills curve slots 0, 1, 2 … in the order given. Slots beyond the list keep whatever the zone
// already held.
void SetCurve(TCoolingZone& z, std::initializer_list<std::pair<double, double>> points) {
  int i = 0;
  for (auto [v, q] : points) {
    z.SetChC_V(i, v);
    z.SetChC_Flow(i, q);
    ++i;
  }
}

// ---------------------------------------------------------------------------------------------
// Setters

TEST(SecondaryCoolingSetters, SharedWaterStateTable) {
  // Each row gives the setter, the value passed, the getter's expected result, the expected
  // ErrorStatus and the E message expected (0 for none). A value can be stored yet still flagged:
  // Twater 85 is kept with status 4. It can also be replaced: Twater −5 becomes 0 with code 83,
  // Twater 120 becomes 25 with code 84, and pwater 1500 becomes 1000 with code 86.
  struct Case {
    const char* setter;
    double value;
    double stored;
    int status;
    int code;  // 0: no report
  } cases[] = {
      {"Tambient", 25, 25, 0, 0}, {"Tambient", -1, -1, 1, 81}, {"Tambient", 95, 95, 2, 82},
      {"Twater", 2, 2, 3, 83},    {"Twater", -5, 0, 3, 83},    {"Twater", 85, 85, 4, 84},
      {"Twater", 120, 25, 4, 84}, {"pwater", 0, 0, 5, 85},     {"pwater", 1500, 1000, 6, 86},
      {"pwater", 300, 300, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.setter) + " " + std::to_string(c.value));
    // A fresh recorder and a fresh list for each row, so no message or status from one row reaches
    // the next.
    MessageRecorder rec;
    TSecondaryCooling sc;
    double stored = 0;
    if (std::string(c.setter) == "Tambient") {
      sc.SetTambient(c.value);
      stored = sc.Tambient();
    } else if (std::string(c.setter) == "Twater") {
      sc.SetTwater(c.value);
      stored = sc.Twater();
    } else {
      sc.Setpwater(c.value);
      stored = sc.pwater();
    }
    EXPECT_EQ(stored, c.stored);
    EXPECT_EQ(sc.ErrorStatus, c.status);
    if (c.code)
      EXPECT_TRUE(rec.Has(c.code, "E"));
    else
      EXPECT_TRUE(rec.Entries().empty());
  }
}

// A negative count becomes 0. Zone class ids count from 1, so index 3 of four zones has id 4, and
// any index outside 0 … count−1 gives nullptr. Delete with an index past the end leaves the count
// as it is, while Delete(0) removes one zone. A negative active circle and a negative total flow
// are both stored as 0.
TEST(SecondaryCoolingSetters, ListCountsAndClamps) {
  TSecondaryCooling sc;
  sc.SetNCircle(-3);
  EXPECT_EQ(sc.NCircle(), 0);
  sc.SetNCircle(4);
  EXPECT_EQ(sc.NCircle(), 4);
  EXPECT_EQ(sc.GetZone(3)->IDClass, 4);
  EXPECT_EQ(sc.GetZone(4), nullptr);
  EXPECT_EQ(sc.GetZone(-1), nullptr);
  sc.Delete(7);  // ignored
  sc.Delete(0);
  EXPECT_EQ(sc.NCircle(), 3);
  sc.SetActiveCircle(-2);
  EXPECT_EQ(sc.ActiveCircle(), 0);
  sc.SetFlowTotal(-1);
  EXPECT_EQ(sc.FlowTotal(), 0);
}

// InitYes decides whether MinFlow and MaxFlow are checked. A negative flow is stored as 0 and
// reported as 68 even before the limits exist. A flow of 5 below the minimum 10 is kept as given
// but still reported, and a pressure of −1000 is only a marker that skips SetPressureWater.
TEST(CoolingZoneSetters, FlowAndPressureTable) {
  struct Case {
    const char* what;
    bool init;
    double flow;
    double pressure;  // < -100: not set
    double stored_flow;
    int status;
    int code;
  } cases[] = {
      {"negative flow", false, -5, -1000, 0, 1, 68},
      {"flow below the minimum", true, 5, -1000, 5, 1, 68},
      {"flow above the maximum", true, 150, -1000, 150, 2, 69},
      {"flow inside the limits", true, 50, -1000, 50, 0, 0},
      {"negative pressure before the limits exist", false, 50, -1, 50, 3, 71},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MessageRecorder rec;
    TCoolingZone z;
    z.IDClass = 3;
    z.InitYes = c.init;
    z.MinFlow = 10;
    z.MaxFlow = 100;
    z.SetFlow(c.flow);
    if (c.pressure > -100) z.SetPressureWater(c.pressure);
    EXPECT_EQ(z.Flow(), c.stored_flow);
    EXPECT_EQ(z.ErrorStatus, c.status);
    if (c.code) {
      EXPECT_TRUE(rec.Has(c.code, "W"));
    } else {
      EXPECT_TRUE(rec.Entries().empty());
    }
  }
  // The message must match character for character, including the padding before the three-decimal
  // number.
  MessageRecorder rec;
  TCoolingZone z;
  z.IDClass = 3;
  z.SetFlow(-2.5);
  ASSERT_FALSE(rec.Entries().empty());
  EXPECT_EQ(rec.Entries().back().text,
            "Water flow in the cooling loop 3 is less than the minimum :     -2.500");
}

TEST(CoolingZoneSetters, PressureWithoutFlowAndFlowWithoutPressure) {
  NozzleWorld w;
  {
    // Both blocks allow pressures up to 100, so only the agreement of flow and pressure is at
    // stake. A flow of 0.4 with a pressure of 2 gives 77, and a flow of 100 with a pressure of 0
    // gives 78.
    MessageRecorder rec;
    TCoolingZone z = w.Zone();
    z.InitYes = true;
    z.MaxPressure = 100;
    z.SetFlow(0.4);
    z.SetPressureWater(2);
    EXPECT_TRUE(rec.Has(77, "W"));
  }
  {
    MessageRecorder rec;
    TCoolingZone z = w.Zone();
    z.InitYes = true;
    z.MaxPressure = 100;
    z.SetFlow(100);
    z.SetPressureWater(0);
    EXPECT_TRUE(rec.Has(78, "W"));
  }
  {
    // Status 11 stands when no characteristic check follows (the zone names no nozzle type).
    MessageRecorder rec;
    TCoolingZone z = w.Zone();
    // Type 5 is not in the one-nozzle list, so message 416 is raised. The status left by the
    // flow/pressure check stays in both ErrorStatus and LastErrorCode.
    z.TypeNozzle1 = 5;
    z.InitYes = true;
    z.MaxPressure = 100;
    z.SetFlow(0.4);
    z.SetPressureWater(2);
    EXPECT_EQ(z.ErrorStatus, 11);
    EXPECT_TRUE(rec.Has(416, "E"));
    EXPECT_EQ(LastErrorCode, 11);
  }
}

TEST(CoolingZoneRecalculation, CharacteristicStatusTable) {
  // One nozzle of coefficient 1 at 10 l/min expects a pressure of 100. The zone's own
  // coefficient is set to the measured one unless the case is about it.
  struct Case {
    double pressure;
    double zone_coef;  // < 0: measured pressure / 100
    int status;
  } cases[] = {{104, -1, 0}, {107, -1, 5},  {93, -1, 6},    {120, -1, 7},
               {80, -1, 8},  {100, 0.8, 9}, {100, 1.2, 10}, {100, 1.1, 0}};
  // A shared world serves all rows; each row takes a fresh zone from it.
  NozzleWorld w(1.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pressure);
    TCoolingZone z = w.Zone();
    z.NumberNozzles = 1;
    z.BufferFlow = z.BufferPressure = {2, 2, 2};  // samples no longer at their start
    z.SetFlow(10);
    z.SetPressureWater(c.pressure);  // limits not initialised: stored only
    // In the first five rows the zone coefficient equals the measured ratio p/100, so only the
    // pressure deviation decides the status.
    z.Coef_PF_Zone = c.zone_coef < 0 ? c.pressure / 100 : c.zone_coef;
    z.PrepocetNaTrysku();
    EXPECT_EQ(z.ErrorStatus, c.status);
    EXPECT_EQ(LastErrorCode, c.status);
    EXPECT_EQ(z.PressurePerCharakteristic, 100);
    // With coefficient 1 and one nozzle, the flow for the measured pressure is exactly √p, e.g. 10
    // at 100.
    EXPECT_EQ(z.FlowPerCharakteristic1, std::sqrt(c.pressure));
    EXPECT_DOUBLE_EQ(z.Coef_PF_Exper, c.pressure / 100);
  }
}

// The first flow and pressure samples give derivatives of 150 and 3 and are stored in the buffers.
// The next pair leaves both derivatives unchanged and moves the first pressure to
// BufferPressure[2]. With limits 0 … 10 no 93 is raised, but a fresh zone given 80 has a pressure
// derivative of 60, which raises 93 with status 13.
TEST(CoolingZoneRecalculation, FirstSamplesGiveTheDerivatives) {
  MessageRecorder rec;
  NozzleWorld w(0.0004);
  TCoolingZone z = w.Zone();
  z.NumberNozzles = 1;
  z.InitYes = true;
  z.MinPressure = 0;
  z.MaxPressure = 10;
  z.SetFlow(200);
  z.SetPressureWater(4);
  EXPECT_EQ(z.DerivateFlow, 150);
  EXPECT_EQ(z.DerivatePressure, 3);
  EXPECT_EQ(z.BufferFlow[1], 200);
  z.SetFlow(10);
  z.SetPressureWater(9);
  EXPECT_EQ(z.DerivateFlow, 150);
  EXPECT_EQ(z.DerivatePressure, 3);
  EXPECT_EQ(z.BufferPressure[2], 4);
  EXPECT_FALSE(rec.Has(93));

  TCoolingZone fast = w.Zone();
  fast.InitYes = true;
  fast.MaxPressure = 100;
  fast.SetFlow(200);
  fast.SetPressureWater(80);  // derivative 60
  EXPECT_TRUE(rec.Has(93, "E"));
  EXPECT_EQ(fast.ErrorStatus, 13);
}

TEST(CoolingZoneLimits, FromTheNozzleCharacteristic) {
  MessageRecorder rec;
  NozzleWorld w;
  TNozzle* n = w.c.VoNozzles->GetNozzle(0);
  n->LenChar = 3;  // 4, 5.66, 8
  TCoolingZone z = w.Zone();
  z.NuTypeNozzle1 = 3;
  z.NumberNozzles = 5;
  // The zone claims 5 nozzles while its type count says 3. InitValue reports 75 and 366, takes 3,
  // and sets the pressure limits from the first and last of the three counted points. It also sets
  // InitYes, which makes a second call do nothing.
  z.InitValue();
  EXPECT_TRUE(rec.Has(75, "E"));
  EXPECT_TRUE(rec.Has(366, "M"));
  EXPECT_EQ(z.NumberNozzles, 3);
  EXPECT_EQ(z.MinPressure, 4);
  EXPECT_EQ(z.MaxPressure, 8);
  EXPECT_TRUE(z.InitYes);
  n->LenChar = 1;
  z.InitValue();  // once only
  EXPECT_EQ(z.MaxPressure, 8);

  // Without a stored length every point with a pressure counts.
  n->LenChar = 0;
  TCoolingZone all = w.Zone();
  // Equal counts, so only the pressure limits are under test.
  all.NuTypeNozzle1 = all.NumberNozzles;
  all.InitValue();
  EXPECT_EQ(all.MinPressure, 4);
  // With no stored length all points count, which moves the upper limit to 17.89.
  EXPECT_EQ(all.MaxPressure, 17.89);

  // A zone naming no nozzle type keeps limits that check nothing.
  TCoolingZone none = w.Zone();
  // Type 0 names no nozzle, so InitValue reports 414.
  none.TypeNozzle1 = 0;
  none.NuTypeNozzle1 = none.NumberNozzles;
  none.InitValue();
  EXPECT_TRUE(rec.Has(414, "E"));
  none.SetFlow(10);
  // Far beyond any characteristic pressure, yet no 72 follows, because this zone's limits check
  // nothing.
  none.SetPressureWater(5000);
  EXPECT_FALSE(rec.Has(72));
}

// ---------------------------------------------------------------------------------------------
// Set-point laws

TEST(CoolingZoneLaws, CurveInterpolation) {
  // Curve (0.8, 200), (1.0, 260), (1.2, 300). A speed of 0.9 interpolates to 230 and 1.1 to 280,
  // while 0.7, below the curve, takes the first point's 200. A speed of 1.5, above the curve,
  // returns the zone's current flow 123. A non-zero ChK_Max_O caps 230 at 220 and a ChK_Min_O of
  // 240 raises it to 240, while 0/0 applies no clamp.
  struct Case {
    double speed;
    double lo, hi;
    double expected;
  } cases[] = {{0.7, 0, 0, 200},   {0.9, 0, 0, 230},     {1.1, 0, 0, 280},   {1.5, 0, 0, 123},
               {0.9, 0, 220, 220}, {0.9, 240, 400, 240}, {1.0, 0, 1000, 260}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    TCoolingZone z;
    z.SetFlow(123);
    SetCurve(z, {{0.8, 200}, {1.0, 260}, {1.2, 300}});
    z.ChK_Min_O = c.lo;
    z.ChK_Max_O = c.hi;
    EXPECT_NEAR(z.SetFlowDleKrivky(c.speed), c.expected, 1e-9);
  }
}

TEST(CoolingZoneLaws, ParabolaThroughTheCurve) {
  // 80 + 100 v + 50 v² at four speeds, one of them after a gap in the table.
  TCoolingZone z;
  // The coefficients start at 1, 0, 0 and must come out as the fitted 80, 100, 50, so the fit
  // overwrites them.
  z.Aorig = 1;
  z.Borig = z.Corig = 0;
  auto q = [](double v) { return 80 + 100 * v + 50 * v * v; };
  z.SetChC_V(0, 0.8);
  z.SetChC_Flow(0, q(0.8));
  z.SetChC_V(1, 1.0);
  z.SetChC_Flow(1, q(1.0));
  z.SetChC_V(2, 1.2);
  z.SetChC_Flow(2, q(1.2));
  // Slot 5, after the empty slots 3 and 4, still counts as the fourth point of the fit.
  z.SetChC_V(5, 1.6);
  z.SetChC_Flow(5, q(1.6));
  EXPECT_NEAR(z.SetFlowDleABCorig(1.1), q(1.1), 1e-9);
  EXPECT_NEAR(z.Aorig, 80, 1e-9);
  EXPECT_NEAR(z.Borig, 100, 1e-9);
  EXPECT_NEAR(z.Corig, 50, 1e-9);
}

// Three points are too few for the fit. The law then returns ChK_Min_O (15), reports 429 and
// zeroes all three coefficients. A fourth point added afterwards does not bring back a fit.
TEST(CoolingZoneLaws, ThreePointsCannotBeFitted) {
  MessageRecorder rec;
  TCoolingZone z;
  z.Aorig = 1;
  SetCurve(z, {{0.8, 200}, {1.0, 260}, {1.2, 300}});
  z.ChK_Min_O = 15;
  EXPECT_EQ(z.SetFlowDleABCorig(1.0), 15);
  EXPECT_TRUE(rec.Has(429, "E"));
  EXPECT_EQ(z.Aorig, 0);
  EXPECT_EQ(z.Borig, 0);
  EXPECT_EQ(z.Corig, 0);
  z.SetChC_V(3, 1.4);  // no refit from now on
  z.SetChC_Flow(3, 320);
  EXPECT_EQ(z.SetFlowDleABCorig(1.0), 15);
}

// From slot 5, offsets 2 … 6 give four slots counting down, 3 to 0. From slot 1 the same window
// continues from the top of the ten-slot ring, 8 to 5. A span of 30 yields only the ring's 10
// slots, and an empty span yields nothing.
TEST(CoolingZoneLaws, RingWindowWrapsOnce) {
  EXPECT_EQ(RingWindow(5, 2, 6, 10), (std::vector<int>{3, 2, 1, 0}));
  EXPECT_EQ(RingWindow(1, 2, 6, 10), (std::vector<int>{8, 7, 6, 5}));
  EXPECT_EQ(RingWindow(0, 0, 30, 10).size(), 10u);  // slots beyond the ring left out
  EXPECT_TRUE(RingWindow(5, 4, 4, 10).empty());
}

// Zone 0 sprayed on the small-radius face from 1100 to 2100 mm: with level 100 mm and dz 100 mm
// the window is nodes 10 … 20.
TCoolingProcess OneZoneProcess() {
  TCoolingProcess p;
  p.Level = 100;
  p.dz = 100;
  p.CastSpeed = 1.0;
  p.SuperHeat = 30;
  p.Width = 1500;
  p.Height = 200;
  // These numbers give the strand's mass flow used for the per-kilogram flows: 7400 · 1500 · 200 ·
  // 1.0 / 1e6 = 2220 kg/min.
  p.Density900 = 7400;
  TZoneExtent e;
  e.HasSR = true;
  e.MinSR = 1100;
  e.MaxSR = 2100;
  e.HasSide = true;  // the SR face wins over the side
  e.MinSide = 5000;
  e.MaxSide = 6000;
  p.Zones = {e};
  // One end temperature for each zone extent.
  p.TemperatureEnd = {1010};
  return p;
}

TEST(CoolingZoneLaws, TavoraLawWithSuppliedHistory) {
  // Curve 80 + 100 v + 50 v², weights 0.6 / 0.1 / 0.3: D = 0.1 · 192 = 19.2, E = 0.3 · 192 =
  // 57.6, and the law's parabola is the curve less D + E: 3.2 + 100 v + 50 v².
  TCoolingZone z;
  z.IDzone = 1;
  SetCurve(z, {{0.8, 192}, {1.0, 230}, {1.2, 272}, {1.4, 318}});
  z.Beta = 0.5;
  z.delta = 1;
  z.Ttarget = 1000;
  z.Twater = 20;
  z.ChK_Max_O = 1000;
  // The speed samples 1.0, 0, 1.2, −1 average to 1.1 because only positive ones count, and the
  // effective speed 1.05 lies halfway between that and the current 1.0. The superheat samples 20
  // and 40 average 30.
  std::map<int, std::vector<double>> samples = {{kChannelCastSpeed, {1.0, 0, 1.2, -1}},
                                                {kChannelSuperheat, {20, 40}}};
  std::vector<std::array<int, 3>> asked;
  // Records every request, so the case can check that each channel is asked for the node window 10
  // … 20.
  TChannelHistory history = [&](int channel, int iz1, int iz2) {
    asked.push_back({channel, iz1, iz2});
    return samples[channel];
  };
  const double flow = z.SetFlowDleTavora(1.0, 25, 1010, OneZoneProcess(), 0, history);
  EXPECT_NEAR(z.A, 3.2, 1e-9);
  EXPECT_NEAR(z.B, 100, 1e-9);
  EXPECT_NEAR(z.C, 50, 1e-9);
  EXPECT_NEAR(z.D, 19.2, 1e-12);
  EXPECT_NEAR(z.E, 57.6, 1e-12);
  EXPECT_EQ(z.iz1, 10);
  EXPECT_EQ(z.iz2, 20);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], (std::array<int, 3>{kChannelCastSpeed, 10, 20}));
  EXPECT_DOUBLE_EQ(z.vcastavg, 1.1);  // positive samples only
  EXPECT_DOUBLE_EQ(z.vcasteff, 1.05);
  EXPECT_DOUBLE_EQ(z.Tsuperavg, 30);
  EXPECT_DOUBLE_EQ(z.Tsupereff, 30);
  EXPECT_DOUBLE_EQ(z.Terror, 10);
  // The parabola at the effective speed, plus the superheat term (30 − 30)·delta with D, plus E
  // scaled by (1010 − 20)/(1000 − 20). That ratio is the distance of the end temperature from the
  // water temperature over the target's distance.
  const double expected =
      (3.2 + 100 * 1.05 + 50 * 1.05 * 1.05) + ((30 - 30) * 1 + 19.2) + 57.6 * 990 / 980;
  EXPECT_NEAR(flow, expected, 1e-9);

  // Without samples in the window the current values stand.
  samples.clear();
  z.SetFlowDleTavora(1.2, 25, 1010, OneZoneProcess(), 0, history);
  EXPECT_EQ(z.vcastavg, 1.2);
  EXPECT_EQ(z.Tsuperavg, 25);
}

TEST(CoolingZoneLaws, TavoraLawWithoutCurveOrTarget) {
  TCoolingZone z;
  z.ChK_Max_O = 1000;
  z.SetFlowDleTavora(1.0, 30, 900, OneZoneProcess(), 0, {});
  EXPECT_EQ(z.A, 0);  // no curve point: no fit, no message
  // A target equal to the water temperature makes the ratio's denominator zero, and the law
  // refuses it with std::domain_error.
  z.Ttarget = z.Twater;
  EXPECT_THROW(z.SetFlowDleTavora(1.0, 30, 900, OneZoneProcess(), 0, {}), std::domain_error);
}

// ---------------------------------------------------------------------------------------------
// All zones

TEST(SecondaryCoolingAllZones, SetPointsAndFlowsPerKilogram) {
  TSecondaryCooling sc;
  sc.InitLoop(2);
  for (int j = 0; j < 2; ++j)
    SetCurve(*sc.GetZone(j), {{0.8, 192}, {1.0, 230}, {1.2, 272}, {1.4, 318}});
  sc.GetZone(0)->SetFlow(444);
  TCoolingProcess p = OneZoneProcess();
  // HasSide is cleared before the copy, so zone 1 gets the same SR-only extent before its start
  // moves to 2600.
  p.Zones[0].HasSide = false;
  p.Zones.push_back(p.Zones[0]);
  p.TemperatureEnd.push_back(1000);
  p.DBYes = true;
  p.DBLength = 2000;        // zone 0 starts 1000 mm below the meniscus: inside; zone 1 too
  p.Zones[1].MinSR = 2600;  // zone 1 starts 2500 mm below: beyond the formed strand
  // Zone 1 lies beyond the dummy bar's reach, so its Tavora set point stays 0 while zone 0's is
  // computed.
  sc.CalculationCooling(p);
  const TCoolingZone& z0 = *sc.GetZone(0);
  EXPECT_NEAR(z0.SetPointFlow, 230, 1e-9);
  // Weights 1 / 0 / 0: the law is the curve plus the superheat term (30 − 30).
  EXPECT_NEAR(z0.SetPointFlowTavora, 230, 1e-9);
  EXPECT_EQ(sc.GetZone(1)->SetPointFlowTavora, 0);
  const double m = 7400.0 * 1500 * 200 * 1.0 / 1e6;  // 2220 kg/min
  EXPECT_DOUBLE_EQ(z0.Flowperkg, 444 / m);
  EXPECT_DOUBLE_EQ(z0.SetPointFlowperkg, z0.SetPointFlow / m);
}

TEST(SecondaryCoolingAllZones, CastingPhasesSilenceZones) {
  // The zone lies 1000 … 2000 mm below the meniscus on the small-radius face.
  struct Case {
    const char* what;
    bool db;
    double db_length;
    bool tail;
    double tail_length;
    bool silent;
  } cases[] = {{"casting", false, 0, false, 0, false},
               {"dummy bar past the zone start", true, 1200, false, 0, false},
               {"dummy bar short of the zone", true, 800, false, 0, true},
               {"tail already past the zone end", false, 0, true, 2500, true},
               {"tail still above the zone end", false, 0, true, 1500, false}};
  // The dummy bar silences the zone until its length passes the zone start at 1000 mm, and the
  // tail silences it once its length passes the zone end at 2000 mm. Otherwise the set point is
  // 230, the curve at speed 1.0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TSecondaryCooling sc;
    sc.InitLoop(1);
    SetCurve(*sc.GetZone(0), {{0.8, 192}, {1.0, 230}, {1.2, 272}, {1.4, 318}});
    TCoolingProcess p = OneZoneProcess();
    p.Zones[0].HasSide = false;
    p.DBYes = c.db;
    p.DBLength = c.db_length;
    p.TailYes = c.tail;
    p.TailLength = c.tail_length;
    sc.CalculationCooling(p);
    if (c.silent)
      EXPECT_EQ(sc.GetZone(0)->SetPointFlowTavora, 0);
    else
      EXPECT_NEAR(sc.GetZone(0)->SetPointFlowTavora, 230, 1e-9);
  }
}

TEST(SecondaryCoolingAllZones, SpeedOutsideItsRangeStops) {
  MessageRecorder rec;
  TSecondaryCooling sc;
  sc.InitLoop(1);
  TCoolingProcess p = OneZoneProcess();
  p.CastSpeed = 2.5;
  // Called twice at the same speed, to show that the report is not repeated while the speed stays
  // out of range.
  sc.CalculationCooling(p);
  sc.CalculationCooling(p);
  EXPECT_EQ(rec.Count(425), 1);  // once while the speed stays outside
  EXPECT_EQ(LastErrorCode, 425);
  EXPECT_EQ(sc.GetZone(0)->SetPointFlow, 0);
  p.CastSpeed = 1.0;
  sc.CalculationCooling(p);
  p.CastSpeed = 2.5;
  sc.CalculationCooling(p);
  EXPECT_EQ(rec.Count(425), 2);  // and again after a return into the range
}

TEST(SecondaryCoolingAllZones, WindowSpeedCarriesOver) {
  // Zone 0's window sees a largest speed of 0.9; zone 1 (no nozzles) carries it over.
  TSecondaryCooling sc;
  sc.InitLoop(2);
  for (int j = 0; j < 2; ++j) {
    SetCurve(*sc.GetZone(j), {{0.8, 192}, {1.0, 230}, {1.2, 272}, {1.4, 318}});
    // With Beta 0 the expected flow is the curve at the window's 0.9 alone, with no share of the
    // current speed 1.0.
    sc.GetZone(j)->Beta = 0;
  }
  sc.ChannelHistory = [](int channel, int, int) {
    return channel == kChannelCastSpeed ? std::vector<double>{0.7, 0.9, 0.8}
                                        : std::vector<double>{30};
  };
  TCoolingProcess p = OneZoneProcess();
  // A default extent gives zone 1 no sprayed range and so no window of its own.
  p.Zones.push_back(TZoneExtent{});
  p.TemperatureEnd.push_back(1000);
  sc.CalculationCooling(p);
  // 80 + 90 + 40.5 = 210.5, the curve's parabola at 0.9.
  const double q09 = 80 + 100 * 0.9 + 50 * 0.81;
  EXPECT_NEAR(sc.GetZone(0)->SetPointFlowTavora, q09, 1e-9);
  EXPECT_NEAR(sc.GetZone(1)->SetPointFlowTavora, q09, 1e-9);
}

TEST(SecondaryCoolingAllZones, ThroughTheContainer) {
  test::ScratchDir dir;
  // Logs go into the scratch directory, which is removed with it.
  LogDirectory = dir.path().string() + "/";
  TInitData c;
  c.CreateObjets();
  ASSERT_TRUE(c.VoSecondaryCooling);
  TSecondaryCooling& sc = *c.VoSecondaryCooling;
  EXPECT_EQ(sc.FOwner, &c);
  sc.InitLoop(2);
  EXPECT_EQ(sc.GetZone(1)->FOwner, &c);
  for (int j = 0; j < 2; ++j) {
    SetCurve(*sc.GetZone(j), {{0.8, 192}, {1.0, 230}, {1.2, 272}, {1.4, 318}});
    sc.GetZone(j)->SetFlow(300);
  }
  // Process() builds the strand data from the container: speed 1.0, density 7800, and one target
  // temperature per zone.
  const TCoolingProcess p = sc.Process();
  EXPECT_EQ(p.CastSpeed, 1.0);
  EXPECT_EQ(p.Density900, 7800);  // the formula's solid density, not the property table's
  ASSERT_EQ(p.Ttarget.size(), 2u);
  EXPECT_EQ(p.Ttarget[1], 1060);
  // With no argument, the targets come from the container's process, so zone 0 gets 1060.
  sc.InitParametersLoop();
  EXPECT_EQ(sc.GetZone(0)->Ttarget, 1060);
  sc.CalculationCooling();
  const TCoolingZone& z = *sc.GetZone(0);
  EXPECT_NEAR(z.SetPointFlow, 230, 1e-9);
  // The strand section here is 1500 by 205, so the mass per minute differs from OneZoneProcess's.
  const double m = p.Density900 * 1500 * 205 * 1.0 / 1e6;
  EXPECT_DOUBLE_EQ(z.Flowperkg, 300 / m);
  // Releases the objects that CreateObjets made.
  c.DoneObjets();
}

TEST(SecondaryCoolingParameters, ThirteenAndEightZones) {
  TCoolingProcess p;
  // Parameters 100 + i show which slot each zone value came from. With 13 zones, zone 12 takes E
  // from slot 19 and D from slot 7, zone 11 takes E from slot 18, and zone 0 takes delta from slot
  // 8. With 8 zones, zone 3 takes D from slot 4 and zone 7 takes E from slot 11.
  for (int i = 0; i < 20; ++i) p.Parameters[i] = 100 + i;
  p.Ttarget = {1060, 1060, 1040, 980, 980, 880, 880, 850, 850, 800, 800, 750, 750};
  {
    MessageRecorder rec;
    TSecondaryCooling sc;
    sc.InitLoop(13);
    sc.InitParametersLoop(p);
    const TCoolingZone& z12 = *sc.GetZone(12);
    EXPECT_EQ(z12.Coef_PF_Zone, 10.27);
    EXPECT_EQ(z12.Eorig, 119);
    EXPECT_EQ(z12.Dorig, 107);
    EXPECT_EQ(z12.Ttarget, 750);
    EXPECT_EQ(sc.GetZone(11)->Eorig, 118);
    EXPECT_EQ(sc.GetZone(3)->Dorig, 105);
    EXPECT_EQ(sc.GetZone(8)->Eorig, 119);
    EXPECT_EQ(sc.GetZone(0)->Coef_PF_Zone, 13.85);
    EXPECT_EQ(sc.GetZone(0)->delta, 108);
    // One 499 message for each zone. The first lists zone 0's law coefficients, weights, targets
    // and Tt.
    EXPECT_EQ(rec.Count(499), 13);
    EXPECT_EQ(rec.Entries().front().text,
              "Parameters 0 Ar:1Br:0Cr:0A:1B:0C:0w1:100w2:101w3:102b:103Dr:104td:30de:108"
              "Er:111Tt:1060");
  }
  {
    TSecondaryCooling sc;
    sc.InitLoop(8);
    sc.InitParametersLoop(p);
    EXPECT_EQ(sc.GetZone(3)->Dorig, 104);
    EXPECT_EQ(sc.GetZone(7)->Eorig, 111);
    // With 8 zones the zone coefficients stay 1, not the 13-zone values such as 13.85.
    EXPECT_EQ(sc.GetZone(7)->Coef_PF_Zone, 1);
  }
}

// ---------------------------------------------------------------------------------------------
// Sheets

Workbook RoundTrip(const Workbook& wb) { return Workbook::FromBytes(wb.SaveToBytes(), "test"); }

TEST(SecondaryCoolingSheets, ZoneSheetRoundTrip) {
  TInitData c;
  c.GlobalThickness = 250;
  TSecondaryCooling sc;
  sc.FOwner = &c;
  sc.InitLoop(3);
  for (int j = 0; j < 3; ++j) {
    TCoolingZone& z = *sc.GetZone(j);
    z.Name = "Loop " + std::to_string(j + 1);
    z.SetFlow(100 + j);
    z.SetPressureWater(3 + j);
    z.PressureAir = 1.5 + j;
    z.Corection = 0.9;
    z.Speed = 1.1;
    z.NumberNozzles = 10 + j;
    z.MinFlow = 5;
    z.MaxFlow = 500;
    z.MinAirPressure = 0.5;
    z.MaxAirPressure = 4.5;
    z.Twater = 27 + j;
    z.Tambient = 33 + j;
  }
  Workbook wb;
  wb.AddSheet("TAV_SEC_COOLING");
  // Writes a title row and one row per zone. Column 15 is headed T_WATTER, and column 4 carries
  // the container's thickness 250, which the reader later compares with its own.
  sc.GetToXLS(wb, 0);
  EXPECT_EQ(wb.At(0).AsText(15, 0), "T_WATTER");
  EXPECT_EQ(wb.At(0).AsInteger(4, 2), 250);

  TSecondaryCooling back;
  back.FOwner = &c;
  back.InitLoop(3);
  back.SetFromXLS(RoundTrip(wb), 0);
  for (int j = 0; j < 3; ++j) {
    SCOPED_TRACE(j);
    const TCoolingZone& a = *sc.GetZone(j);
    const TCoolingZone& b = *back.GetZone(j);
    EXPECT_EQ(b.Name, a.Name);
    EXPECT_EQ(b.Flow(), a.Flow());
    EXPECT_EQ(b.PressureWater(), a.PressureWater());
    EXPECT_EQ(b.PressureAir, a.PressureAir);
    EXPECT_EQ(b.Corection, a.Corection);
    EXPECT_EQ(b.Speed, a.Speed);
    EXPECT_EQ(b.NumberNozzles, a.NumberNozzles);
    EXPECT_EQ(b.MaxFlow, a.MaxFlow);
    EXPECT_EQ(b.MaxAirPressure, a.MaxAirPressure);
    EXPECT_EQ(b.Twater, a.Twater);
    EXPECT_EQ(b.Tambient, a.Tambient);
  }
  // The list's water and ambient temperatures come from the first zone row read: 27 and 33.
  EXPECT_EQ(back.Twater(), 27);
  EXPECT_EQ(back.Tambient(), 33);
}

TEST(SecondaryCoolingSheets, ZoneSheetKeysCaseFiltersAndBadCells) {
  MessageRecorder rec;
  TInitData c;  // strand 1, thickness 200
  Workbook wb;
  // Lower-case sheet name and titles, so the reader must match them regardless of case.
  Sheet& sh = wb.AddSheet("tav_sec_cooling");
  const char* titles[] = {"id", "loop_no", "strand_no", "width", "flow", "t_watter"};
  for (int col = 0; col < 6; ++col) sh.SetText(col, 0, titles[col]);
  auto row = [&](int r, int loop, int strand, int width, const char* flow, double tw) {
    sh.SetInteger(0, r, r);
    sh.SetInteger(1, r, loop);
    sh.SetInteger(2, r, strand);
    sh.SetInteger(3, r, width);
    sh.SetText(4, r, flow);
    sh.SetFloat(5, r, tw);
  };
  // The comma is read as a thousands separator, giving the flow 1250.5.
  row(1, 1, 1, 200, "1,250.5", 22);
  row(2, 2, 1, 200, "many", 23);  // bad flow keeps the value
  row(3, 2, 2, 200, "999", 99);   // other strand
  row(4, 2, 1, 250, "998", 98);   // other thickness
  row(5, 3, 1, 200, "997", 97);   // no such zone
  TSecondaryCooling sc;
  sc.FOwner = &c;
  sc.InitLoop(2);
  sc.GetZone(1)->SetFlow(77);
  sc.SetFromXLS(RoundTrip(wb), 0);
  EXPECT_EQ(sc.GetZone(0)->Flow(), 1250.5);
  // The unreadable flow leaves 77, but the same row's water temperature 23 is still taken.
  EXPECT_EQ(sc.GetZone(1)->Flow(), 77);
  EXPECT_EQ(sc.GetZone(1)->Twater, 23);
  EXPECT_EQ(sc.Twater(), 22);

  // A sheet index of −1 is refused with message 444.
  sc.SetFromXLS(wb, -1);
  EXPECT_TRUE(rec.Has(444, "E"));
}

TEST(SecondaryCoolingSheets, CurveSheetRoundTrip) {
  TInitData c;
  TSecondaryCooling sc;
  sc.FOwner = &c;
  sc.InitLoop(2);
  SetCurve(*sc.GetZone(0), {{0.8, 200}, {1.0, 260}});
  SetCurve(*sc.GetZone(1), {{0.6, 100}, {0.9, 150}, {1.3, 210}});
  sc.GetZone(1)->SetChC_AirP(2, 2.5);
  Workbook wb;
  wb.AddSheet("TAV_PRACT_COOL_LOOP");
  // Fills rows 1 … 5 of the sheet, one row for each of the two zones' curve points (2 + 3).
  sc.GetCurveFromXLS(wb, 1, 0);
  EXPECT_EQ(wb.At(0).LastRow(), 5);
  EXPECT_EQ(wb.At(0).AsText(3, 1), "1");
  // A second curve in the same sheet is not read for curve 1.
  Sheet& sh = wb.At(0);
  sh.SetInteger(0, 6, 6);
  sh.SetInteger(1, 6, 2);
  sh.SetInteger(2, 6, 1);
  sh.SetInteger(4, 6, 200);
  sh.SetFloat(5, 6, 1.9);

  TSecondaryCooling back;
  back.FOwner = &c;
  back.InitLoop(2);
  // Reading curve 1 must restore every slot of both zones, the air pressure at slot 2 included,
  // and leave out the added row.
  back.SetCurveFromXLS(RoundTrip(wb), 1, 0);
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < TCoolingZone::kCurvePoints; ++i) {
      EXPECT_EQ(back.GetZone(j)->GetChC_V(i), sc.GetZone(j)->GetChC_V(i));
      EXPECT_EQ(back.GetZone(j)->GetChC_Flow(i), sc.GetZone(j)->GetChC_Flow(i));
      EXPECT_EQ(back.GetZone(j)->GetChC_AirP(i), sc.GetZone(j)->GetChC_AirP(i));
    }
  // The curve number read is stored on the zone.
  EXPECT_EQ(back.GetZone(1)->No_CoolingCurve, 1);
}

}  // namespace
}  // namespace tavora
