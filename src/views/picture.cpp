#include "views/picture.h"

#include <algorithm>
#include <cmath>

namespace tavora {

namespace {

const TRgb kGrey{200, 200, 200};

std::uint8_t Channel(long value) { return static_cast<std::uint8_t>(std::clamp(value, 0L, 255L)); }

// A share of the way along a range; a temperature beyond the picture's range (a store whose
// Tmax is older than a node) is drawn at the range's end rather than wrapping the channel.
double Share(double T, double from, double to) {
  if (!(to > from)) return 1;
  return std::clamp((T - from) / (to - from), 0.0, 1.0);
}

}  // namespace

TRgb TColourScale::Colour(double T) const {
  if (!(Tmin < Tmax) || !(T >= Tmin)) return kGrey;
  if (T > TL) {
    const double u = Share(T, TL, Tmax);
    return {Channel(155 + RoundHalfEven(100 * u)), Channel(50 + RoundHalfEven(205 * u)), 0};
  }
  if (T > TS) {
    const double u = Share(T, TS, TL);
    return {Channel(100 + RoundHalfEven(55 * u)), Channel(RoundHalfEven(50 * u)),
            Channel(200 - RoundHalfEven(200 * u))};
  }
  const double u = Share(T, Tmin, TS);
  return {Channel(RoundHalfEven(100 * u)), 0, Channel(50 + RoundHalfEven(150 * u))};
}

TPixelMatrix::TPixelMatrix(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      cells_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)) {}

void DrawLegendBars(TPixelMatrix& matrix, const TColourScale& scale, int x0, int y0) {
  const double ends[4] = {scale.Tmax, scale.TL, scale.TS, scale.Tmin};
  for (int bar = 0; bar < 3; ++bar) {
    const int left = x0 + 50 + bar * kLegendBarStep;
    for (int i = 0; i < kLegendBarColumns; ++i) {
      const double T = ends[bar] + i / 100.0 * (ends[bar + 1] - ends[bar]);
      for (int y = y0 + 20; y < y0 + 40; ++y) matrix.Set(left + i, y, T, scale);
    }
  }
}

}  // namespace tavora
