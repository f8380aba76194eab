// The colour pictures: the colour rule, the legend, the cone's sampling and overlays, the
// cross-sections and the picture they keep.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "results/temperature_file.h"
#include "views/cone.h"
#include "views/cross_sections.h"
#include "views/picture.h"
#include "views/picture_canvas.h"

namespace tavora {
namespace {

constexpr TRgb kWhite{255, 255, 255};
constexpr TRgb kGrey{200, 200, 200};
constexpr TRgb kYellow{255, 255, 0};
constexpr TRgb kLiquidus{155, 50, 0};
constexpr TRgb kSolidus{100, 0, 200};
constexpr TRgb kDarkBlue{0, 0, 50};
constexpr TRgb kAqua{0, 255, 255};
constexpr TRgb kRed{255, 0, 0};

std::shared_ptr<TFieldSnapshot> Field(int nw, int nh, int nz,
                                      const std::function<double(int, int, int)>& T) {
  auto f = std::make_shared<TFieldSnapshot>();
  f->nw = nw, f->nh = nh, f->nz = nz;
  f->dw = 10, f->dh = 10, f->dz = 100;
  f->Width = 2 * (nw - 1) * f->dw, f->Height = (nh - 1) * f->dh;
  auto t = std::make_shared<std::vector<double>>(static_cast<std::size_t>(nw) * nh * nz);
  for (int i = 0; i < nw; ++i)
    for (int j = 0; j < nh; ++j)
      for (int k = 0; k < nz; ++k)
        (*t)[(static_cast<std::size_t>(i) * nh + j) * nz + k] = T(i, j, k);
  f->Temperature = t;
  return f;
}

::testing::AssertionResult SameColour(TRgb got, TRgb want) {
  if (got == want) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "(" << int(got.r) << ", " << int(got.g) << ", " << int(got.b) << ") instead of ("
         << int(want.r) << ", " << int(want.g) << ", " << int(want.b) << ")";
}

TEST(PictureColour, RoundsHalvesToTheEvenNeighbour) {
  const struct {
    double x;
    long want;
  } cases[] = {{0.5, 0},   {1.5, 2},    {2.5, 2},    {-0.5, 0},
               {-1.5, -2}, {2.4999, 2}, {2.5001, 3}, {-2.6, -3}};
  for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.x), c.want) << c.x;
}

TEST(PictureColour, RangesMeetAtTheLiquidusAndTheSolidus) {
  const TColourScale scale{1000, 1600, 1450, 1500};  // Tmin, Tmax, TS, TL
  const struct {
    double T;
    TRgb want;
  } cases[] = {
      {1600, kYellow},        {1500, kLiquidus}, {1450, kSolidus},
      {1000, kDarkBlue},      {999.9, kGrey},  // below the picture's range
      {1550, {205, 152, 0}},                   // u = 0.5: 155 + 50, 50 + r(102.5) = 50 + 102
      {1475, {128, 25, 100}},                  // u = 0.5: 100 + r(27.5) = 128, 25, 200 − 100
      {1225, {50, 0, 125}},                    // u = 0.5: 50, 0, 50 + 75
      {1700, kYellow},                         // above Tmax: held at the end of the range
  };
  for (const auto& c : cases) EXPECT_TRUE(SameColour(scale.Colour(c.T), c.want)) << c.T;
  EXPECT_TRUE(SameColour(TColourScale{1600, 1600, 1450, 1500}.Colour(1550), kGrey))
      << "Tmin = Tmax";
  EXPECT_TRUE(SameColour(TColourScale{1e7, 1, 1450, 1500}.Colour(1), kGrey));
}

TEST(PictureLegend, ThreeBarsFromTmaxDownToTminWithEmptyRowsAround) {
  const TColourScale scale{1000, 1600, 1450, 1500};
  TPixelMatrix m(500, 80);
  EXPECT_TRUE(SameColour(m.At(0, 0).Colour, kWhite));
  EXPECT_EQ(m.At(0, 0).T, -1) << "cells start white at −1";
  DrawLegendBars(m, scale, 10, 5);  // bars at columns 60, 160, 260; rows 25 … 44
  const struct {
    int x, y;
    double T;
    TRgb want;
  } cases[] = {
      {60, 25, 1600, kYellow},   {110, 30, 1550, {205, 152, 0}}, {160, 44, 1500, kLiquidus},
      {260, 25, 1450, kSolidus}, {360, 44, 1000, kDarkBlue},     {310, 30, 1225, {50, 0, 125}},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(m.At(c.x, c.y).T, c.T) << c.x;
    EXPECT_TRUE(SameColour(m.At(c.x, c.y).Colour, c.want)) << c.x;
  }
  for (const auto& [x, y] : {std::pair{59, 30}, {361, 30}, {100, 24}, {100, 45}})
    EXPECT_EQ(m.At(x, y).T, -1) << x << ", " << y;
}

