// The chart views' series against what they must show, on small hand-made fields.
#include "views/result_charts.h"

#include <gtest/gtest.h>

#include "results/temperature_file.h"
#include "results/virtual_values.h"
#include "views/channel_table.h"
#include "views/view_plant.h"

namespace tavora {
namespace {

using nlohmann::json;

// A field of nw × nh × nz nodes, dw 10, dh 5, dz 100 mm, whose node (i, j, k) holds
// 1000 + 100·i + 10·j + k, so that a value tells which node it came from.
TFieldSnapshot Field(int nw, int nh, int nz) {
  TFieldSnapshot f;
  f.nw = nw, f.nh = nh, f.nz = nz;
  f.dw = 10, f.dh = 5, f.dz = 100;
  // With nw 3 and dw 10 the width is 2 · 2 · 10 = 40 mm, which the width map below spans as −20 …
  // 20, one side mirrored; height (5 − 1) · 5 = 20 and length (4 − 1) · 100 = 300.
  f.Height = (nh - 1) * f.dh, f.Width = 2 * (nw - 1) * f.dw, f.Length = (nz - 1) * f.dz;
  // Node (i, j, k) is stored at (i · nh + j) · nz + k, so k runs fastest and each (i, j) pair owns
  // a run of nz slices.
  auto t = std::make_shared<std::vector<double>>(static_cast<std::size_t>(nw) * nh * nz);
  for (int i = 0; i < nw; ++i)
    for (int j = 0; j < nh; ++j)
      for (int k = 0; k < nz; ++k)
        (*t)[(static_cast<std::size_t>(i) * nh + j) * nz + k] = 1000 + 100 * i + 10 * j + k;
  f.Temperature = t;
  // Interval gets one more row and column than the node counts; the tests below set its entries by
  // node (i, j) and leave the rest at their defaults.
  f.Interval.Resize(nw + 1, nh + 1);
  return f;
}

TViewPlant Plant() {
  TViewPlant p;
  // TCast 1560 over TL 1520 gives the 40.0 °C superheat of the heat line, and CastLength 12345.678
  // shows up rounded to two decimals in the extended foot.
  p.Sequence = 2, p.HeatNumber = 4711, p.SteelId = 10012, p.SteelGroup = 3;
  p.CastSpeed = 1.2, p.TCast = 1560, p.TL = 1520, p.TS = 1480, p.Level = 100;
  p.Length = 26000, p.MoldHeight = 900, p.EndRadius = 17645, p.EndCage = 23245;
  p.CastLength = 12345.678;
  return p;
}

// Returns the first series of that name; on none it records a non-fatal failure and returns an
// empty object, so the test goes on to the other names.
json Named(const json& series, const std::string& name) {
  for (const auto& s : series)
    if (s["name"] == name) return s;
  ADD_FAILURE() << "no series " << name;
  return json::object();
}

TEST(TemperatureHistory, MiddleLayerAndNodesOfTheSixLines) {
  // The middle layer is (nh − 1) div 2: 11 gives 5, 10 gives 4, and 2 gives 0, so an even count
  // takes the lower of the two central layers.
  struct Case {
    int nh, middle;
  } cases[] = {{11, 5}, {10, 4}, {2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nh);
    const json h = TemperatureHistory(Field(3, c.nh, 4), Plant());
    const int lr = c.nh - 1;
    const std::pair<const char*, std::array<int, 2>> nodes[] = {
        {"SC", {0, 0}},        {"SR", {2, 0}},  {"CC", {0, c.middle}},
        {"RC", {2, c.middle}}, {"LC", {0, lr}}, {"LR", {2, lr}}};
    for (const auto& [name, node] : nodes) {
      const json s = Named(h["series"], name);
      // Index 1 of y is slice k 1, so the expected value carries + 1 beside the node's 100 · i +
      // 10 · j.
      EXPECT_EQ(s["y"][1].get<double>(), 1000 + 100 * node[0] + 10 * node[1] + 1) << name;
      EXPECT_EQ(s["x"], json({100, 200, 300, 400})) << "k × dz + level";
    }
  }
}

TEST(TemperatureHistory, ShellLineFromTheFaceToTheMiddleUntilALayerStaysLiquid) {
  TFieldSnapshot f = Field(2, 7, 3);                   // middle layer 3
  const double solid_at[] = {500, 1200, 2600, 26000};  // layer 3 never solid in the machine
  for (int j = 0; j < 4; ++j) f.Interval(0, j)[0] = solid_at[j];
  f.Interval(0, 4)[0] = 900;  // below the middle: not drawn
  const json h = TemperatureHistory(f, Plant());
  // Each layer's point is its solid position plus the level of 100 (500 → 600, 1200 → 1300, 2600 →
  // 2700); layer 3 gives 26100, past the 26000 mm machine, so the line stops there with y = j · dh
  // = 0, 5, 10 and a range up to 3 · 5 = 15.
  EXPECT_EQ(h["shell"]["x"], json({600, 1300, 2700}));
  EXPECT_EQ(h["shell"]["y"], json({0, 5, 10}));
  EXPECT_EQ(h["shellRange"], json({0, 15}));
}

TEST(ChartFrame, HeatLineMarkersBandAndRanges) {
  TViewPlant p = Plant();
  EXPECT_EQ(HeatLine(p), "Sq:2 Heat:4711 Steel:10012 Group:3 Speed: 1.20 m/min Tsuper: 40.0 °C");
  p.TCast = 1500;  // below the liquidus: no superheat
  // TCast 1500 below TL 1520 would give −20; the superheat is clamped to zero instead of shown
  // negative.
  EXPECT_TRUE(HeatLine(p).ends_with("Tsuper:  0.0 °C")) << HeatLine(p);
  const json frame = ChartFrame(Plant());
  json at = json::array();
  for (const auto& m : frame["markers"]) at.push_back(m["at"]);
  EXPECT_EQ(at, json({100, 900, 17645, 23245})) << "level, mould, radius end, cage end";
  EXPECT_EQ(frame["band"], json({{"TS", 1480}, {"TL", 1520}}));
  EXPECT_EQ(frame["lengthRange"], json({0, 26000}));
  EXPECT_EQ(frame["temperatureRange"], json({600, 1600}));
}

TEST(ExtendedFoot, CastLengthZoneTemperaturesAndFlows) {
  TFieldSnapshot f = Field(2, 3, 10);
  TViewPlant p = Plant();
  p.Zones = {{1, 350.4}, {2, 120}};
  // Zone 1 on the small-radius face from 300 to 500 mm: slices 2 … 4 (level 100), T(0, 0, k)
  // = 1000 + k, mean 1003. Zone 2 only on the side, 700 … 800 mm: slices 6, 7 of
  // T(1, 1, k) = 1110 + k, mean 1116.5 -> "1116" (to even).
  f.NuTrysek_SR[0] = 4, f.COZmin_SR[0] = 300, f.COZmax_SR[0] = 500;
  f.NuTrysek_SIDE[1] = 2, f.COZmin_SIDE[1] = 700, f.COZmax_SIDE[1] = 800;
  const auto foot = ExtendedFoot(f, p);
  ASSERT_EQ(foot.size(), 3u);
  // The cast length 12345.678 is printed with two decimals, rounding half up at the third.
  EXPECT_EQ(foot[0], "12345.68");
  EXPECT_EQ(foot[1], "Temperature [°C]:  1:1003 2:1116");
  // Flow 350.4 is printed as a whole number, dropping the fraction.
  EXPECT_EQ(foot[2], "Flow [l/min]:  1:350 2:120");
}

TEST(TemperatureMaps, FourteenLevelsAsComputedFromTheLowestTemperature) {
  // m = 873.4: low 800, high 1400, step 60.
  const auto levels = ContourLevels(1560, 873.4, 1480, 1520);
  // Eleven evenly spaced levels from low to high come first, followed by TS, TL and the casting
  // temperature, fourteen in all.
  EXPECT_EQ(std::vector<double>(levels.begin(), levels.end()),
            (std::vector<double>{800, 860, 920, 980, 1040, 1100, 1160, 1220, 1280, 1340, 1400, 1480,
                                 1520, 1560}));
  // A casting temperature below every field temperature is the low end: m = 1250 -> low 1200.
  const auto hot = ContourLevels(1250, 1300, 1480, 1520);
  EXPECT_EQ(hot[0], 1200);
  // From low 1200 to high 1400 in ten steps gives a step of 20, so the second level is 1220.
  EXPECT_EQ(hot[1], 1220);
  EXPECT_EQ(hot[13], 1250);
  const auto colours = ContourColours();
  EXPECT_EQ(colours.front(), "#ffff00");
  EXPECT_EQ(colours.back(), "#0000ff");
  EXPECT_EQ(colours[6], "#ff1400") << "red in the middle";
}

TEST(TemperatureMaps, PlanesOfBothViewsWithTheHalfWidthMirrored) {
  const TFieldSnapshot f = Field(3, 5, 4);
  for (const bool surface : {false, true}) {
    SCOPED_TRACE(surface);
    const json m = TemperatureMaps(f, Plant(), surface);
    const json& thickness = m["maps"][0];
    const json& width = m["maps"][1];
    EXPECT_EQ(thickness["x"], json({0, 100, 200, 300})) << "k × dz, without the level";
    EXPECT_EQ(thickness["y"], json({0, 5, 10, 15, 20}));
    const int i0 = surface ? 2 : 0, j0 = surface ? 0 : 2;
    // Thickness map rows are layers j and columns slices k; the surface view reads the face column
    // i 2 (nw − 1), the centre view column i 0.
    EXPECT_EQ(thickness["z"][3][1].get<double>(), 1000 + 100 * i0 + 30 + 1);
    EXPECT_EQ(width["y"], json({-20, -10, 0, 10, 20}));
    EXPECT_EQ(width["z"][0], width["z"][4]) << "mirrored";
    // Row 3 of the five mirrored rows sits at y 10, node i 1; the surface takes layer j 0, the
    // centre the middle layer j 2 of nh 5.
    EXPECT_EQ(width["z"][3][2].get<double>(), 1000 + 100 + 10 * j0 + 2);
    // Lowest plotted temperature: node (0, 0, 0) of the surface's width map (1000) or of the
    // centre's thickness map (1000): low 1000, high 1400.
    EXPECT_EQ(m["levels"][0], 1000);
    EXPECT_EQ(m["levels"][10], 1400);
    EXPECT_EQ(m["tag"], "-F-");
  }
  const json empty = TemperatureMaps(TFieldSnapshot{}, Plant(), false);
  EXPECT_TRUE(empty["maps"][0]["z"].empty());
  // With no field the casting temperature 1560 is the lowest value, whose hundred below is 1500.
  EXPECT_EQ(empty["levels"][0], 1500) << "without a field m is the casting temperature";
}

TEST(ThreeBand, BroadFaceLinesLengthsAndFlowSharedByTheFaces) {
  TFieldSnapshot f = Field(2, 3, 2);
  f.MetallurgicalLengthMax = 15450.4, f.LiquidPoolLengthMax = 13237;
  TViewPlant p = Plant();
  p.Zones = {{1, 300}};
  // 6 nozzles: 2 on each broad face, 1 on each narrow face.
  f.NuTrysek[0] = 6, f.NuTrysek_SR[0] = 2, f.NuTrysek_LR[0] = 2, f.NuTrysek_SIDE[0] = 1;
  f.COZmin_SR[0] = 1000, f.COZmax_SR[0] = 1400;
  const json b = ThreeBand(f, p);
  EXPECT_EQ(b["temperatures"][1]["y"], json({1020, 1021})) << "node (0, nh − 1)";
  EXPECT_EQ(b["lengths"][0]["name"], "ML= 15450 mm");
  // The line runs from the level, 100, to level plus the metallurgical length, 15550.4, while its
  // name shows the length rounded to 15450.
  EXPECT_EQ(b["lengths"][0]["x"], json({100, 15550.4}));
  EXPECT_EQ(b["lengths"][1]["name"], "LL= 13237 mm");
  const json& sr = b["flows"][0];
  EXPECT_EQ(sr["x"], json({1200}));
  EXPECT_EQ(sr["width"], json({400}));
  // The zone's 300 l/min is split by nozzle count, 300 · 2 / 6 = 100 on the small-radius face,
  // drawn as a bar centred at (1000 + 1400) / 2 = 1200 and 400 wide.
  EXPECT_EQ(sr["y"], json({100}));
}

TEST(NineCurves, GridOfThicknessThenWidthPositions) {
  const json c = NineCurves(Field(5, 11, 2), Plant());
  ASSERT_EQ(c["series"].size(), 9u);
  // "23": thickness position 2 (middle, j 5), width position 3 (i nw − 1 = 4).
  EXPECT_EQ(Named(c["series"], "23")["y"][0].get<double>(), 1000 + 400 + 50);
  // "12": j 0, i (nw − 1) div 2 = 2.
  EXPECT_EQ(Named(c["series"], "12")["y"][0].get<double>(), 1000 + 200);
  EXPECT_EQ(Named(c["series"], "31")["y"][0].get<double>(), 1000 + 100);
}

TEST(LiquidusSolidus, IsolinesOverTheMirroredWidthAndTheThickness) {
  TFieldSnapshot f = Field(2, 3, 2);
  f.Interval(1, 1) = {3000, 2000, 0};  // the narrow face at mid-thickness
  f.Interval(0, 2) = {5000, 4000, 0};  // the large-radius face at the centre
  const json l = LiquidusSolidus(f, Plant());
  const json& width = l["charts"][0];
  EXPECT_EQ(width["tag"], "-M1-");
  // Index 0 of an interval is the solidus position: the narrow face i 1 sits at ±10 mm with 3000 +
  // 100, and the centre i 0, left at 0, gives just the level, 100.
  EXPECT_EQ(Named(width["series"], "Ts")["x"], json({3100, 100, 3100}));
  EXPECT_EQ(Named(width["series"], "Ts")["y"], json({-10, 0, 10}));
  EXPECT_EQ(Named(width["series"], "Tl")["x"], json({2100, 100, 2100}));
  const json& thickness = l["charts"][1];
  EXPECT_EQ(Named(thickness["series"], "Ts")["x"][2], 5100);
  // Thickness points lie at j · dh, 0, 5 and 10 mm, from the small-radius face to the large-radius
  // one.
  EXPECT_EQ(Named(thickness["series"], "Tl")["y"], json({0, 5, 10}));
}

TEST(SolidificationInterval, TimesOverWidthAndThickness) {
  TFieldSnapshot f = Field(2, 2, 2);
  f.Interval(1, 0)[2] = 42.5;
  const json s = SolidificationInterval(f, Plant());
  EXPECT_EQ(s["x"], json({-10, 0, 10}));
  // Index 2 of an interval is the time drawn; the width is mirrored, so node i 1 appears at both
  // −10 and 10 around the centre's 0.
  EXPECT_EQ(s["z"][0], json({42.5, 0, 42.5}));
}

TEST(ZoneHeat, PerZoneSurfaceAgainstDemandedAndTheFoot) {
  TFieldSnapshot f = Field(2, 3, 10);
  TViewPlant p = Plant();
  p.Zones = {{1, 200}, {2, 80}};
  f.LimitSurfaceTemperatureSegment[1] = 0;
  f.NuTrysek_SR[0] = 2, f.COZmin_SR[0] = 300, f.COZmax_SR[0] = 500;  // mean 1003
  f.NuTrysek_LR[0] = 2, f.COZmin_LR[0] = 300, f.COZmax_LR[0] = 500;  // T(0, 2, k): mean 1023
  f.HeatLost[0] = 2.5e6;
  const json z = ZoneHeat(f, p);
  // Zone 1's mean averages its two faces with nozzles, (1003 + 1023) / 2 = 1013; zone 2 has no
  // nozzles and shows 0.
  EXPECT_EQ(z["mean"]["y"], json({1013, 0}));
  EXPECT_EQ(z["faces"][2]["y"], json({nullptr, nullptr})) << "no nozzles on the side: no point";
  EXPECT_EQ(z["demanded"]["y"], json({1060, nullptr})) << "zone 2 demands nothing";
  // The lost heat 2.5e6 is drawn divided by a million, as 2.5.
  EXPECT_EQ(z["lost"]["y"], json({2.5, 0}));
  EXPECT_EQ(z["foot"], json({"Temperature 1:1013 2:0 °C", "Flow 1:200 2:80 l/min"}));
}

TEST(EmptyStore, EveryChartShowsEmptySeries) {
  const TFieldSnapshot none;
  const TViewPlant p = Plant();
  // With no field every chart still has its series, each with empty data.
  EXPECT_TRUE(TemperatureHistory(none, p)["series"][0]["y"].empty());
  EXPECT_TRUE(ThreeBand(none, p)["temperatures"][0]["y"].empty());
  EXPECT_TRUE(NineCurves(none, p)["series"][8]["y"].empty());
  EXPECT_TRUE(LiquidusSolidus(none, p)["charts"][0]["series"][0]["x"].empty());
  EXPECT_TRUE(SolidificationInterval(none, p)["z"].empty());
}

TEST(ChannelTable, FourPagesFifteenHeadingsAndEveryChannel) {
  TVirtualValues channels;
  channels.SetValues();
  const json t = ChannelTable(channels);
  EXPECT_EQ(t["headings"].size(), 15u);
  EXPECT_EQ(t["rows"].size(), static_cast<std::size_t>(kVirtualValueCount));
  ASSERT_EQ(t["pages"].size(), 4u);
  // Pages 0 and 1 together hold every channel once, page 2 repeats page 0's rows, and page 3 is
  // the values page.
  EXPECT_EQ(t["pages"][0]["rows"].size() + t["pages"][1]["rows"].size(),
            static_cast<std::size_t>(kVirtualValueCount));
  EXPECT_EQ(t["pages"][2]["rows"], t["pages"][0]["rows"]);
  EXPECT_TRUE(t["pages"][3]["values"].get<bool>());
  // Channel 0: "DateTime", a date-time channel of the "All" group, on the input pages.
  EXPECT_EQ(t["rows"][0][1], "DateTime");
  EXPECT_EQ(t["rows"][0][3], 1);
  EXPECT_EQ(t["pages"][0]["rows"][0], 0);
}

}  // namespace
}  // namespace tavora
