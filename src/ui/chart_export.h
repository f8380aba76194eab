// "Export JPG": a chart or picture saved in the output folder under a name the server builds
// from the heat, the strand, the view's picture tag and the calculation number.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tavora {

/// The picture tags of the views that export their chart or picture ("-K-", "-F-", "-3-", "-K2-",
/// "-U-", "-M1-", "-M2-", "-In-", "-SS-", "-CS-", "HTC_" of the boundary conditions, "Steel_" of
/// the steel's property charts, "-NT-" and "-N3-" of the nozzle charts).
bool KnownPictureTag(std::string_view tag);

/// heat + "-" + strand + tag + calculation + ".jpg"; a view of several charts under one tag
/// names the chart (`part`, "thickness") after the calculation: "…-F-3-thickness.jpg".
std::string ExportName(int heat, int strand, std::string_view tag, int calculation,
                       std::string_view part = {});

/// A chart's name within its view: 1 to 24 of a-z, 0-9 and "-", not starting with "-".
bool ValidPart(std::string_view part);

/// A whole JPEG stream: the start-of-image and end-of-image markers around a header that the
/// decoder reads, of a picture at most 20000 pixels wide and high.
bool LooksLikeJpeg(std::string_view bytes);

/// What an export needs to know of the model.
struct TExportTarget {
  std::filesystem::path Folder;  ///< the output folder
  int Heat = 0;
  int Strand = 1;
  int Calculation = 0;
};

/// Checks the tag and the picture and writes the file whole into the folder; returns its name.
/// Throws std::invalid_argument (unknown tag or part, not a JPEG) or std::runtime_error (writing).
std::string ExportPicture(const TExportTarget& target, std::string_view tag, std::string_view jpeg,
                          std::string_view part = {});

}  // namespace tavora
