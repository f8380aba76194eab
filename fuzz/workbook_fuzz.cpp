// libFuzzer target for the workbook reader.
//
// An input that starts with "PK" is read as .xlsx bytes. Any other input is split at lines
// "----" into the parts of a workbook (workbook.xml, its relationships, shared strings,
// styles, the first and second sheet), zipped here with stored entries, so that the fuzzer
// works on the XML instead of fighting the zip checksums.
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/workbook.h"

namespace {

const char* const kPartNames[] = {
    "xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/sharedStrings.xml",
    "xl/styles.xml",   "xl/worksheets/sheet1.xml",   "xl/worksheets/sheet2.xml",
};

std::string ZipParts(std::string_view input) {
  std::vector<std::string_view> parts;
  const std::string_view sep = "\n----\n";
  while (parts.size() + 1 < std::size(kPartNames)) {
    auto at = input.find(sep);
    if (at == std::string_view::npos) break;
    parts.push_back(input.substr(0, at));
    input.remove_prefix(at + sep.size());
  }
  parts.push_back(input);

  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_error_fini(&error);
  if (!buffer) return {};
  zip_source_keep(buffer);
  zip_t* zip = zip_open_from_source(buffer, ZIP_TRUNCATE, nullptr);
  if (!zip) {
    zip_source_free(buffer);
    zip_source_free(buffer);
    return {};
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    zip_source_t* src = zip_source_buffer(zip, parts[i].data(), parts[i].size(), 0);
    zip_int64_t index = zip_file_add(zip, kPartNames[i], src, ZIP_FL_OVERWRITE);
    if (index < 0) {
      zip_source_free(src);
      continue;
    }
    zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  std::string bytes;
  if (zip_close(zip) != 0) {
    zip_discard(zip);
  } else if (zip_source_open(buffer) == 0) {
    char chunk[65536];
    zip_int64_t n;
    while ((n = zip_source_read(buffer, chunk, sizeof chunk)) > 0)
      bytes.append(chunk, static_cast<std::size_t>(n));
    zip_source_close(buffer);
  }
  zip_source_free(buffer);
  return bytes;
}

/// WORKBOOK_FUZZ_VERBOSE=1 prints what each input gave (for looking at single inputs).
bool Verbose() {
  static const bool verbose = std::getenv("WORKBOOK_FUZZ_VERBOSE") != nullptr;
  return verbose;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string zipped;
  if (input.substr(0, 2) != "PK") {
    zipped = ZipParts(input);
    input = zipped;
    // WORKBOOK_FUZZ_SAVE=file keeps the zipped form (to turn an input into a test fixture).
    if (const char* save = std::getenv("WORKBOOK_FUZZ_SAVE")) {
      if (std::FILE* f = std::fopen(save, "wb")) {
        std::fwrite(zipped.data(), 1, zipped.size(), f);
        std::fclose(f);
      }
    }
  }
  tavora::WorkbookLimits limits;
  limits.max_part_bytes = 16u << 20;
  limits.max_total_bytes = 32u << 20;
  limits.max_cells = 1'000'000;
  try {
    tavora::Workbook book = tavora::Workbook::FromBytes(input, "fuzz", limits);
    for (int i = 0; i < book.SheetCount(); ++i) {
      const tavora::Sheet& sheet = book.At(i);
      int rows = sheet.LastRow(), cols = sheet.LastCol();
      for (int r = 0; r <= rows && r < 8; ++r)
        for (int c = 0; c <= cols && c < 8; ++c) {
          (void)sheet.AsText(c, r);
          (void)sheet.AsFloat(c, r);
          (void)sheet.AsInteger(c, r);
        }
      (void)book.FindSheet(sheet.Name(), true);
    }
    if (Verbose()) std::fprintf(stderr, "read %d sheets\n", book.SheetCount());
  } catch (const tavora::WorkbookError& e) {
    if (Verbose()) std::fprintf(stderr, "WorkbookError: %s\n", e.what());
  }
  return 0;
}
