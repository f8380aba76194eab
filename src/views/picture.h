// The colour pictures of the temperature field (solidification cone, cross-sections): the colour
// of a temperature, the pixel matrix a picture is first computed into, and the legend's bars.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tavora {

struct TRgb {
  std::uint8_t r = 255, g = 255, b = 255;
  friend bool operator==(const TRgb&, const TRgb&) = default;
};

/// The integer nearest to x, a half going to the even neighbour (0 for a value that is not a
/// number; values beyond ±10¹⁵ are taken as ±10¹⁵). Positions and lengths come from the plant
/// and the analysis: they are kept within what a long holds.
inline long RoundHalfEven(double x) {
  if (!std::isfinite(x)) return 0;
  return static_cast<long>(std::nearbyint(std::clamp(x, -1e15, 1e15)));
}

/// The colour rule of the pictures: grey below the picture's range, dark blue at Tmin to violet
/// at the solidus, violet to brown at the liquidus, brown to yellow at Tmax. All °C.
struct TColourScale {
  double Tmin = 0;
  double Tmax = 0;
  double TS = 0;  ///< solidus
  double TL = 0;  ///< liquidus
  TRgb Colour(double T) const;
};

/// One cell per pixel: the colour and the temperature it shows. A cell no sample reaches stays
/// white with temperature −1.
struct TPixel {
  TRgb Colour;
  double T = -1;
};

class TPixelMatrix {
 public:
  TPixelMatrix(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  /// The cell at column x, row y (inside the matrix).
  const TPixel& At(int x, int y) const { return cells_[Index(x, y)]; }
  /// Paints the cell with the colour of T; cells outside the matrix are left alone.
  void Set(int x, int y, double T, const TColourScale& scale) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    cells_[Index(x, y)] = {scale.Colour(T), T};
  }

 private:
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(x);
  }
  int width_;
  int height_;
  std::vector<TPixel> cells_;
};

/// Columns of one legend bar and the distance between the bars' starts, px.
inline constexpr int kLegendBarColumns = 101;
inline constexpr int kLegendBarStep = 100;

/// The legend's three bars with the corner at (x0, y0): rows y0 + 20 to y0 + 39, starting at
/// x0 + 50 (Tmax down to TL), x0 + 150 (TL down to TS) and x0 + 250 (TS down to Tmin).
void DrawLegendBars(TPixelMatrix& matrix, const TColourScale& scale, int x0, int y0);

/// A position p (0 … count − 1) along a row of `count` ≥ 2 nodes: the first node of its cell and
/// the fraction towards the next. The last node is the far end of the last cell, so that a
/// picture's edge shows the strand's face itself.
struct TCellPosition {
  int a = 0;
  double g = 0;
};
inline TCellPosition CellPosition(double p, int count) {
  const int a = std::clamp(static_cast<int>(p), 0, count - 2);
  return {a, p - a};
}

/// Bilinear value at fractions g (first index) and h (second index) between four nodes.
inline double Bilinear(double t00, double t10, double t01, double t11, double g, double h) {
  return (1 - g) * (1 - h) * t00 + g * (1 - h) * t10 + (1 - g) * h * t01 + g * h * t11;
}

}  // namespace tavora
