// A small writer of MAT files (Level 5, the binary workspace format of version 5 and later):
// named 1 x n row vectors of doubles or int32 and double scalars, built in memory, uncompressed,
// little-endian.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tavora {

/// Misuse of the tag stack (a tag completed that was never primed).
class EMtlHeaderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TMatFileWriter {
 public:
  // Data types of the format used here.
  static constexpr std::uint32_t miINT8 = 1;
  static constexpr std::uint32_t miINT32 = 5;
  static constexpr std::uint32_t miUINT32 = 6;
  static constexpr std::uint32_t miDOUBLE = 9;
  static constexpr std::uint32_t miMATRIX = 14;
  // Array classes.
  static constexpr std::uint32_t mxDOUBLE_CLASS = 6;
  static constexpr std::uint32_t mxINT32_CLASS = 12;

  /// `capacity`: bytes reserved up front.
  explicit TMatFileWriter(std::size_t capacity = 0);

  /// The 128-byte file header: descriptive text with time, date and the writing program,
  /// blank-padded to 124 bytes, then version 0x0100 and the endian indicator "IM".
  void Header(std::string_view program_name,
              std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
  /// Pushes the current position and writes a tag of this type with size 0.
  void PrimeMtlTag(std::uint32_t type);
  /// Pops the last primed tag and rewrites its size to the bytes written since; throws
  /// EMtlHeaderError when nothing is primed.
  void CompleteMtlTag();

  void WriteDoubleVector(std::string_view name, std::span<const double> values);
  void WriteDoubleScalar(std::string_view name, double value);
  void WriteInt32Vector(std::string_view name, std::span<const std::int32_t> values);

  /// The bytes written so far.
  const std::string& Bytes() const { return stream_; }
  /// Saves the written bytes (whole file: a temporary beside it, then a rename).
  void SaveToFile(const std::filesystem::path& file) const;

 private:
  struct OpenTag {
    std::size_t position;
    std::uint32_t type;
  };
  void PutU32(std::uint32_t v);
  void PutI32(std::int32_t v);
  void PutDouble(double v);
  void Pad8();
  void ArrayStart(std::string_view name, std::uint32_t array_class, std::size_t n);

  std::string stream_;
  std::vector<OpenTag> tags_;
};

}  // namespace tavora