TEST(ConePicture, NodesAtOrBelowOneDegreeGiveAnAllGreyBand) {
  const auto field =
      Field(4, 5, 12, [](int i, int, int k) { return i == 1 && k == 3 ? 1.0 : 0.5; });
  const TColourScale scale = ConeScale(*field, 1450, 1500);
  EXPECT_EQ(scale.Tmin, 1e7);
  EXPECT_EQ(scale.Tmax, 1);
  const TPixelMatrix top = ConeTopMatrix(*field, scale);
  const TPixelMatrix bottom = ConeBottomMatrix(*field, scale);
  for (int x = kConeFirstColumn; x < kConeFirstColumn + kConeColumns; ++x) {
    for (int y = kConeBandTop; y < kConeBandTop + kConeTopBand; ++y)
      ASSERT_TRUE(SameColour(top.At(x, y).Colour, kGrey)) << x << ", " << y;
    for (int y = kConeBandTop; y < kConeBandTop + kConeBottomBand; ++y)
      ASSERT_TRUE(SameColour(bottom.At(x, y).Colour, kGrey)) << x << ", " << y;
  }
  EXPECT_TRUE(SameColour(top.At(kConeFirstColumn - 1, kConeBandTop).Colour, kWhite));
  EXPECT_TRUE(SameColour(top.At(kConeFirstColumn, kConeBandTop - 1).Colour, kWhite));
  EXPECT_TRUE(SameColour(top.At(kConeFirstColumn + kConeColumns, kConeBandTop).Colour, kWhite));
}

TEST(ConePicture, ScaleIgnoresNodesAtOrBelowOneDegreeForTmin) {
  const auto field =
      Field(3, 3, 4, [](int i, int j, int k) { return i + j + k == 0 ? 0 : 900 + i + j + k; });
  const TColourScale scale = ConeScale(*field, 1450, 1500);
  EXPECT_EQ(scale.Tmin, 901);
  EXPECT_EQ(scale.Tmax, 900 + 2 + 2 + 3);
}

TEST(ConePicture, SampledColumnsAreTheMeanOfTheFourEdgeInterpolations) {
  // nz − 2 = 1001 puts band column c on slice k = c − 20 (f = 0); nw − 1 = 65 puts the row n
  // away from the middle at width position n / 2. Layer j = r((Height / 2) / dh) = r(1) = 1.
  // In the top picture T(i, 1, k) = 1000 + 10 i + 100 k; with A = T(a, k), f = 0 and fraction g
  // the four edge values are A, A + 10, A + 10 g and A + 100 + 10 g, whose mean is
  // A + 27.5 + 5 g. Row n = 3: a = 1, g = 0.5 → 1040 + 100 k. Middle row: a = 0, g = 0 →
  // 1027.5 + 100 k. Other layers hold 0, so a wrong layer shows at once.
  const auto field =
      Field(66, 3, 1003, [](int i, int j, int k) { return j == 1 ? 1000 + 10 * i + 100 * k : 0; });
  const TColourScale scale = ConeScale(*field, 1450, 1500);
  const TPixelMatrix top = ConeTopMatrix(*field, scale);
  const int middle = kConeBandTop + kConeTopBand / 2;
  for (const int k : {0, 500, 1001}) {
    const int c = kConeFirstColumn + k;
    EXPECT_DOUBLE_EQ(top.At(c, middle).T, 1027.5 + 100 * k) << k;
    EXPECT_DOUBLE_EQ(top.At(c, middle - 3).T, 1040 + 100 * k) << k;
    EXPECT_DOUBLE_EQ(top.At(c, middle + 3).T, 1040 + 100 * k) << "mirrored, " << k;
  }
  // The first row lies on the narrow face: a = 64, g = 1, edge values A, A + 10, A + 10 and
  // A + 110 with A = T(64, 1, 0) = 1640.
  EXPECT_DOUBLE_EQ(top.At(kConeFirstColumn, kConeBandTop).T, 1640 + 32.5);
}

