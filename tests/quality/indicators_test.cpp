// Each indicator on the small hand-made field: its value, and its warning given once when it
// crosses and its message once when it is back.
#include <gtest/gtest.h>

#include <functional>

#include "quality/quality_alarms.h"
#include "quality_fixture.h"
#include "test_support.h"

namespace tavora {
namespace {

using test::SmallField;

const TIndicator* Find(const std::vector<TIndicator>& list, const std::string& key) {
  for (const TIndicator& x : list)
    if (x.Key == key) return &x;
  return nullptr;
}

TEST(Indicators, ReheatingRiseAndRatePerMetre) {
  // 500 mm slices: the coldest point 900 °C at slice 2, the hottest after it 1010 °C at slice 4,
  // one metre further: 110 K, and 110 K within that metre.
  const std::vector<double> line = {1000, 950, 900, 980, 1010, 1000};
  const TReheat r = Reheating(line, 0, 5, 500);
  EXPECT_DOUBLE_EQ(r.Rise, 110);
  EXPECT_EQ(r.From, 2);
  EXPECT_EQ(r.To, 4);
  EXPECT_DOUBLE_EQ(r.Rate, 110);
  // 100 mm slices: the steepest metre holds the whole 110 K as well.
  EXPECT_DOUBLE_EQ(Reheating(line, 0, 5, 100).Rate, 110);
  // A surface that only cools does not reheat.
  EXPECT_DOUBLE_EQ(Reheating({1000, 990, 980}, 0, 2, 100).Rise, 0);
}

TEST(Indicators, DipsUnderTheNozzlesAreNotReheating) {
  // 100 mm slices: a 100 K dip at every third slice (a row of nozzles every 300 mm) on a flat
  // surface, then the surface rising by 60 K per metre for two metres.
  std::vector<double> line(60, 1000.0);
  for (int k = 0; k < 30; k += 3) line[k] = 900;
  for (int k = 30; k < 60; ++k) line[k] = 1000 + std::min(20, k - 30) * 6.0;
  EXPECT_DOUBLE_EQ(Reheating(line, 0, 29, 100).Rise, 100) << "the raw line reheats at every row";
  const std::vector<double> mean = MetreMean(line, 100);
  EXPECT_NEAR(mean[10], (900 * 4 + 1000 * 7) / 11.0, 1e-9);  // slices 5 to 15
  EXPECT_LT(Reheating(mean, 6, 24, 100).Rise, 10);
  // From slice 35 (its metre all on the rise, 1030 °C) to the top at 1120 °C.
  const TReheat trend = Reheating(mean, 35, 59, 100);
  EXPECT_NEAR(trend.Rise, 90, 1e-9);
  EXPECT_NEAR(trend.Rate, 60, 1e-9);
}

TEST(Indicators, NotJudgedBeforeTheRunsSteelArrives) {
  SmallField small;
  const auto f = small.Snapshot();
  // At 1 m/min the steel cast in this run reaches the straightening point (500 mm below the
  // meniscus) after 30 s.
  auto straightening = [&](double run_time) {
    return Find(JudgeIndicators(f, test::SmallPlant(), {}, run_time), "trough/straightening")->Judged;
  };
  EXPECT_FALSE(straightening(29));
  EXPECT_TRUE(straightening(30));
}

/// One family: how to make the small field good and bad, and the codes it reports.
struct Family {
  const char* key;
  int warning, back;
  std::function<void(SmallField&, TFieldSnapshot&, bool bad)> make;
};

class Crossing : public ::testing::TestWithParam<Family> {};

// good, bad, bad, good, good: one warning and one message, in that order.
TEST_P(Crossing, OnceWhenCrossedOnceWhenBack) {
  const Family& family = GetParam();
  test::MessageRecorder rec;
  TAlarmBook book;
  TQualitySettings settings;
  settings.TroughLow = 700;
  settings.TroughHigh = 900;
  for (const bool bad : {false, true, true, false, false}) {
    SmallField small;
    TFieldSnapshot f = small.Snapshot();
    family.make(small, f, bad);
    f.Temperature = std::make_shared<const std::vector<double>>(small.T);
    const auto list = JudgeIndicators(f, test::SmallPlant(), settings, 1e9);
    const TIndicator* x = Find(list, family.key);
    ASSERT_NE(x, nullptr);
    EXPECT_TRUE(x->Judged);
    EXPECT_EQ(x->Crossed, bad);
    book.Judge(list);
  }
  EXPECT_EQ(rec.Count(family.warning), 1);
  EXPECT_EQ(rec.Count(family.back), 1);
  std::string kinds;
  for (const auto& e : rec.Entries())
    if (e.code == family.warning || e.code == family.back) kinds += e.kind;
  EXPECT_EQ(kinds, "WM");
}

/// Zone 1 over slices 2 to 8 of the small-radius face, target 1000 °C, its surface at `t`.
void Zone1(SmallField& s, TFieldSnapshot& f, double t) {
  f.NuTrysek_SR[0] = 4;
  f.COZmin_SR[0] = 300;
  f.COZmax_SR[0] = 900;
  f.LimitSurfaceTemperatureSegment[0] = 1000;
  for (int k = 0; k < s.nz; ++k) s.At(0, 0, k) = t;
}

// A zone hovering at its limit is warned of once and cleared only when clearly back: 949 °C
// crosses 1000 − 50, 952 °C is inside but within the 5 K dead band, 956 °C is clearly back.
TEST(Indicators, WarningStandsUntilClearlyBack) {
  test::MessageRecorder rec;
  TAlarmBook book;
  for (const double t : {960.0, 949.0, 952.0, 949.0, 952.0, 956.0}) {
    SmallField small;
    TFieldSnapshot f = small.Snapshot();
    Zone1(small, f, t);
    f.Temperature = std::make_shared<const std::vector<double>>(small.T);
    book.Judge(JudgeIndicators(f, test::SmallPlant(), {}, 1e9));
  }
  EXPECT_EQ(rec.Count(650), 1);
  EXPECT_EQ(rec.Count(652), 1);
  EXPECT_EQ(rec.Entries().back().code, 652);
}

// The surface at a slice (the four nodes the point is measured on).
void Surface(SmallField& s, int k, double t) {
  for (int kk = k - 1; kk <= k + 1; ++kk) s.At(0, 0, kk) = t;
  s.At(1, 0, k) = t;
}

INSTANTIATE_TEST_SUITE_P(
    Families, Crossing,
    ::testing::Values(
        // Unbending from 400 mm (slice 3), straightening at 600 mm (slice 5); trough 700–900.
        Family{"trough/unbending", 640, 641,
               [](SmallField& s, TFieldSnapshot&, bool bad) { Surface(s, 3, bad ? 850 : 950); }},
        Family{"trough/straightening", 642, 643,
               [](SmallField& s, TFieldSnapshot&, bool bad) { Surface(s, 5, bad ? 700 : 650); }},
        // Zone 1 on the small-radius face from slice 2 to slice 8: 1000 °C, when bad 1300 °C
        // from slice 5 on; over a metre the surface rises from 1112.5 °C (slices 0 to 7, three
        // of them hot) to 1225 °C (slices 3 to 10, six hot): 112.5 K.
        Family{"reheat/SR/0", 644, 645,
               [](SmallField& s, TFieldSnapshot& f, bool bad) {
                 f.HraniceC_SR[0] = {2, 1};
                 f.HraniceC_SR[1] = {8, 1};
                 f.NuHraniceC_SR = 2;
                 for (int k = 5; k < s.nz && bad; ++k) s.At(0, 0, k) = 1300;
               }},
        // The end of solidification, 100 mm below the meniscus, against the last segment's
        // exit at 800 mm and the torch at 900 mm.
        Family{"length/support", 646, 647,
               [](SmallField&, TFieldSnapshot& f, bool bad) {
                 f.MetallurgicalLengthMax = bad ? 750 : 550;  // clearly back: a slice
               }},
        Family{"length/torch", 648, 649,
               [](SmallField&, TFieldSnapshot& f, bool bad) {
                 f.MetallurgicalLengthMax = bad ? 850 : 650;
               }},
        // Zone 1 with a target of 1000 °C ± 50 K.
        Family{"zone/1", 650, 652,
               [](SmallField& s, TFieldSnapshot& f, bool bad) { Zone1(s, f, bad ? 940 : 960); }},
        Family{"zone/1", 651, 652,
               [](SmallField& s, TFieldSnapshot& f, bool bad) { Zone1(s, f, bad ? 1060 : 1040); }}),
    [](const auto& info) { return std::to_string(info.param.warning); });

}  // namespace
}  // namespace tavora
