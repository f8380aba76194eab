/*
 * Draws pictures with cairo and encodes them with libpng and libjpeg. A canvas is either an RGB24
 * image surface filled from a pixel matrix and read back by Finish into packed RGB bytes, or an
 * SVG surface that streams into a string returned by FinishSvg. Lines and boxes are drawn
 * unsmoothed on half-pixel positions; text is smoothed and kept inside the canvas width. The
 * encoders turn library errors into a false result through setjmp and longjmp and throw
 * std::runtime_error on an empty picture or a failed encoding, and StackImages puts two images one
 * above the other on white.
 */
#include "views/picture_canvas.h"

#include <cairo.h>
#include <cairo-svg.h>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace tavora {

namespace {

// cairo takes channels as fractions 0 … 1: 255 gives 1, 128 about 0.502.
void SetColour(cairo_t* cr, TRgb c) {
  cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}

}  // namespace

TRgb TImage::Pixel(int x, int y) const {
  // Rows are packed without padding, three bytes per pixel: (2, 1) in a 10-wide image starts at
  // byte 36.
  const std::size_t at = (static_cast<std::size_t>(y) * Width + x) * 3;
  return {Rgb[at], Rgb[at + 1], Rgb[at + 2]};
}

TPictureCanvas::TPictureCanvas(const TPixelMatrix& matrix) : width_(matrix.Width()) {
  // Each RGB24 pixel is a 32-bit word with red in bits 16 … 23, green in 8 … 15 and blue in 0 … 7;
  // the top byte is unused.
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, matrix.Width(), matrix.Height());
  // Direct access to an image surface's data is bracketed by a flush before and mark_dirty after,
  // so cairo sees the written pixels.
  cairo_surface_flush(surface_);
  unsigned char* data = cairo_image_surface_get_data(surface_);
  // A row can be wider than width × 4 bytes, so each row is found by the stride.
  const int stride = cairo_image_surface_get_stride(surface_);
  // When cairo gives no data the pixels are not copied.
  if (data)
    for (int y = 0; y < matrix.Height(); ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
      for (int x = 0; x < matrix.Width(); ++x) {
        const TRgb c = matrix.At(x, y).Colour;
        // Red 200, green 100, blue 0 give 0xFFC86400.
        row[x] = 0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
      }
    }
  cairo_surface_mark_dirty(surface_);
  cr_ = cairo_create(surface_);
  // Lines and boxes are drawn crisp; Text switches smoothing on only for its glyphs.
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
  cairo_select_font_face(cr_, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
}