TEST(ConePicture, SideViewHasTheSmallRadiusFaceAtTheBottomAndTheLegend) {
  // The side view reads the centre plane i = 0; T(0, j, k) = 1000 + 100 j, other planes 0. Row
  // n from the bottom lies at thickness position n / 100 × (nh − 1) = n / 25: the bottom row
  // (a = 0, g = 0) is (1000 + 1100 + 1000 + 1000) / 4 = 1025; n = 50 (a = 2, g = 0) is 1225.
  const auto field = Field(3, 5, 6, [](int i, int j, int) { return i == 0 ? 1000 + 100 * j : 0; });
  const TColourScale scale = ConeScale(*field, 1450, 1500);
  const TPixelMatrix bottom = ConeBottomMatrix(*field, scale);
  const int last_row = kConeBandTop + kConeBottomBand - 1;
  EXPECT_DOUBLE_EQ(bottom.At(300, last_row).T, 1025);
  EXPECT_DOUBLE_EQ(bottom.At(300, last_row - 50).T, 1225);
  EXPECT_DOUBLE_EQ(bottom.At(kConeLegendX + 50, kConeLegendY + 20).T, scale.Tmax);
  EXPECT_DOUBLE_EQ(bottom.At(kConeLegendX + 350, kConeLegendY + 39).T, scale.Tmin);
}

TEST(ConePicture, MarksStandAtTheirPositionsOnTheMachineScale) {
  // L = (900 − 100) + (17645 − 900) + 5600 + 2755 = 25900 mm over 1001 px from column 20.
  TConePlant plant;
  plant.Level = 100, plant.MoldHeight = 900, plant.EndRadius = 17645;
  plant.StraightPart = 5600, plant.Burning = 2755;
  plant.SegmentExits = {900, 2900, 30000};  // the mould slot's exit is no segment tick; beyond
  auto field = Field(4, 5, 260, [](int, int, int k) { return 1600.0 - k; });
  field->MetallurgicalLengthMax = 12950;  // column 20 + 500.5 → 520 (half to even)
  field->LiquidPoolLengthMax = 2590;      // column 20 + 100.1 → 120
  const TConePictures pictures = DrawCone(*field, plant);
  const TImage& top = pictures.Top;
  const int row = kConeBandTop + 100;
  EXPECT_TRUE(SameColour(top.Pixel(698, row), kAqua)) << "radius end: 17545 mm → 698.07";
  EXPECT_TRUE(SameColour(top.Pixel(915, row), kAqua)) << "cage end: 23145 mm → 914.55";
  EXPECT_TRUE(SameColour(top.Pixel(520, row), kRed)) << "metallurgical length";
  EXPECT_TRUE(SameColour(top.Pixel(120, row), kRed)) << "liquid-pool length";
  EXPECT_TRUE(SameColour(top.Pixel(30, kConeBandTop - 10), kAqua)) << "mould box above the band";
  EXPECT_TRUE(SameColour(top.Pixel(30, kConeBandTop + kConeTopBand + 10), kAqua)) << "and below";
  EXPECT_FALSE(SameColour(top.Pixel(60, kConeBandTop - 10), kAqua)) << "mould exit: 800 mm → 51";
  const int tick = 20 + static_cast<int>(std::lround(2800 * 1001 / 25900.0));
  EXPECT_TRUE(SameColour(top.Pixel(tick, kConeBandTop - 3), {0, 160, 0})) << "segment exit";
}

TEST(CrossSections, DrawnOnlyWithMoreThanOneSliceAndAHotHead) {
  const struct {
    int nz;
    double head;
    bool want;
  } cases[] = {{5, 1000.5, true}, {5, 1000, false}, {5, 20, false}, {1, 1500, false}};
  for (const auto& c : cases) {
    const auto field = Field(3, 3, c.nz, [&](int i, int j, int k) {
      return i == 1 && j == 1 && k == std::min(1, c.nz - 1) ? c.head : 1500;
    });
    EXPECT_EQ(CrossSectionsDrawable(*field), c.want) << c.nz << ", " << c.head;
  }
  EXPECT_FALSE(CrossSectionsDrawable(TFieldSnapshot{}));
}

