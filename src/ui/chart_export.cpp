#include "ui/chart_export.h"

#include <array>
#include <stdexcept>

#include "platform/safe_files.h"
#include "views/picture_canvas.h"

namespace tavora {

namespace {
/// Largest width or height of an exported picture, px.
constexpr int kMaxSide = 20000;
}  // namespace

bool KnownPictureTag(std::string_view tag) {
  // "HTC_" is the boundary-condition view's, "Steel_" the steel editor's, "-NT-" and "-N3-" the
  // nozzle editor's; their pictures follow the same rule as the others.
  static constexpr std::array<std::string_view, 14> kTags = {
      "-K-",  "-F-",  "-3-",  "-K2-", "-U-",    "-M1-", "-M2-",
      "-In-", "-SS-", "-CS-", "HTC_", "Steel_", "-NT-", "-N3-"};
  for (const auto t : kTags)
    if (t == tag) return true;
  return false;
}

std::string ExportName(int heat, int strand, std::string_view tag, int calculation,
                       std::string_view part) {
  std::string name = std::to_string(heat) + "-" + std::to_string(strand) + std::string(tag) +
                     std::to_string(calculation);
  if (!part.empty()) name += "-" + std::string(part);
  return name + ".jpg";
}

bool ValidPart(std::string_view part) {
  return !part.empty() && part.size() <= 24 && part[0] != '-' &&
         part.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") == std::string_view::npos;
}

bool LooksLikeJpeg(std::string_view bytes) {
  int width = 0, height = 0;
  return bytes.size() >= 4 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
         static_cast<unsigned char>(bytes[1]) == 0xD8 &&
         static_cast<unsigned char>(bytes[2]) == 0xFF &&
         static_cast<unsigned char>(bytes[bytes.size() - 2]) == 0xFF &&
         static_cast<unsigned char>(bytes[bytes.size() - 1]) == 0xD9 &&
         ReadJpegSize(bytes, width, height) && width > 0 && height > 0 && width <= kMaxSide &&
         height <= kMaxSide;
}

std::string ExportPicture(const TExportTarget& target, std::string_view tag, std::string_view jpeg,
                          std::string_view part) {
  if (!KnownPictureTag(tag)) throw std::invalid_argument("unknown picture tag");
  if (!part.empty() && !ValidPart(part)) throw std::invalid_argument("unknown chart name");
  if (!LooksLikeJpeg(jpeg)) throw std::invalid_argument("not a JPEG picture");
  const std::string name = ExportName(target.Heat, target.Strand, tag, target.Calculation, part);
  std::error_code ec;
  std::filesystem::create_directories(target.Folder, ec);
  // An earlier export of the same name (the same calculation) is kept: the new one takes the
  // next free name.
  return WriteNewFileWhole(target.Folder / name, jpeg).filename().string();
}

}  // namespace tavora
