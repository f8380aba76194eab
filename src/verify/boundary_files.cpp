/*
 * Parses one strand's boundary-condition text files into per-face maps. ReadBoundaryFiles reads
 * each face's coefficient and flux files whole, ParseFaceFiles checks both heads against each
 * other and parses every row through Numbers, and each failure throws std::runtime_error naming
 * the file. A result is returned only when all six files parse.
 */
#include "verify/boundary_files.h"

#include <fmt/format.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tavora {

namespace {

/// The numbers of one line: split at blanks, or, when a value filled its whole column and
/// touches its neighbour, cut at the columns the writer uses (`first` wide, then `width` wide).
std::vector<double> Numbers(const std::string& line, std::size_t expected, int first, int width,
                            const std::string& where) {
  std::vector<double> values;
  std::istringstream in(line);
  std::string word;
  // clean turns false when any word has text strtod does not consume, such as two values run
  // together.
  bool clean = true;
  while (in >> word) {
    char* end = nullptr;
    values.push_back(std::strtod(word.c_str(), &end));
    if (end != word.c_str() + word.size()) clean = false;
  }
  // Blank-separated words are used only when all parse fully and their count is right; otherwise
  // the line is read again by columns.
  if (clean && values.size() == expected) return values;
  values.clear();
  std::size_t at = 0;
  for (std::size_t i = 0; i < expected; ++i) {
    const std::size_t w = static_cast<std::size_t>(i == 0 ? first : width);
    // With Across 3 in a coefficient file, five cells of 10 characters need a line of at least 50
    // characters.
    if (at + w > line.size()) break;
    const std::string cell = line.substr(at, w);
    char* end = nullptr;
    const double v = std::strtod(cell.c_str(), &end);
    // A cell in which strtod cannot start a number ends the reading, and the count check below
    // then throws.
    if (end == cell.c_str()) break;
    values.push_back(v);
    at += w;
  }
  if (values.size() != expected)
    throw std::runtime_error(fmt::format("{}: expected {} numbers", where, expected));
  return values;
}

/// Splits a file into its head (rows, nodes) and its data lines.
std::vector<std::string> Lines(const std::string& name, const std::string& text, int& rows,
                               int& across) {
  std::istringstream in(text);
  std::string head;
  if (!std::getline(in, head) || !(std::istringstream(head) >> rows >> across) || rows < 1 ||
      across < 1)
    throw std::runtime_error(name + ": line 1: expected the row and node counts");
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line))
    if (line.find_first_not_of(" \t\r") != std::string::npos) lines.push_back(line);
  if (lines.size() != static_cast<std::size_t>(rows))
    throw std::runtime_error(
        fmt::format("{}: {} rows announced, {} found", name, rows, lines.size()));
  return lines;
}

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error(file.string() + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

TFaceMaps ParseFaceFiles(const std::string& alfa_name, const std::string& alfa_text,
                         const std::string& flux_name, const std::string& flux_text) {
  TFaceMaps m;
  const auto alfa = Lines(alfa_name, alfa_text, m.Rows, m.Across);
  int rows = 0, across = 0;
  const auto flux = Lines(flux_name, flux_text, rows, across);
  if (rows != m.Rows || across != m.Across)
    throw std::runtime_error(fmt::format("{} holds {} x {} values, {} holds {} x {}", alfa_name,
                                         m.Rows, m.Across, flux_name, rows, across));
  const std::size_t n = static_cast<std::size_t>(m.Across);
  for (int r = 0; r < m.Rows; ++r) {
    const auto a = Numbers(alfa[r], n + 2, 10, 10, fmt::format("{}: line {}", alfa_name, r + 2));
    const auto q = Numbers(flux[r], n + 1, 10, 16, fmt::format("{}: line {}", flux_name, r + 2));
    m.Position.push_back(a[0]);
    // With Across 3, a is [position, a0, a1, a2, T]: a[1..3] go to Alpha row-major and a[4] to
    // Surroundings.
    m.Alpha.insert(m.Alpha.end(), a.begin() + 1, a.begin() + 1 + static_cast<long>(n));
    m.Surroundings.push_back(a[n + 1]);
    m.Flux.insert(m.Flux.end(), q.begin() + 1, q.end());
  }
  return m;
}

std::vector<TFaceMaps> ReadBoundaryFiles(const std::filesystem::path& folder,
                                         const std::string& strand) {
  std::vector<TFaceMaps> faces;
  // For strand "1" this reads High1.DAT and HighQ1.DAT, then Low and Side the same way.
  for (const char* face : {"High", "Low", "Side"}) {
    const std::string alfa = std::string(face) + strand + ".DAT";
    const std::string flux = std::string(face) + "Q" + strand + ".DAT";
    faces.push_back(
        ParseFaceFiles(alfa, ReadText(folder / alfa), flux, ReadText(folder / flux)));
  }
  return faces;
}

}  // namespace tavora