TEST(CrossSections, SectionsSampleTheirSliceBilinearlyAndMirrorTheHalfWidth) {
  // dz = 100: the section at 800 mm is slice 8, at 850 mm slice r(8.5) = 8, at 950 slice 10.
  // T(i, j, k) = 1000 + 10 i + 100 j + k. Width position m / 162 × (nw − 1) with nw = 82 → m / 2;
  // thickness position n / 117 × (nh − 1) with nh = 118 → n; the outer column and the last row
  // are the narrow and the large-radius face (nodes 81 and 117).
  auto field = Field(82, 118, 12, [](int i, int j, int k) { return 1000 + 10 * i + 100 * j + k; });
  field->Tmin = 1000, field->Tmax = 13000;
  TCrossSectionPlant plant;
  plant.Z = {800, 850, 950, -400, 1150, 1e9};
  std::vector<double> outside;
  const TPixelMatrix m = CrossSectionMatrix(*field, plant, &outside);
  const int a_left = SectionLeft(0), a_top = SectionTop(0);
  EXPECT_DOUBLE_EQ(m.At(a_left + kSectionMiddle, a_top).T, 1008) << "centre plane, top row";
  EXPECT_DOUBLE_EQ(m.At(a_left + kSectionMiddle + 3, a_top + 2).T, 1000 + 15 + 200 + 8);
  EXPECT_DOUBLE_EQ(m.At(a_left + kSectionMiddle - 3, a_top + 2).T, 1000 + 15 + 200 + 8);
  EXPECT_DOUBLE_EQ(m.At(a_left, a_top + 117).T, 1000 + 810 + 11700 + 8) << "narrow face, LR face";
  EXPECT_DOUBLE_EQ(m.At(SectionLeft(1) + kSectionMiddle, SectionTop(1)).T, 1008);
  EXPECT_DOUBLE_EQ(m.At(SectionLeft(2) + kSectionMiddle, SectionTop(2)).T, 1010);
  EXPECT_EQ(m.At(SectionLeft(3) + kSectionMiddle, SectionTop(3)).T, -1) << "before the meniscus";
  EXPECT_EQ(m.At(SectionLeft(4) + kSectionMiddle, SectionTop(4)).T, -1) << "slice 12 of 0 … 11";
  EXPECT_EQ(outside, (std::vector<double>{-400, 1150, 1e9}));
  EXPECT_DOUBLE_EQ(m.At(kCrossLegendX + 50, kCrossLegendY + 20).T, 13000) << "store's Tmax";
}

TEST(CrossSections, ViewKeepsItsLastPictureWhileTheHeadIsAtOrBelow1000) {
  const auto hot = Field(3, 3, 5, [](int, int, int) { return 1500.0; });
  const auto cold = Field(3, 3, 5, [](int, int, int) { return 1000.0; });
  const auto hotter = Field(3, 3, 5, [](int, int, int) { return 1520.0; });
  for (auto* f : {hot.get(), cold.get(), hotter.get()}) f->Tmin = 900, f->Tmax = 1600;
  TCrossSectionPlant plant;
  plant.Z = {100, 200, 300, 400, 100, 200};
  TCrossSectionView view;
  view.Update(cold, plant);
  EXPECT_EQ(view.Drawn(), nullptr) << "nothing drawn yet: the empty sections";
  EXPECT_GT(view.Image().Width, 0);

  view.Update(hot, plant);
  EXPECT_EQ(view.Drawn(), hot);
  const TImage shown = view.Image();
  view.Update(cold, plant);
  EXPECT_FALSE(view.Changed());
  EXPECT_EQ(view.Drawn(), hot);
  EXPECT_EQ(view.Image().Rgb, shown.Rgb) << "the last picture stays";

  view.Update(hotter, plant);
  EXPECT_EQ(view.Drawn(), hotter);
  EXPECT_NE(view.Image().Rgb, shown.Rgb);
}

TEST(CrossSections, PositionsOutsideTheStrandAreSaidOnce) {
  const auto hot = Field(3, 3, 5, [](int, int, int) { return 1500.0; });
  auto again = std::make_shared<TFieldSnapshot>(*hot);
  TCrossSectionPlant plant;
  plant.Z = {100, 200, 300, 400, 9000, 9000};
  TCrossSectionView view;
  EXPECT_EQ(view.Update(hot, plant), (std::vector<double>{9000}));
  EXPECT_TRUE(view.Update(again, plant).empty());
}

TEST(PictureFiles, PngAndJpegCarryThePicture) {
  TPixelMatrix m(40, 30);
  const TColourScale scale{1000, 1600, 1450, 1500};
  for (int x = 0; x < 20; ++x)
    for (int y = 0; y < 30; ++y) m.Set(x, y, 1500, scale);
  TPictureCanvas canvas(m);
  canvas.Line(30, 0, 30, 29, kRed);
  const TImage image = canvas.Finish();
  EXPECT_TRUE(SameColour(image.Pixel(5, 5), kLiquidus));
  EXPECT_TRUE(SameColour(image.Pixel(30, 10), kRed));
  EXPECT_TRUE(SameColour(image.Pixel(35, 10), kWhite));
  const std::string png = EncodePng(image);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  const std::string jpeg = EncodeJpeg(image);
  ASSERT_GT(jpeg.size(), 4u);
  EXPECT_EQ(static_cast<unsigned char>(jpeg[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(jpeg[1]), 0xD8);
  const TImage stacked = StackImages(image, image);
  EXPECT_EQ(stacked.Height, 60);
  EXPECT_TRUE(SameColour(stacked.Pixel(30, 40), kRed));
}

}  // namespace
}  // namespace tavora
