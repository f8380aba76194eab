/*
 * Builds a MAT file in an in-memory byte string. Header writes the 128-byte preamble. Each Write…
 * call appends one miMATRIX element: PrimeMtlTag writes its tag with size 0, then the array flags,
 * dimensions, name and data follow, and CompleteMtlTag patches the size. Primed tags are kept on a
 * stack, so they must be completed in reverse order. Each Write… call primes and completes exactly
 * one tag. SaveToFile writes the finished string to disk through a temporary file and a rename.
 */
#include "results/mat_file.h"

#include <bit>
#include <cstring>
#include <ctime>
#include <fstream>

#include "platform/number_format.h"

namespace tavora {

// The Put… helpers copy native words with memcpy, so the bytes match the "IM" indicator only on a
// little-endian machine.
static_assert(
    std::endian::native == std::endian::little,
    "the MAT writer stores numbers in the machine's byte order, which must be little-endian");

namespace {

constexpr std::size_t kHeaderText = 124;  // descriptive text and subsystem-data offset

}  // namespace

// Reserving only avoids reallocations; the stream starts empty, and Header must be called first
// for a valid file.
TMatFileWriter::TMatFileWriter(std::size_t capacity) { stream_.reserve(capacity); }

void TMatFileWriter::PutU32(std::uint32_t v) {
  char b[4];
  std::memcpy(b, &v, 4);
  stream_.append(b, 4);
}

void TMatFileWriter::PutI32(std::int32_t v) {
  char b[4];
  std::memcpy(b, &v, 4);
  stream_.append(b, 4);
}

void TMatFileWriter::PutDouble(double v) {
  char b[8];
  std::memcpy(b, &v, 8);
  stream_.append(b, 8);
}

// Aligns the absolute stream length to a multiple of 8, because the format pads sub-elements to 8
// bytes.
void TMatFileWriter::Pad8() {
  while (stream_.size() % 8 != 0) stream_.push_back('\0');
}

void TMatFileWriter::Header(std::string_view program_name,
                            std::chrono::system_clock::time_point now) {
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  // Uses the POSIX reentrant form, so no shared static tm is involved.
  localtime_r(&t, &local);
  char time_text[16];
  char date_text[16];
  std::strftime(time_text, sizeof time_text, "%H:%M:%S", &local);
  std::strftime(date_text, sizeof date_text, "%d.%m.%Y", &local);
  std::string text = Format("matlab 5.0 MAT-file, Platform: PCWIN, Created on: %s %s by %s",
                            time_text, date_text, std::string(program_name).c_str());
  // Blanks up to 124 bytes, so the subsystem-data offset is blank as well.
  text.resize(kHeaderText, ' ');
  stream_.append(text);
  // Version 0x0100 and "IM": read as one little-endian word, 0x4D490100.
  PutU32(0x4D490100u);
}

// Stores the offset rather than a pointer, because later appends may reallocate stream_.
void TMatFileWriter::PrimeMtlTag(std::uint32_t type) {
  tags_.push_back({stream_.size(), type});
  PutU32(type);
  PutU32(0);
}

void TMatFileWriter::CompleteMtlTag() {
  if (tags_.empty()) throw EMtlHeaderError("PrimeMtlTag must be called before CompleteMtlTag");
  const OpenTag tag = tags_.back();
  tags_.pop_back();
  // The size excludes the 8-byte tag itself. Example: scalar "x" has 16 (flags) + 16 (dims) + 8
  // (name) + 8 (data tag) + 8 (value) = 56 bytes.
  const auto size = static_cast<std::uint32_t>(stream_.size() - tag.position - 8);
  // Rewrites the type as well, with the same value PrimeMtlTag wrote.
  std::memcpy(&stream_[tag.position], &tag.type, 4);
  std::memcpy(&stream_[tag.position + 4], &size, 4);
}

void TMatFileWriter::ArrayStart(std::string_view name, std::uint32_t array_class, std::size_t n) {
  // Array flags: the class, no flag bits, no nonzero count.
  PutU32(miUINT32);
  PutU32(8);
  PutU32(array_class);
  PutU32(0);
  // Dimensions 1 x n.
  PutU32(miINT32);
  PutU32(8);
  PutI32(1);
  PutI32(static_cast<std::int32_t>(n));
  // Name: a small data element when it fits into 4 bytes.
  if (name.size() > 4) {
    PutU32(miINT8);
    PutU32(static_cast<std::uint32_t>(name.size()));
    stream_.append(name);
    Pad8();
  } else {
    // Small-data form: byte count in the upper 16 bits, type in the lower 16. Example: name "T"
    // gives 1 + 1·65536 = 0x00010001, followed by 4 bytes holding "T" and three zeros.
    PutU32(miINT8 + static_cast<std::uint32_t>(name.size()) * 65536u);
    char b[4] = {0, 0, 0, 0};
    std::memcpy(b, name.data(), name.size());
    stream_.append(b, 4);
  }
}

void TMatFileWriter::WriteDoubleVector(std::string_view name, std::span<const double> values) {
  PrimeMtlTag(miMATRIX);
  ArrayStart(name, mxDOUBLE_CLASS, values.size());
  PutU32(miDOUBLE);
  // Eight bytes per double keeps the stream 8-aligned, so no Pad8 is needed here.
  PutU32(static_cast<std::uint32_t>(8 * values.size()));
  for (double v : values) PutDouble(v);
  CompleteMtlTag();
}

void TMatFileWriter::WriteDoubleScalar(std::string_view name, double value) {
  WriteDoubleVector(name, std::span<const double>(&value, 1));
}

void TMatFileWriter::WriteInt32Vector(std::string_view name, std::span<const std::int32_t> values) {
  PrimeMtlTag(miMATRIX);
  ArrayStart(name, mxINT32_CLASS, values.size());
  if (values.size() == 1) {
    // A single int32 fits the small-data form, 8 bytes in all, which needs no padding.
    PutU32(miINT32 + 4u * 65536u);
    PutI32(values[0]);
  } else {
    PutU32(miINT32);
    PutU32(static_cast<std::uint32_t>(4 * values.size()));
    for (std::int32_t v : values) PutI32(v);
    // An odd count leaves 4 bytes to pad, for example 3 values give 12 data bytes plus 4 bytes of
    // padding.
    Pad8();
  }
  CompleteMtlTag();
}

void TMatFileWriter::SaveToFile(const std::filesystem::path& file) const {
  std::filesystem::path temp = file;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("MAT file " + temp.string() + " cannot be created");
    out.write(stream_.data(), static_cast<std::streamsize>(stream_.size()));
    out.close();
    // close flushes the buffer, so write errors show up only after it.
    if (!out) throw std::runtime_error("MAT file " + temp.string() + " cannot be written");
  }
  std::error_code ec;
  // A rename replaces the target in one step, so a reader sees either the old file or the whole
  // new one; if the rename fails, the temporary is removed.
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    throw std::runtime_error("MAT file " + file.string() + " cannot be saved");
  }
}

}  // namespace tavora
