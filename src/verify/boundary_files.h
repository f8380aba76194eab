// The six boundary files of a run read back: per face a coefficient file (position, one value
// per node across the face, surroundings temperature) and a flux file (position, one value per
// node), each headed by its row and node counts.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tavora {

/// One face's maps, rows along the strand.
struct TFaceMaps {
  int Rows = 0, Across = 0;
  std::vector<double> Position;     ///< mm from the meniscus, per row
  std::vector<double> Alpha, Flux;  ///< W/(m²·K) and W/m², [row · Across + node]
  std::vector<double> Surroundings; ///< °C, per row
};

/// Reads one face's two files (texts); throws std::runtime_error naming the file, the line and
/// what is wrong.
TFaceMaps ParseFaceFiles(const std::string& alfa_name, const std::string& alfa_text,
                         const std::string& flux_name, const std::string& flux_text);

/// The faces in the order small-radius face (High), large-radius face (Low), narrow side (Side),
/// from the files `High` + strand + ".DAT", `HighQ` + strand + ".DAT", … in `folder`.
std::vector<TFaceMaps> ReadBoundaryFiles(const std::filesystem::path& folder,
                                         const std::string& strand);

}  // namespace tavora
