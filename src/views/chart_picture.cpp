/*
 * Turns a data address sent by the page into a PNG file in the output folder. The prefix is
 * checked, the base64 text after it decoded, and the decoded bytes checked for the PNG signature.
 * The file name comes from a sanitised base made free of clashes, and the whole bytes are then
 * written. SaveChartPicture turns every failure into an editor refusal.
 */
#include "views/chart_picture.h"

#include <array>
#include <cctype>
#include <stdexcept>

#include "app/setting.h"
#include "platform/safe_files.h"
#include "views/editor.h"

namespace tavora {

namespace {

// The refusal code reported for any failure to write a picture.
constexpr int kCodePicture = 852;
constexpr std::string_view kPrefix = "data:image/png;base64,";
constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";

// The value of one character of the standard base64 alphabet; anything else, whitespace and line
// breaks included, gives -1.
int Sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Each character adds 6 bits, and a byte is emitted whenever 8 or more are pending: four
// characters give 24 bits and three bytes, two give 12 bits and one byte with 4 bits dropped.
std::string DecodeBase64(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    // Padding ends the input; everything after the first '=' is ignored.
    if (c == '=') break;
    const int v = Sextet(c);
    if (v < 0) throw std::runtime_error("The picture is not readable");
    // bits is unsigned, so its high bits wrap away without harm; only the lowest count + 8 bits
    // are read.
    bits = (bits << 6) | static_cast<unsigned>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return out;
}

}  // namespace

std::string FileNamePart(const std::string& text) {
  std::string name;
  for (char c : text)
    name.push_back(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_');
  // "a b.c" becomes "a_b_c"; an empty text becomes "_", so the name is never empty.
  return name.empty() ? std::string("_") : name;
}

std::filesystem::path WriteChartPicture(const std::filesystem::path& folder,
                                        const std::string& base, const std::string& address) {
  // An address shorter than the prefix compares unequal and is refused.
  if (address.compare(0, kPrefix.size(), kPrefix) != 0)
    throw std::runtime_error("The picture is no PNG picture");
  const std::string bytes = DecodeBase64(std::string_view(address).substr(kPrefix.size()));
  // Decoded bytes shorter than the signature also fail this check.
  if (bytes.compare(0, kPngSignature.size(), kPngSignature) != 0)
    throw std::runtime_error("The picture is no PNG picture");
  const auto file = FreeFileName(folder / (FileNamePart(base) + ".png"));
  WriteFileWhole(file, bytes);
  return file;
}

nlohmann::json SaveChartPicture(const std::string& base, const nlohmann::json& body) {
  try {
    // A body without "picture" yields an empty address, which the prefix check refuses.
    const auto file =
        WriteChartPicture(Setting->DirOutput, base, body.value("picture", std::string()));
    return {{"file", file.filename().string()}};
  } catch (const std::exception& e) {
    // Every std::exception, write errors included, becomes a 422 refusal carrying its message.
    throw TEditorRefusal(422, kCodePicture, std::string("Picture not written: ") + e.what());
  }
}

}  // namespace tavora