TPictureCanvas::TPictureCanvas(int width, int height) : width_(width) {
  // The stream callback appends every piece cairo writes to svg_ and always reports success.
  auto append = [](void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
  };
  // svg_ is a member, so it lives as long as the surface that writes into it.
  surface_ = cairo_svg_surface_create_for_stream(append, &svg_, width, height);
  cr_ = cairo_create(surface_);
  // The SVG page starts with a white background painted over all of it.
  cairo_set_source_rgb(cr_, 1, 1, 1);
  cairo_paint(cr_);
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
  cairo_select_font_face(cr_, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
}

std::string TPictureCanvas::FinishSvg() {
  // Finishing makes cairo write the rest of the document into svg_, so the string is complete only
  // after this call.
  cairo_surface_finish(surface_);
  return svg_;
}

TPictureCanvas::~TPictureCanvas() {
  // The context is destroyed before the surface it draws on.
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

void TPictureCanvas::Line(double x1, double y1, double x2, double y2, TRgb colour, double width) {
  SetColour(cr_, colour);
  cairo_set_line_width(cr_, width);
  // The half-pixel shift puts a one-pixel line on pixel centres, so it covers one row or column
  // instead of two half-lit ones.
  cairo_move_to(cr_, x1 + 0.5, y1 + 0.5);
  cairo_line_to(cr_, x2 + 0.5, y2 + 0.5);
  cairo_stroke(cr_);
}

void TPictureCanvas::Box(double x, double y, double w, double h, TRgb fill, TRgb outline) {
  // The rectangle is shrunk by one so its one-pixel outline, on pixel centres, stays within the w
  // × h area.
  cairo_rectangle(cr_, x + 0.5, y + 0.5, w - 1, h - 1);
  SetColour(cr_, fill);
  // fill_preserve keeps the rectangle path, so the outline is stroked along the same path.
  cairo_fill_preserve(cr_);
  SetColour(cr_, outline);
  cairo_set_line_width(cr_, 1);
  cairo_stroke(cr_);
}

void TPictureCanvas::Text(double x, double y, std::string_view text, TRgb colour, TAnchor anchor,
                          double size) {
  const std::string s(text);
  cairo_set_font_size(cr_, size);
  cairo_text_extents_t extents;
  cairo_text_extents(cr_, s.c_str(), &extents);
  cairo_font_extents_t font;
  cairo_font_extents(cr_, &font);
  double left = x;
  // x_advance is how far the text moves the pen: Centre takes half of it, Right all of it.
  if (anchor == TAnchor::Centre) left -= extents.x_advance / 2;
  if (anchor == TAnchor::Right) left -= extents.x_advance;
  // A label near an edge (a length beyond the machine, the legend's last value) is moved in
  // rather than cut.
  const double right_end = width_ - 2 - extents.x_advance;
  // The right limit is applied first and 0 wins when the text is wider than the canvas: a 90 px
  // label at x = 480 on a 500 px canvas starts at 408.
  left = std::max(0.0, std::min(left, right_end));
  // Text is drawn smoothed even though lines are crisp: unsmoothed glyphs are hard to read.
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GRAY);
  SetColour(cr_, colour);
  // y is the top of the text; the baseline sits one font ascent below it.
  cairo_move_to(cr_, left, y + font.ascent);
  cairo_show_text(cr_, s.c_str());
  // Clears the current point that show_text leaves, so the next drawing starts a fresh path.
  cairo_new_path(cr_);
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
}

TImage TPictureCanvas::Finish() const {
  cairo_surface_flush(surface_);
  TImage image;
  // Width, height and data are read from the surface itself, so the result matches what cairo
  // holds.
  image.Width = cairo_image_surface_get_width(surface_);
  image.Height = cairo_image_surface_get_height(surface_);
  image.Rgb.resize(static_cast<std::size_t>(image.Width) * image.Height * 3);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  std::uint8_t* out = image.Rgb.data();
  for (int y = 0; y < image.Height && data; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < image.Width; ++x) {
      *out++ = static_cast<std::uint8_t>(row[x] >> 16);
      *out++ = static_cast<std::uint8_t>(row[x] >> 8);
      *out++ = static_cast<std::uint8_t>(row[x]);
    }
  }
  return image;
}

void DrawLegendLabels(TPictureCanvas& canvas, const TColourScale& scale, int x0, int y0) {
  const double values[4] = {scale.Tmax, scale.TL, scale.TS, scale.Tmin};
  for (int n = 0; n < 4; ++n) {
    char text[64];
    // One decimal: 1530 gives "1530.0", 812.5 gives "812.5".
    std::snprintf(text, sizeof text, "%5.1f", values[n]);
    // Labels sit under the bars' starts at x0 + 50, 150, 250 and 350; the fourth, Tmin, stands at
    // the end of the third bar, whose 101 columns reach x0 + 350.
    canvas.Text(x0 + 50 + n * kLegendBarStep, y0 + 41, text, TRgb{0, 0, 0});
  }
}

namespace {

void AppendPng(png_structp png, png_bytep data, png_size_t length) {
  // The io pointer is the std::string handed to png_set_write_fn.
  static_cast<std::string*>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char*>(data), length);
}

