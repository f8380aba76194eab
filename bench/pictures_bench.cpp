// Server time of one picture request on the default mesh (32 × 29 × 1000 nodes): the cone's two
// pictures or the six cross-sections drawn from a published state and encoded as PNG, as the
// user interface answers them when a new output exists (target: well under 50 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "results/temperature_file.h"
#include "views/cone.h"
#include "views/cross_sections.h"
#include "views/picture_canvas.h"

namespace {

using namespace tavora;

/// A strand cast at about 1 m/min: a cold shell growing along 26 m around a pool that ends near
/// 16 m; 1500 × 205 mm.
std::shared_ptr<TFieldSnapshot> DefaultState() {
  auto f = std::make_shared<TFieldSnapshot>();
  f->nw = 32, f->nh = 15, f->nz = 1000;
  f->Width = 1500, f->Height = 205, f->Length = 26000;
  f->dw = 750.0 / 31, f->dh = 205.0 / 14, f->dz = 26000.0 / 999;
  auto t = std::make_shared<std::vector<double>>(static_cast<std::size_t>(f->nw) * f->nh * f->nz);
  for (int i = 0; i < f->nw; ++i)
    for (int j = 0; j < f->nh; ++j) {
      const double depth =
          std::min({j * f->dh, (f->nh - 1 - j) * f->dh, (f->nw - 1 - i) * f->dw}) / 102.5;
      for (int k = 0; k < f->nz; ++k) {
        const double along = k / 999.0;
        (*t)[(static_cast<std::size_t>(i) * f->nh + j) * f->nz + k] =
            1000 + 560 * std::min(1.0, depth / (0.05 + along)) - 200 * along;
      }
    }
  f->Temperature = t;
  f->Tmin = 800, f->Tmax = 1560;
  f->MetallurgicalLengthMax = 16000, f->LiquidPoolLengthMax = 14000;
  f->MetallurgicalLengthCenter = 15800, f->LiquidPoolLengthCenter = 13900;
  return f;
}

TConePlant Plant() {
  TConePlant p;
  p.TL = 1515, p.TS = 1465, p.Level = 100, p.MoldHeight = 900, p.EndRadius = 17645;
  p.StraightPart = 5600, p.Burning = 2755;
  for (int g = 1; g <= 14; ++g) p.SegmentExits.push_back(900 + g * 1650);
  return p;
}

void BM_ConeRequest(benchmark::State& state) {
  const auto field = DefaultState();
  const TConePlant plant = Plant();
  for (auto _ : state) {
    const TConePictures pictures = DrawCone(*field, plant);
    benchmark::DoNotOptimize(EncodePng(pictures.Top));
    benchmark::DoNotOptimize(EncodePng(pictures.Bottom));
  }
}
BENCHMARK(BM_ConeRequest)->Unit(benchmark::kMillisecond);

/// The drawing alone, without the PNG encoding.
void BM_ConeDraw(benchmark::State& state) {
  const auto field = DefaultState();
  const TConePlant plant = Plant();
  for (auto _ : state) benchmark::DoNotOptimize(DrawCone(*field, plant));
}
BENCHMARK(BM_ConeDraw)->Unit(benchmark::kMillisecond);

void BM_CrossSectionsRequest(benchmark::State& state) {
  const auto field = DefaultState();
  TCrossSectionPlant plant;
  plant.TL = 1515, plant.TS = 1465;
  plant.Z = {800, 2000, 8000, 10000, 16000, 20000};
  for (auto _ : state) {
    const TCrossSectionPicture picture = DrawCrossSections(*field, plant);
    benchmark::DoNotOptimize(EncodePng(picture.Image));
  }
}
BENCHMARK(BM_CrossSectionsRequest)->Unit(benchmark::kMillisecond);

/// "Export JPG" of the cone: both pictures as one JPEG.
void BM_ConeJpeg(benchmark::State& state) {
  const TConePictures pictures = DrawCone(*DefaultState(), Plant());
  for (auto _ : state)
    benchmark::DoNotOptimize(EncodeJpeg(StackImages(pictures.Top, pictures.Bottom)));
}
BENCHMARK(BM_ConeJpeg)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
