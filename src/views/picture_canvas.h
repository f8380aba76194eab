// Lines, boxes and text drawn with cairo over a picture's pixel matrix, and the finished
// picture's PNG and JPEG forms.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "views/picture.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace tavora {

/// A finished picture: 8-bit red, green, blue per pixel, rows from the top.
struct TImage {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Rgb;
  TRgb Pixel(int x, int y) const;
};

/// Where a text stands relative to its point: its left end, its middle or its right end; the
/// point is the top of the text.
enum class TAnchor { Left, Centre, Right };

class TPictureCanvas {
 public:
  /// A 24-bit bitmap holding the matrix, row by row.
  explicit TPictureCanvas(const TPixelMatrix& matrix);
  /// A white page of `width` × `height` points whose drawing becomes SVG text (FinishSvg).
  TPictureCanvas(int width, int height);
  ~TPictureCanvas();
  TPictureCanvas(const TPictureCanvas&) = delete;
  TPictureCanvas& operator=(const TPictureCanvas&) = delete;

  /// A line through the pixel centres of its ends.
  void Line(double x1, double y1, double x2, double y2, TRgb colour, double width = 1);
  /// A box over the columns x … x + w − 1 and rows y … y + h − 1, filled and outlined.
  void Box(double x, double y, double w, double h, TRgb fill, TRgb outline);
  /// A text kept inside the picture's width.
  void Text(double x, double y, std::string_view text, TRgb colour, TAnchor anchor = TAnchor::Left,
            double size = 11);
  TImage Finish() const;
  /// The SVG document of a canvas made for SVG; ends the drawing.
  std::string FinishSvg();

 private:
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  int width_ = 0;
  std::string svg_;  ///< what the SVG surface has written so far
};

/// The legend's temperatures under its bars (corner at x0, y0): Tmax, TL, TS and Tmin at x0 + 50,
/// + 150, + 250 and + 350, row y0 + 40, each written 5 wide with one decimal.
void DrawLegendLabels(TPictureCanvas& canvas, const TColourScale& scale, int x0, int y0);

std::string EncodePng(const TImage& image);
/// Baseline JPEG of the given quality (1 … 100).
std::string EncodeJpeg(const TImage& image, int quality = 90);
/// The width and height in a JPEG stream's header; false when the stream has no readable header.
bool ReadJpegSize(std::string_view jpeg, int& width, int& height);
/// One picture under the other, on white, as wide as the wider.
TImage StackImages(const TImage& top, const TImage& bottom);

}  // namespace tavora
