#include "views/cone.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/init_data.h"
#include "caster/caster.h"
#include "caster/heat.h"
#include "caster/segments.h"
#include "material/steel.h"
#include "results/temperature_file.h"

namespace tavora {

namespace {

constexpr TRgb kBlack{0, 0, 0};
constexpr TRgb kAqua{0, 255, 255};
constexpr TRgb kDarkAqua{0, 128, 128};  // aqua text, readable on white
constexpr TRgb kGreen{0, 160, 0};
constexpr TRgb kRed{255, 0, 0};

// The value at position `across` between two rows of nodes and `along` between two slices: the
// mean of the four edge interpolations. `node(a, k)` reads the field.
template <class Node>
double EdgeMean(Node node, TCellPosition across, TCellPosition along) {
  const int a = across.a, k = along.a;
  const double g = across.g, f = along.g;
  const double t00 = node(a, k), t01 = node(a, k + 1), t10 = node(a + 1, k),
               t11 = node(a + 1, k + 1);
  return ((1 - f) * t00 + f * t01 + (1 - f) * t10 + f * t11 + (1 - g) * t00 + g * t10 +
          (1 - g) * t01 + g * t11) /
         4;
}

// Slice position of band column c (multiplied before dividing, so whole positions stay whole).
double AlongOf(int c, int nz) {
  return static_cast<double>(c - kConeFirstColumn) * (nz - 2) / (kConeColumns - 1);
}

// The band: for each column and each band row, the position across the mesh (nothing drawn for a
// row whose `across` is negative).
template <class Node, class Across>
void SampleBand(TPixelMatrix& m, const TFieldSnapshot& field, const TColourScale& scale, int rows,
                int across_count, Node node, Across across_of) {
  for (int c = kConeFirstColumn; c < kConeFirstColumn + kConeColumns; ++c) {
    const TCellPosition along = CellPosition(AlongOf(c, field.nz), field.nz);
    for (int row = 0; row < rows; ++row)
      m.Set(c, kConeBandTop + row,
            EdgeMean(node, CellPosition(across_of(row), across_count), along), scale);
  }
}

bool Sampleable(const TFieldSnapshot& field) {
  return field.HasField() && field.nw >= 2 && field.nh >= 2 && field.nz >= 2;
}

// Mid-thickness layer of the top picture, kept inside the mesh.
int MidLayer(const TFieldSnapshot& field) {
  const long j = field.dh > 0 ? RoundHalfEven(field.Height / 2 / field.dh) : (field.nh - 1) / 2;
  return static_cast<int>(std::clamp<long>(j, 0, field.nh - 1));
}

class TConeOverlay {
 public:
  TConeOverlay(TPictureCanvas& canvas, const TConePlant& plant, int band_height)
      : canvas_(canvas), plant_(plant), bottom_(kConeBandTop + band_height) {
    length_ = plant.EndRadius - plant.Level + plant.StraightPart + plant.Burning;
  }

  // Column of a position p, mm from the meniscus; far outside the picture for a position far
  // beyond the machine, so that nothing of it is drawn.
  long Column(double p) const {
    if (!(length_ > 0)) return kConeFirstColumn;
    return std::clamp<long>(RoundHalfEven(p * (kConeColumns - 1) / length_ + kConeFirstColumn),
                            -1000, kConeWidth + 1000);
  }

  void Mould() {
    const double exit = Column(plant_.MoldHeight - plant_.Level);
    canvas_.Box(10, kConeBandTop - 25, exit - 10 + 1, 25, kAqua, kBlack);
    canvas_.Box(10, bottom_, exit - 10 + 1, 25, kAqua, kBlack);
  }

  // Segment exits are positions on the machine (from the mould top); they are drawn from the
  // meniscus like every other mark.
  void Segments() {
    double previous = 0;
    long last_tick = -1;
    for (std::size_t n = 0; n < plant_.SegmentExits.size(); ++n) {
      const double exit = plant_.SegmentExits[n];
      if (exit > plant_.MoldHeight && exit <= plant_.EndRadius + plant_.StraightPart) {
        const long x = Column(exit - plant_.Level);
        canvas_.Line(x, kConeBandTop - 12, x, kConeBandTop - 1, kGreen);
        const long middle = Column((previous + exit) / 2 - plant_.Level);
        canvas_.Text(middle, kConeBandTop - 24, "Seg." + std::to_string(n), kGreen, TAnchor::Centre,
                     9);
        last_tick = x;
      }
      previous = exit;
    }
    if (last_tick >= 0)
      canvas_.Line(Column(plant_.MoldHeight - plant_.Level), kConeBandTop - 6, last_tick,
                   kConeBandTop - 6, kGreen);
  }