// libpng's error callback must not return; it jumps back to the setjmp in CompressPng.
[[noreturn]] void PngFailed(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Encodes into `out`; false when the library failed.
bool CompressPng(const TImage& image, std::string& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFailed, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // setjmp returns nonzero when an error jumps back; on that path, as when the info struct is
  // missing, both structs are freed.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, AppendPng, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.Width),
               static_cast<png_uint_32>(image.Height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The pictures are large smooth areas: the fastest compression costs a few per cent of size
  // and saves most of the time of a request.
  png_set_compression_level(png, 1);
  // One filter for every row instead of the library's choice per row.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_write_info(png, info);
  for (int y = 0; y < image.Height; ++y)
    png_write_row(png, image.Rgb.data() + static_cast<std::size_t>(y) * image.Width * 3);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::string EncodePng(const TImage& image) {
  // A zero-sized image is refused before libpng sees it.
  if (image.Width <= 0 || image.Height <= 0) throw std::runtime_error("PNG of an empty picture");
  std::string png;
  if (!CompressPng(image, png)) throw std::runtime_error("PNG encoding failed");
  return png;
}

namespace {

struct TJpegErrors {
  // manager must stay the first member: the library hands back a pointer to it, which JpegFailed
  // casts to the whole struct.
  jpeg_error_mgr manager;
  std::jmp_buf back;
};

// The library's default error exit ends the program; this one returns to the encoder instead.
[[noreturn]] void JpegFailed(j_common_ptr info) {
  std::longjmp(reinterpret_cast<TJpegErrors*>(info->err)->back, 1);
}

// Compresses into `buffer` (allocated by the library); false when the library failed.
bool CompressJpeg(const TImage& image, int quality, unsigned char** buffer, unsigned long* size) {
  jpeg_compress_struct info{};
  TJpegErrors errors{};
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = JpegFailed;
  // Any library error lands here; destroying the half-built struct frees what it holds.
  if (setjmp(errors.back)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  // The library allocates and grows *buffer as it writes; EncodeJpeg frees it.
  jpeg_mem_dest(&info, buffer, size);
  info.image_width = static_cast<JDIMENSION>(image.Width);
  info.image_height = static_cast<JDIMENSION>(image.Height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  // Quality is clamped to 1 … 100: 0 becomes 1 and 150 becomes 100.
  jpeg_set_quality(&info, std::clamp(quality, 1, 100), TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    auto* row =
        const_cast<JSAMPROW>(image.Rgb.data() + static_cast<std::size_t>(info.next_scanline) *
                                                    static_cast<std::size_t>(image.Width) * 3);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

bool ReadJpegSize(std::string_view jpeg, int& width, int& height) {
  // An empty string is refused before the library sees it.
  if (jpeg.empty()) return false;
  jpeg_decompress_struct info{};
  TJpegErrors errors{};
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = JpegFailed;
  // Warnings of a damaged stream are not printed on the program's console.
  errors.manager.output_message = [](j_common_ptr) {};
  if (setjmp(errors.back)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.data()),
               static_cast<unsigned long>(jpeg.size()));
  // Only the header is read, enough for the size; width and height are set whenever this returns,
  // even when it did not report JPEG_HEADER_OK, and are left as they were after a library error.
  const bool read = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
  width = static_cast<int>(info.image_width);
  height = static_cast<int>(info.image_height);
  jpeg_destroy_decompress(&info);
  return read;
}

std::string EncodeJpeg(const TImage& image, int quality) {
  if (image.Width <= 0 || image.Height <= 0) throw std::runtime_error("JPEG of an empty picture");
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // The buffer is freed on both paths, and only after its bytes are copied.
  const bool done = CompressJpeg(image, quality, &buffer, &size);
  std::string jpeg;
  if (done) jpeg.assign(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  if (!done) throw std::runtime_error("JPEG encoding failed");
  return jpeg;
}

TImage StackImages(const TImage& top, const TImage& bottom) {
  TImage out;
  // The wider image sets the width; the narrower one starts at the left and the rest of its rows
  // stays white (255).
  out.Width = std::max(top.Width, bottom.Width);
  out.Height = top.Height + bottom.Height;
  out.Rgb.assign(static_cast<std::size_t>(out.Width) * out.Height * 3, 255);
  auto copy = [&out](const TImage& part, int y0) {
    for (int y = 0; y < part.Height; ++y)
      std::memcpy(out.Rgb.data() + (static_cast<std::size_t>(y0 + y) * out.Width) * 3,
                  part.Rgb.data() + static_cast<std::size_t>(y) * part.Width * 3,
                  static_cast<std::size_t>(part.Width) * 3);
  };
  copy(top, 0);
  copy(bottom, top.Height);
  return out;
}

}  // namespace tavora