  void RadiusAndCage() {
    const double radius_end = plant_.EndRadius - plant_.Level;
    Across(Column(radius_end), kAqua, "Radius End", 4, kDarkAqua);
    Across(Column(radius_end + plant_.StraightPart), kAqua, "Cage End", 4, kDarkAqua);
  }

  void Lengths(double ml, double ll) {
    Across(Column(ml), kRed, "ML= " + WholeMm(ml) + " mm", 18, kRed);
    const long x = Column(ll);
    canvas_.Line(x, kConeBandTop, x, bottom_ - 1, kRed);
    canvas_.Text(x - 80, bottom_ + 32, "LL= " + WholeMm(ll) + " mm", kRed);
  }

 private:
  // A line across the band and its label under the band, starting at the line.
  void Across(long x, TRgb colour, const std::string& label, int below, TRgb text) {
    canvas_.Line(x, kConeBandTop, x, bottom_ - 1, colour);
    canvas_.Text(x + 2, bottom_ + below, label, text);
  }
  static std::string WholeMm(double length) { return std::to_string(RoundHalfEven(length)); }

  TPictureCanvas& canvas_;
  const TConePlant& plant_;
  int bottom_;
  double length_ = 0;
};

TImage Finish(const TPixelMatrix& matrix, const TConePlant& plant, int band, double ml, double ll,
              const TColourScale* legend) {
  TPictureCanvas canvas(matrix);
  TConeOverlay overlay(canvas, plant, band);
  overlay.Mould();
  overlay.Segments();
  overlay.RadiusAndCage();
  overlay.Lengths(ml, ll);
  if (legend) DrawLegendLabels(canvas, *legend, kConeLegendX, kConeLegendY);
  return canvas.Finish();
}

}  // namespace

TConePlant ConePlant(TInitData& model) {
  TConePlant p;
  if (model.VoSteel) p.TL = model.VoSteel->Tlikvidus, p.TS = model.VoSteel->TSolidus;
  if (model.VoHeat) p.Level = model.VoHeat->Level;
  if (auto* caster = model.VoCaster.get()) {
    p.MoldHeight = caster->MoldHeight;
    p.EndRadius = caster->EndRadius();
    p.StraightPart = caster->StraightPart;
    p.Burning = caster->Burning;
    if (const auto* segments = caster->VSegments.get())
      for (int slot = 1; slot <= segments->GetNSegments() && slot < TSegments::kSlots; ++slot)
        p.SegmentExits.push_back(segments->EndSegment[slot]);
  }
  return p;
}

TColourScale ConeScale(const TFieldSnapshot& field, double TS, double TL) {
  TColourScale scale{1e7, 0, TS, TL};
  if (!field.HasField()) return scale;
  scale.Tmax = -HUGE_VAL;
  for (const double T : *field.Temperature) {
    scale.Tmax = std::max(scale.Tmax, T);
    if (T > 1) scale.Tmin = std::min(scale.Tmin, T);
  }
  return scale;
}

TPixelMatrix ConeTopMatrix(const TFieldSnapshot& field, const TColourScale& scale) {
  TPixelMatrix m(kConeWidth, kConeTopHeight);
  if (!Sampleable(field)) return m;
  const int j = MidLayer(field);
  const int half = kConeTopBand / 2;
  // The rows reach the narrow face itself (width position nw − 1), which a scale of nw − 2 would
  // never show.
  SampleBand(
      m, field, scale, kConeTopBand, field.nw, [&](int i, int k) { return field.T(i, j, k); },
      [&](int row) { return static_cast<double>(std::abs(row - half)) * (field.nw - 1) / half; });
  return m;
}

TPixelMatrix ConeBottomMatrix(const TFieldSnapshot& field, const TColourScale& scale) {
  TPixelMatrix m(kConeWidth, kConeBottomHeight);
  if (Sampleable(field))
    SampleBand(
        m, field, scale, kConeBottomBand, field.nh, [&](int j, int k) { return field.T(0, j, k); },
        [&](int row) {
          return static_cast<double>(kConeBottomBand - 1 - row) * (field.nh - 1) / kConeBottomBand;
        });
  DrawLegendBars(m, scale, kConeLegendX, kConeLegendY);
  return m;
}

TConePictures DrawCone(const TFieldSnapshot& field, const TConePlant& plant) {
  const TColourScale scale = ConeScale(field, plant.TS, plant.TL);
  return {Finish(ConeTopMatrix(field, scale), plant, kConeTopBand, field.MetallurgicalLengthMax,
                 field.LiquidPoolLengthMax, nullptr),
          Finish(ConeBottomMatrix(field, scale), plant, kConeBottomBand,
                 field.MetallurgicalLengthCenter, field.LiquidPoolLengthCenter, &scale)};
}

}  // namespace tavora
