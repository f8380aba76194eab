/*
 * Reads .xlsx workbooks into in-memory sheets and writes them back. Reading opens the zip with
 * libzip and follows the package and workbook relationships to the main part, shared strings,
 * styles and sheets. It parses each XML part with pugixml and fills a Sheet through SetCell,
 * checking byte, cell and sheet limits as it goes; every failure becomes a WorkbookError naming
 * the file and part. Writing hands the sheets to libxlsxwriter, one workbook at a time, into a
 * hidden temporary file that is synced and then renamed or linked into place. Sheet stores cells
 * sparsely by row and column, converts them on reading, and reports readings that fall back to a
 * default to the thread's innermost CellFallbackLog.
 */
#include "platform/workbook.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <pugixml.hpp>
#include <sstream>
#include <unordered_map>

#include "platform/number_format.h"
#include "platform/safe_files.h"

namespace fs = std::filesystem;

namespace tavora {

namespace {

// The row and column bounds of an .xlsx sheet; ParseCellRef, the row loop and Sheet::Slot all
// refuse addresses past them.
constexpr int kMaxRows = 1048576;        // rows of a sheet
constexpr int kMaxCols = 16384;          // columns A … XFD
// Column widths are kept in 1/256 of a character, so this is 255 characters.
constexpr int kMaxWidth256 = 255 * 256;  // the widest column a sheet can hold
// Column ranges of <cols> are expanded one column at a time; this bounds that work per sheet.
constexpr std::uint64_t kWidthBudget = 1u << 20;

// ---------------------------------------------------------------------------------------------
// Small text helpers

bool EqualNoCase(std::string_view a, std::string_view b) {
  // Only ASCII letters fold; any other byte, including those of UTF-8 sequences, must match
  // exactly.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string_view TrimBlanks(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

/// A non-negative decimal integer made of digits only (no sign, no blanks inside).
std::optional<std::uint64_t> ParseUnsigned(std::string_view s) {
  s = TrimBlanks(s);
  // Eighteen digits at most keep v below 10^18, so the multiplication never overflows 64 bits.
  if (s.empty() || s.size() > 18) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return v;
}

/// A number as it is stored in a <v> element: plain C notation, no thousands separators.
std::optional<double> ParseStoredNumber(std::string_view s) {
  s = TrimBlanks(s);
  // from_chars accepts a leading '-' but not '+', so the plus is dropped here and "+1.5" reads as
  // 1.5.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  double v = 0.0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  // The whole text must be used, so "1.5x" and "1,5" are refused, as are infinity and NaN.
  if (ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
  // Only code points up to 0xFFFF arrive here (four hex digits), so three bytes cover every case.
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

/// Texts in workbooks escape characters XML cannot carry as "_xHHHH_" (e.g. "_x000D_").
std::string DecodeEscapes(std::string_view s) {
  if (s.find("_x") == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < s.size();) {
    // Needs seven characters: "_x", four hex digits and "_". "_x000D_" becomes a carriage return.
    // Surrogate codes and bad hex leave the underscore to be copied as ordinary text.
    if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && s[i + 6] == '_') {
      int h[4] = {hex(s[i + 2]), hex(s[i + 3]), hex(s[i + 4]), hex(s[i + 5])};
      if (h[0] >= 0 && h[1] >= 0 && h[2] >= 0 && h[3] >= 0) {
        std::uint32_t cp =
            static_cast<std::uint32_t>((h[0] << 12) | (h[1] << 8) | (h[2] << 4) | h[3]);
        if (cp < 0xD800 || cp > 0xDFFF) {
          AppendUtf8(out, cp);
          i += 7;
          continue;
        }
      }
    }
    out.push_back(s[i++]);
  }
  return out;
}

/// The writer's side of DecodeEscapes: a text that holds "_xHHHH_" itself gets its underscore
/// escaped ("_x005F_"), so that it reads back as it was written.
std::string EscapeLookalikes(const std::string& s) {
  if (s.find("_x") == std::string::npos) return s;
  auto is_hex = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  };
  std::string out;
  out.reserve(s.size() + 7);
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && is_hex(s[i + 2]) &&
        is_hex(s[i + 3]) && is_hex(s[i + 4]) && is_hex(s[i + 5]) && s[i + 6] == '_') {
      // Only the underscore is replaced. "_x0041_" is written as "_x005F_x0041_", which
      // DecodeEscapes reads back as "_" followed by the literal "x0041_".
      out += "_x005F_";
      continue;
    }
    out.push_back(s[i]);
  }
  return out;
}

/// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // Shifting the year to start in March puts the leap day last. DaysFromCivil(1970, 1, 1) is 0 and
  // DaysFromCivil(1899, 12, 30) is −25569.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

/// An ISO 8601 date / time ("2024-03-01", "2024-03-01T12:30:00", "12:30:00") as a serial day
/// number (days since 1899-12-30).
std::optional<double> ParseIsoDate(std::string_view s) {
  s = TrimBlanks(s);
  auto num = [&](std::size_t pos, std::size_t len) -> std::optional<unsigned> {
    if (pos + len > s.size()) return std::nullopt;
    auto v = ParseUnsigned(s.substr(pos, len));
    if (!v) return std::nullopt;
    return static_cast<unsigned>(*v);
  };
  double serial = 0.0;
  std::size_t pos = 0;
  if (s.size() >= 10 && s[4] == '-' && s[7] == '-') {
    auto y = num(0, 4), m = num(5, 2), d = num(8, 2);
    if (!y || !m || !d || *m < 1 || *m > 12 || *d < 1 || *d > 31) return std::nullopt;
    // Serial day 0 is 1899-12-30, so 2024-03-01 gives 19783 + 25569 = 45352.
    serial = static_cast<double>(DaysFromCivil(*y, *m, *d) - DaysFromCivil(1899, 12, 30));
    pos = 10;
    if (pos == s.size()) return serial;
    if (s[pos] != 'T' && s[pos] != ' ') return std::nullopt;
    ++pos;
  }
  // With a date present pos is 11, otherwise 0; the hour and the minute are two digits each around
  // a ':'.
  auto h = num(pos, 2), mi = num(pos + 3, 2);
  if (!h || !mi || pos + 2 >= s.size() || s[pos + 2] != ':' || *h > 24 || *mi > 59)
    return std::nullopt;
  double seconds = 0.0;
  pos += 5;
  if (pos < s.size() && s[pos] == ':') {
    std::size_t end = pos + 1;
    while (end < s.size() && ((s[end] >= '0' && s[end] <= '9') || s[end] == '.')) ++end;
    auto sec = ParseStoredNumber(s.substr(pos + 1, end - pos - 1));
    // Seconds may carry a fraction and may reach 60.x for a leap second.
    if (!sec || *sec < 0 || *sec >= 61) return std::nullopt;
    seconds = *sec;
    pos = end;
  }
  if (pos < s.size() && s[pos] == 'Z') ++pos;
  if (pos != s.size()) return std::nullopt;
  // "2024-03-01T12:30:00" adds 45000 / 86400 ≈ 0.5208 to 45352; a time alone gives only the
  // fraction of a day.
  return serial + (*h * 3600.0 + *mi * 60.0 + seconds) / 86400.0;
}

/// "A1" → (0, 0); strict: 1–3 letters up to XFD, then a row 1 … 1048576 without leading zero.
bool ParseCellRef(std::string_view ref, int& col, int& row) {
  std::size_t i = 0;
  int c = 0;
  // Up to four letters are read, so a fourth one is seen and refused instead of being taken as
  // part of the row.
  while (i < ref.size() && i < 4) {
    char ch = ref[i];
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    if (ch < 'A' || ch > 'Z') break;
    c = c * 26 + (ch - 'A' + 1);
    ++i;
  }
  // Letters count in base 26 from A = 1. "XFD" is 24·676 + 6·26 + 4 = 16384, the last column
  // allowed.
  if (i == 0 || i > 3 || c > kMaxCols) return false;
  std::string_view digits = ref.substr(i);
  // At most seven digits, so the value fits an int, and no leading zero; the range check follows.
  if (digits.empty() || digits.size() > 7 || digits.front() == '0') return false;
  int r = 0;
  for (char ch : digits) {
    if (ch < '0' || ch > '9') return false;
    r = r * 10 + (ch - '0');
  }
  if (r < 1 || r > kMaxRows) return false;
  col = c - 1;
  row = r - 1;
  return true;
}

std::string CellName(int col, int row) {
  std::string letters;
  // Bijective base 26: col 27 gives c = 28 and letter 'B', then c = 1 and letter 'A', so "AB".
  for (int c = col + 1; c > 0; c = (c - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  return letters + std::to_string(row + 1);
}

// ---------------------------------------------------------------------------------------------
// XML helpers: element and attribute names are compared without their namespace prefix, since
// producers differ in the prefixes they use ("x:row", "r:id").

std::string_view LocalName(const char* name) {
  std::string_view n(name);
  auto colon = n.find(':');
  // "x:row" and "row" both give "row"; a name without a prefix is returned whole.
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

pugi::xml_node Child(pugi::xml_node node, std::string_view local) {
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && LocalName(c.name()) == local) return c;
  // Returns a null node when no element matches; a null pugixml node yields no children, so Child
  // and ForChildren can be chained on it.
  return {};
}

template <class F>
void ForChildren(pugi::xml_node node, std::string_view local, F&& f) {
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && LocalName(c.name()) == local) f(c);
}

pugi::xml_attribute Attr(pugi::xml_node node, std::string_view local) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
    if (LocalName(a.name()) == local) return a;
  return {};
}

/// The text of <t>, <is> or <si>: plain <t>, or the rich-text runs <r><t> joined.
std::string RichText(pugi::xml_node node) {
  if (LocalName(node.name()) == "t") return DecodeEscapes(node.text().get());
  std::string out;
  // Only direct <t> children and the <t> of each <r> run count; any other element, such as a
  // phonetic run, is skipped.
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    auto name = LocalName(c.name());
    if (name == "t") {
      out += c.text().get();
    } else if (name == "r") {
      if (pugi::xml_node t = Child(c, "t")) out += t.text().get();
    }
  }
  return DecodeEscapes(out);
}

// ---------------------------------------------------------------------------------------------
// Number formats

bool IsBuiltinDateFormat(unsigned id) { return (id >= 14 && id <= 22) || (id >= 45 && id <= 47); }

/// A format code shows a date or time when a date letter appears outside quoted text, escaped
/// characters and bracketed colour / locale tags ("[h]" elapsed-time tags count as time).
bool IsDateFormatCode(std::string_view code) {
  for (std::size_t i = 0; i < code.size(); ++i) {
    char c = code[i];
    switch (c) {
      case '"': {
        // Quoted text is literal; an unclosed quote ends the search with no date found.
        auto end = code.find('"', i + 1);
        if (end == std::string_view::npos) return false;
        i = end;
        break;
      }
      case '\\':
      case '_':
      case '*':
        // '\\', '_' and '*' take the next character as a literal, padding or fill, so that
        // character is skipped.
        ++i;
        break;
      case '[': {
        auto end = code.find(']', i + 1);
        if (end == std::string_view::npos) return false;
        std::string_view tag = code.substr(i + 1, end - i - 1);
        // A tag made only of h, m and s letters, such as "[h]" or "[mm]", is elapsed time; other
        // tags such as "[Red]" are passed over.
        if (!tag.empty() && tag.find_first_not_of("hHmMsS") == std::string_view::npos) return true;
        i = end;
        break;
      }
      case ';':
        return false;  // the first section decides
      default:
        switch (c) {
          case 'd':
          case 'D':
          case 'm':
          case 'M':
          case 'y':
          case 'Y':
          case 'h':
          case 'H':
          case 's':
          case 'S':
            // So "yyyy-mm-dd" and "h:mm" count as dates, while "0.00" and "General" hold no date
            // letter.
            return true;
          default:
            break;
        }
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// The reader

struct ZipCloser {
  // zip_discard closes the archive without writing anything back, which suits a read-only archive
  // on every exit path.
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

/// An XML part kept together with the buffer pugixml parsed in place.
struct XmlPart {
  // pugixml's in-place parse points into this buffer, so the buffer must stay put while doc is
  // used; each part lives behind a unique_ptr so the pair never moves.
  std::string data;
  pugi::xml_document doc;
};

// Reads one opened archive once. Run reads the package and workbook relationships, then shared
// strings and styles, then each listed sheet in order, because sheet cells refer to the string
// table and the style list by index.
class Reader {
 public:
  Reader(zip_t* zip, std::string what, const WorkbookLimits& limits)
      : zip_(zip), what_(std::move(what)), limits_(limits) {}

  std::vector<Sheet> Run();

 private:
  // Every reading error passes through here, so each message starts with the workbook's name and,
  // when given, the part.
  [[noreturn]] void Fail(const std::string& part, const std::string& text) const {
    throw WorkbookError(what_ + ": " + (part.empty() ? "" : part + ": ") + text);
  }

  std::optional<std::string> ReadPart(const std::string& name);
  std::unique_ptr<XmlPart> ReadXml(const std::string& name, bool required);
  std::map<std::string, std::pair<std::string, std::string>> ReadRels(const std::string& part);
  void ReadSharedStrings(const std::string& name);
  void ReadStyles(const std::string& name);
  void ReadSheet(const std::string& part, Sheet& sheet);

  zip_t* zip_;
  std::string what_;
  WorkbookLimits limits_;
  // Uncompressed bytes of all parts read so far, checked against max_total_bytes.
  std::uint64_t total_bytes_ = 0;
  // Cells of all sheets read so far: max_cells limits the whole workbook, not one sheet.
  std::uint64_t total_cells_ = 0;
  std::vector<std::string> shared_;
  // One entry per <xf> of <cellXfs>, in document order, indexed by a cell's s attribute.
  std::vector<CellFormat> xf_formats_;
  // Set from workbookPr. Serial dates then count from 1904 and are shifted on reading.
  bool date1904_ = false;
};

/// Resolves a relationship target against the folder of its source part.
std::string ResolveTarget(const std::string& base_dir, std::string target) {
  std::replace(target.begin(), target.end(), '\\', '/');
  // A leading '/' counts from the package root; otherwise the target is relative to base_dir, so
  // "worksheets/sheet1.xml" from "xl/" gives "xl/worksheets/sheet1.xml".
  std::string path =
      !target.empty() && target.front() == '/' ? target.substr(1) : base_dir + target;
  std::vector<std::string> parts;
  std::stringstream ss(path);
  std::string seg;
  while (std::getline(ss, seg, '/')) {
    if (seg.empty() || seg == ".") continue;
    if (seg == "..") {
      // ".." drops the previous segment and stops at the root, so "../../a" from "xl/" gives "a".
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(seg);
  }
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

std::string DirOf(const std::string& part) {
  auto slash = part.rfind('/');
  // "xl/workbook.xml" gives "xl/"; a name without a folder gives an empty text.
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

std::string RelsOf(const std::string& part) {
  // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". The empty part gives "_rels/.rels", the
  // package relationships that Run reads first.
  return DirOf(part) + "_rels/" + part.substr(DirOf(part).size()) + ".rels";
}

bool TypeIs(const std::string& type, std::string_view suffix) {
  // Relationship types are URIs, so only their ending is compared, e.g. a type ending in
  // "/styles".
  return type.size() >= suffix.size() &&
         type.compare(type.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::optional<std::string> Reader::ReadPart(const std::string& name) {
  zip_int64_t index = zip_name_locate(zip_, name.c_str(), 0);
  // Zip names are matched exactly first, then without regard to case.
  if (index < 0) index = zip_name_locate(zip_, name.c_str(), ZIP_FL_NOCASE);
  if (index < 0) return std::nullopt;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &st) != 0)
    Fail(name, std::string("unreadable zip entry (") + zip_strerror(zip_) + ")");
  // The directory's stated size is checked first; the count while reading below catches a
  // directory that lies about it.
  if ((st.valid & ZIP_STAT_SIZE) != 0) {
    if (st.size > limits_.max_part_bytes)
      Fail(name, "uncompressed size " + std::to_string(st.size) + " bytes exceeds the limit of " +
                     std::to_string(limits_.max_part_bytes) + " bytes");
    if (total_bytes_ + st.size > limits_.max_total_bytes)
      Fail(name, "the workbook's parts exceed the limit of " +
                     std::to_string(limits_.max_total_bytes) + " uncompressed bytes");
  }
  std::unique_ptr<zip_file_t, ZipFileCloser> file(
      zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0));
  if (!file) Fail(name, std::string("cannot open zip entry (") + zip_strerror(zip_) + ")");
  std::string data;
  // The reservation is capped at 1 MiB, so a stated size alone cannot force a large allocation.
  if ((st.valid & ZIP_STAT_SIZE) != 0) data.reserve(std::min<std::uint64_t>(st.size, 1u << 20));
  std::vector<char> buffer(1 << 16);
  for (;;) {
    zip_int64_t n = zip_fread(file.get(), buffer.data(), buffer.size());
    if (n < 0) Fail(name, std::string("corrupt zip entry (") + zip_file_strerror(file.get()) + ")");
    if (n == 0) break;
    std::uint64_t size = data.size() + static_cast<std::uint64_t>(n);
    // Checked per 64 KiB chunk, so reading stops soon after the limit is passed, however far the
    // entry would expand.
    if (size > limits_.max_part_bytes)
      Fail(name, "uncompressed data exceeds the limit of " +
                     std::to_string(limits_.max_part_bytes) + " bytes");
    if (total_bytes_ + size > limits_.max_total_bytes)
      Fail(name, "the workbook's parts exceed the limit of " +
                     std::to_string(limits_.max_total_bytes) + " uncompressed bytes");
    data.append(buffer.data(), static_cast<std::size_t>(n));
  }
  // Only parts read whole are added to the running total.
  total_bytes_ += data.size();
  return data;
}

std::unique_ptr<XmlPart> Reader::ReadXml(const std::string& name, bool required) {
  auto data = ReadPart(name);
  if (!data) {
    if (required) Fail(name, "part missing");
    return nullptr;
  }
  auto part = std::make_unique<XmlPart>();
  part->data = std::move(*data);
  pugi::xml_parse_result result = part->doc.load_buffer_inplace(
      part->data.data(), part->data.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
  if (!result)
    Fail(name, std::string("broken XML (") + result.description() + " at offset " +
                   std::to_string(result.offset) + ")");
  return part;
}

/// Relationship id → (type, resolved target).
std::map<std::string, std::pair<std::string, std::string>> Reader::ReadRels(
    const std::string& part) {
  std::map<std::string, std::pair<std::string, std::string>> rels;
  std::string rels_name = RelsOf(part);
  auto xml = ReadXml(rels_name, false);
  // A part without a relationships part has no relationships, which is not an error.
  if (!xml) return rels;
  pugi::xml_node root = Child(xml->doc, "Relationships");
  if (!root) Fail(rels_name, "no <Relationships> element");
  ForChildren(root, "Relationship", [&](pugi::xml_node r) {
    // External targets are not parts of the package and are left out.
    if (EqualNoCase(r.attribute("TargetMode").value(), "External")) return;
    // A repeated Id keeps the last relationship seen.
    rels[r.attribute("Id").value()] = {r.attribute("Type").value(),
                                       ResolveTarget(DirOf(part), r.attribute("Target").value())};
  });
  return rels;
}

void Reader::ReadSharedStrings(const std::string& name) {
  auto xml = ReadXml(name, false);
  if (!xml) return;
  pugi::xml_node sst = Child(xml->doc, "sst");
  if (!sst) Fail(name, "no <sst> element");
  // The table's index is the order of the <si> elements, which s-type cells refer to.
  ForChildren(sst, "si", [&](pugi::xml_node si) { shared_.push_back(RichText(si)); });
}

void Reader::ReadStyles(const std::string& name) {
  auto xml = ReadXml(name, false);
  if (!xml) return;
  pugi::xml_node root = Child(xml->doc, "styleSheet");
  if (!root) Fail(name, "no <styleSheet> element");

  std::unordered_map<unsigned, bool> custom_dates;  // numFmtId → shows a date
  ForChildren(Child(root, "numFmts"), "numFmt", [&](pugi::xml_node f) {
    if (auto id = ParseUnsigned(f.attribute("numFmtId").value()))
      custom_dates[static_cast<unsigned>(*id)] =
          IsDateFormatCode(f.attribute("formatCode").value());
  });
  std::vector<bool> bold_fonts;
  ForChildren(Child(root, "fonts"), "font", [&](pugi::xml_node f) {
    pugi::xml_node b = Child(f, "b");
    // <b/> without val counts as bold; val "0" or "false" turns it off.
    std::string_view val = b ? b.attribute("val").value() : "";
    bold_fonts.push_back(b && val != "0" && val != "false");
  });
  std::vector<bool> solid_fills;
  ForChildren(Child(root, "fills"), "fill", [&](pugi::xml_node f) {
    pugi::xml_node p = Child(f, "patternFill");
    solid_fills.push_back(p && std::string_view(p.attribute("patternType").value()) == "solid");
  });
  ForChildren(Child(root, "cellXfs"), "xf", [&](pugi::xml_node xf) {
    // A missing or unreadable attribute counts as 0: number format 0, the first font and the first
    // fill.
    auto fmt = ParseUnsigned(xf.attribute("numFmtId").value()).value_or(0);
    auto font = ParseUnsigned(xf.attribute("fontId").value()).value_or(0);
    auto fill = ParseUnsigned(xf.attribute("fillId").value()).value_or(0);
    bool date = false;
    // A custom numFmt that reuses a built-in id overrides the built-in meaning.
    if (auto it = custom_dates.find(static_cast<unsigned>(fmt)); it != custom_dates.end())
      date = it->second;
    else
      date = IsBuiltinDateFormat(static_cast<unsigned>(fmt));
    bool bold = font < bold_fonts.size() && bold_fonts[font];
    bool solid = fill < solid_fills.size() && solid_fills[fill];
    // Date wins over F1. Bold with a solid fill is how WriteXlsx writes F1, so a saved title row
    // reads back as F1.
    xf_formats_.push_back(date ? CellFormat::Date
                               : (bold && solid ? CellFormat::F1 : CellFormat::Default));
  });
}

void Reader::ReadSheet(const std::string& part, Sheet& sheet) {
  auto xml = ReadXml(part, true);
  pugi::xml_node root = xml->doc.document_element();
  std::string_view kind = root ? LocalName(root.name()) : std::string_view();
  // Chart and dialog sheets still yield an empty Sheet, so the sheet list keeps the workbook's
  // order.
  if (kind == "chartsheet" || kind == "dialogsheet") return;  // no cells
  if (kind != "worksheet") Fail(part, "no <worksheet> element");
  const std::string where = part + " (sheet \"" + sheet.Name() + "\")";

  // Shared by all <col> elements of the sheet, so <col> ranges repeated many times stop after 2^20
  // columns in all.
  std::uint64_t width_budget = kWidthBudget;
  ForChildren(Child(root, "cols"), "col", [&](pugi::xml_node c) {
    auto lo = ParseUnsigned(c.attribute("min").value());
    auto hi = ParseUnsigned(c.attribute("max").value());
    auto w = ParseStoredNumber(c.attribute("width").value());
    if (!lo || !hi || !w || *lo < 1 || *lo > *hi || *w < 0) return;
    // The stored width holds the cell padding (5 pixels of a 7-pixel digit); the width a user
    // sets, and the one SetColumnWidth takes, does not.
    double pixels = std::floor(std::min(*w, 256.0) * 7.0 + 0.5);
    // Worked example: a stored width of 8.43 gives 59 pixels and (59 − 5) / 7 ≈ 7.71 characters,
    // i.e. width256 1975. At 12 pixels or fewer the width is pixels / 12 characters.
    double chars = pixels <= 12.0 ? pixels / 12.0 : (pixels - 5.0) / 7.0;
    int width256 = static_cast<int>(std::lround(chars * 256.0));
    for (std::uint64_t col = *lo; col <= std::min<std::uint64_t>(*hi, kMaxCols) && width_budget > 0;
         ++col) {
      sheet.SetColumnWidth(static_cast<int>(col - 1), width256);
      --width_budget;
    }
  });

  pugi::xml_node data = Child(root, "sheetData");
  // Rows without r follow the previous row; starting at −1 makes the first such row row 0.
  int row = -1;
  for (pugi::xml_node r = data.first_child(); r; r = r.next_sibling()) {
    if (r.type() != pugi::node_element || LocalName(r.name()) != "row") continue;
    if (pugi::xml_attribute ra = r.attribute("r")) {
      auto n = ParseUnsigned(ra.value());
      if (!n || *n < 1 || *n > static_cast<std::uint64_t>(kMaxRows))
        Fail(where, "bad row number \"" + std::string(ra.value()) + "\"");
      row = static_cast<int>(*n - 1);
    } else {
      if (++row >= kMaxRows) Fail(where, "more than " + std::to_string(kMaxRows) + " rows");
    }
    // Likewise within a row: a cell without r takes the column after the previous cell.
    int col = -1;
    for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
      if (c.type() != pugi::node_element || LocalName(c.name()) != "c") continue;
      int cell_row = row;
      if (pugi::xml_attribute ref = c.attribute("r")) {
        // A cell's own reference sets both column and row, and its row wins over the row's r.
        if (!ParseCellRef(ref.value(), col, cell_row))
          Fail(where, "bad cell reference \"" + std::string(ref.value()).substr(0, 40) + "\"");
      } else {
        if (++col >= kMaxCols)
          Fail(where, "more than " + std::to_string(kMaxCols) + " columns in row " +
                          std::to_string(row + 1));
      }
      std::string_view type = c.attribute("t").value();
      pugi::xml_node v = Child(c, "v");
      Cell cell;
      if (type == "inlineStr") {
        pugi::xml_node is = Child(c, "is");
        // An inlineStr cell without <is> is dropped like an empty cell.
        if (!is) continue;
        cell.kind = CellKind::Text;
        cell.text = RichText(is);
      } else {
        if (!v) continue;  // a formatted empty cell, or a formula without a cached value
        std::string_view value = v.text().get();
        if (type == "s") {
          auto index = ParseUnsigned(value);
          // The index must lie within the table read by ReadSharedStrings. A workbook without that
          // part has an empty table, so any s-type cell fails.
          if (!index || *index >= shared_.size())
            Fail(where, "cell " + CellName(col, cell_row) + " refers to shared string \"" +
                            std::string(value.substr(0, 20)) + "\" of " +
                            std::to_string(shared_.size()));
          cell.kind = CellKind::Text;
          cell.text = shared_[*index];
        } else if (type == "str") {
          cell.kind = CellKind::Text;
          cell.text = DecodeEscapes(value);
        } else if (type == "b") {
          std::string_view b = TrimBlanks(value);
          cell.kind = CellKind::Boolean;
          if (b == "1" || b == "true")
            cell.number = 1.0;
          else if (b == "0" || b == "false")
            cell.number = 0.0;
          else
            Fail(where, "cell " + CellName(col, cell_row) + " holds a bad boolean");
        } else if (type == "e") {
          cell.kind = CellKind::Error;
          cell.text = std::string(TrimBlanks(value));
        } else if (type == "d") {
          // An ISO value that does not parse is kept as text instead of failing the read.
          if (auto serial = ParseIsoDate(value)) {
            cell.kind = CellKind::Number;
            cell.number = *serial;
            cell.format = CellFormat::Date;
          } else {
            cell.kind = CellKind::Text;
            cell.text = std::string(value);
          }
        } else if (type.empty() || type == "n") {
          // A blank <v> in a number cell counts as no value.
          if (TrimBlanks(value).empty()) continue;
          auto number = ParseStoredNumber(value);
          if (!number) Fail(where, "cell " + CellName(col, cell_row) + " holds a bad number");
          cell.kind = CellKind::Number;
          cell.number = *number;
        } else {
          Fail(where, "cell " + CellName(col, cell_row) + " has an unknown type \"" +
                          std::string(type.substr(0, 20)) + "\"");
        }
      }
      if (pugi::xml_attribute s = c.attribute("s")) {
        auto xf = ParseUnsigned(s.value());
        // An out-of-range or unreadable style index falls back to Default.
        CellFormat f = xf && *xf < xf_formats_.size() ? xf_formats_[*xf] : CellFormat::Default;
        // A date style on text, booleans or errors is dropped, since only numbers can show as
        // dates.
        if (f == CellFormat::Date && cell.kind != CellKind::Number) f = CellFormat::Default;
        // A t="d" cell keeps its Date format whatever its style says.
        if (cell.format != CellFormat::Date) cell.format = f;
      }
      // Serial numbers of a workbook that counts from 1904 move to the 1900 count; ISO dates
      // (t="d") are absolute already.
      if (cell.format == CellFormat::Date && date1904_ && type != "d") cell.number += 1462.0;
      // Counted after the skipped cells above, so only stored cells count against max_cells.
      if (++total_cells_ > limits_.max_cells)
        Fail(where, "more than " + std::to_string(limits_.max_cells) + " cells");
      sheet.SetCell(col, cell_row, std::move(cell));
    }
  }
}

std::vector<Sheet> Reader::Run() {
  // The main part is named by the package relationships; xl/workbook.xml is the usual name.
  std::string book_part = "xl/workbook.xml";
  for (const auto& [id, rel] : ReadRels(""))
    if (TypeIs(rel.first, "/officeDocument") && !rel.second.empty()) book_part = rel.second;
  auto book = ReadXml(book_part, true);
  pugi::xml_node root = Child(book->doc, "workbook");
  if (!root) Fail(book_part, "no <workbook> element");
  if (pugi::xml_node pr = Child(root, "workbookPr")) {
    std::string_view d = pr.attribute("date1904").value();
    date1904_ = d == "1" || d == "true";
  }

  auto rels = ReadRels(book_part);
  std::string strings_part, styles_part;
  for (const auto& [id, rel] : rels) {
    if (TypeIs(rel.first, "/sharedStrings")) strings_part = rel.second;
    if (TypeIs(rel.first, "/styles")) styles_part = rel.second;
  }
  // Shared strings and styles are read before any sheet. When the workbook names no such part, the
  // usual name beside the workbook part is tried, and a missing part is allowed.
  ReadSharedStrings(strings_part.empty() ? DirOf(book_part) + "sharedStrings.xml" : strings_part);
  ReadStyles(styles_part.empty() ? DirOf(book_part) + "styles.xml" : styles_part);

  std::vector<std::pair<std::string, std::string>> listed;  // name, part
  pugi::xml_node sheets = Child(root, "sheets");
  if (!sheets) Fail(book_part, "no <sheets> list");
  ForChildren(sheets, "sheet", [&](pugi::xml_node s) {
    if (static_cast<int>(listed.size()) >= limits_.max_sheets)
      Fail(book_part, "more than " + std::to_string(limits_.max_sheets) + " sheets");
    std::string name = s.attribute("name").value();
    // The sheet's part is found through its relationship id (r:id), matched by local name, so any
    // prefix works.
    std::string id = Attr(s, "id").value();
    auto it = rels.find(id);
    if (it == rels.end() || it->second.second.empty())
      Fail(book_part, "sheet \"" + name + "\" has no part (relationship \"" + id + "\" missing)");
    listed.emplace_back(std::move(name), it->second.second);
  });

  std::vector<Sheet> out;
  // Sized up front; each Sheet is then filled in place through out.back().
  out.reserve(listed.size());
  for (auto& [name, part] : listed) {
    out.emplace_back(name);
    ReadSheet(part, out.back());
  }
  return out;
}

std::vector<Sheet> ReadZip(zip_t* raw, const std::string& what, const WorkbookLimits& limits) {
  // Owns the archive from here on; it is discarded on return and on every exception.
  std::unique_ptr<zip_t, ZipCloser> zip(raw);
  try {
    return Reader(zip.get(), what, limits).Run();
  } catch (const WorkbookError&) {
    // A WorkbookError already names the file and passes through unchanged.
    throw;
  } catch (const std::bad_alloc&) {
    // An allocation failure, e.g. while building a huge shared-string table, becomes a
    // WorkbookError like the others.
    throw WorkbookError(what + ": out of memory while reading");
  } catch (const std::exception& e) {
    throw WorkbookError(what + ": " + e.what());
  }
}

std::string ZipErrorText(int code) {
  zip_error_t error;
  // Turns a libzip error code, as zip_open reports it, into its message.
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

// ---------------------------------------------------------------------------------------------
// The writer

mode_t CurrentUmask() {
  // Reading the mask from /proc leaves it untouched; umask() can only read it by setting it, which
  // other threads would see meanwhile.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Umask:", 0) == 0)
      return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  // 022 when the status file gives no Umask line.
  return 022;
}

/// A fresh empty file made from a mkstemp template; returns its path.
std::string MakeTempFile(const fs::path& dir, const std::string& stem, const std::string& what) {
  // A hidden name beside the target carrying this process's id: the same form RemoveStalePartFiles
  // recognises after a crash.
  std::string path = PartFileTemplate(dir / stem);
  int fd = ::mkstemp(path.data());
  if (fd < 0)
    throw WorkbookError(what + ": cannot create a temporary file in \"" + dir.string() + "\" (" +
                        std::strerror(errno) + ")");
  ::close(fd);
  // Only the path is returned; the descriptor is closed and the writer opens the file again by
  // name.
  return path;
}

// libxlsxwriter is not safe for concurrent writers (it formats its time stamps with gmtime(),
// whose buffer all threads share): one workbook is written at a time.
std::mutex& WriterMutex() {
  static std::mutex mutex;
  return mutex;
}

void WriteXlsx(const std::deque<Sheet>& sheets, const std::string& path, const std::string& what) {
  std::lock_guard lock(WriterMutex());
  lxw_workbook_options options{};
  // Not constant-memory mode: the whole workbook is held in memory until workbook_close writes it.
  options.constant_memory = LXW_FALSE;
  options.tmpdir = nullptr;
  options.use_zip64 = LXW_FALSE;
  lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
  if (!book) throw WorkbookError(what + ": cannot start the workbook writer");
  bool closed = false;
  // Frees the unfinished workbook at most once, then throws.
  auto fail = [&](const std::string& text) {
    if (!closed) lxw_workbook_free(book);
    closed = true;
    throw WorkbookError(what + ": " + text);
  };

  lxw_format* f1 = workbook_add_format(book);
  format_set_bold(f1);
  format_set_pattern(f1, LXW_PATTERN_SOLID);
  // A solid fill with bold is what ReadStyles maps back to F1.
  format_set_bg_color(f1, 0x0FFF00);
  lxw_format* date = workbook_add_format(book);
  // Date cells show both date and time, since a serial may carry a fraction of a day.
  format_set_num_format(date, "yyyy-mm-dd hh:mm:ss");

  for (const Sheet& sheet : sheets) {
    // A name the writer would refuse fails here, with the writer's own reason.
    lxw_error err = workbook_validate_sheet_name(book, sheet.Name().c_str());
    if (err != LXW_NO_ERROR) fail("sheet name \"" + sheet.Name() + "\": " + lxw_strerror(err));
    lxw_worksheet* ws = workbook_add_worksheet(book, sheet.Name().c_str());
    if (!ws) fail("cannot add sheet \"" + sheet.Name() + "\"");
    for (int col = 0; col < kMaxCols; ++col) {
      // Widths are few; ColumnWidth is a map lookup.
      if (auto w = sheet.ColumnWidth(col))
        worksheet_set_column(ws, static_cast<lxw_col_t>(col), static_cast<lxw_col_t>(col),
                             *w / 256.0, nullptr);
    }
    for (const auto& [row, cells] : sheet.Rows()) {
      for (const auto& [col, cell] : cells) {
        lxw_format* format = cell.format == CellFormat::F1     ? f1
                             : cell.format == CellFormat::Date ? date
                                                               : nullptr;
        auto r = static_cast<lxw_row_t>(row);
        auto c = static_cast<lxw_col_t>(col);
        switch (cell.kind) {
          case CellKind::Empty:
            // Empty cells write nothing.
            err = LXW_NO_ERROR;
            break;
          case CellKind::Number:
            // A sheet cannot hold NaN or infinity as a number: keep a visible error text.
            err = std::isfinite(cell.number) ? worksheet_write_number(ws, r, c, cell.number, format)
                                             : worksheet_write_string(ws, r, c, "#NUM!", format);
            break;
          case CellKind::Boolean:
            err = worksheet_write_boolean(ws, r, c, cell.number != 0.0, format);
            break;
          case CellKind::Text:
          case CellKind::Error:
            // Texts get their "_xHHHH_" look-alikes escaped, so the reader gets them back
            // unchanged.
            err = worksheet_write_string(ws, r, c, EscapeLookalikes(cell.text).c_str(), format);
            break;
        }
        if (err != LXW_NO_ERROR)
          fail("sheet \"" + sheet.Name() + "\", cell " + CellName(col, row) + ": " +
               lxw_strerror(err));
      }
    }
  }
  // workbook_close frees the workbook whatever its result, so fail must not free it again from
  // here on.
  closed = true;
  lxw_error err = workbook_close(book);
  if (err != LXW_NO_ERROR)
    throw WorkbookError(what + ": cannot write the workbook (" + lxw_strerror(err) + ")");
}

// An fsync through a read-only descriptor flushes the written file before it is renamed or linked
// into place; failures are ignored.
void SyncFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

// -------------------------------------------------------------------------------------------------
// Sheet

Sheet::Sheet(std::string name) : name_(std::move(name)) {}

// −1 for an empty sheet; rows_ is ordered, so its last key is the highest row.
int Sheet::LastRow() const { return rows_.empty() ? -1 : rows_.rbegin()->first; }

// Scans every row, since the widest row need not be the last.
int Sheet::LastCol() const {
  int last = -1;
  for (const auto& [row, cells] : rows_)
    if (!cells.empty()) last = std::max(last, cells.rbegin()->first);
  return last;
}

const Cell* Sheet::Find(int col, int row) const {
  auto r = rows_.find(row);
  if (r == rows_.end()) return nullptr;
  auto c = r->second.find(col);
  // A stored Empty cell counts as absent, so every As... reader returns nothing for it.
  if (c == r->second.end() || c->second.kind == CellKind::Empty) return nullptr;
  return &c->second;
}

std::string Sheet::AsText(int col, int row) const {
  const Cell* cell = Find(col, row);
  if (!cell) return {};
  switch (cell->kind) {
    case CellKind::Number:
      return FormatFloat(cell->number);
    case CellKind::Boolean:
      return cell->number != 0.0 ? "TRUE" : "FALSE";
    case CellKind::Text:
    case CellKind::Error:
      return cell->text;
    case CellKind::Empty:
      break;
  }
  return {};
}

std::optional<double> Sheet::AsFloat(int col, int row) const {
  const Cell* cell = Find(col, row);
  if (!cell) return std::nullopt;
  switch (cell->kind) {
    case CellKind::Number:
      if (!std::isfinite(cell->number)) return std::nullopt;
      return cell->number;
    case CellKind::Boolean:
      return cell->number != 0.0 ? 1.0 : 0.0;
    case CellKind::Text:
      // Text goes through ParseFloat, so a number stored as text still reads as a number.
      return ParseFloat(cell->text);
    default:
      return std::nullopt;
  }
}

std::optional<long long> Sheet::AsInteger(int col, int row) const {
  const Cell* cell = Find(col, row);
  if (!cell) return std::nullopt;
  switch (cell->kind) {
    case CellKind::Number:
      // Only whole numbers: 2.5 gives nothing, not 2.
      if (!std::isfinite(cell->number) || std::trunc(cell->number) != cell->number)
        return std::nullopt;
      // ±9.2233720368547758e18 is 2^63; converting a double outside [−2^63, 2^63) to long long
      // would be undefined.
      if (cell->number < -9.2233720368547758e18 || cell->number >= 9.2233720368547758e18)
        return std::nullopt;
      return static_cast<long long>(cell->number);
    case CellKind::Boolean:
      return cell->number != 0.0 ? 1 : 0;
    case CellKind::Text:
      return ParseInteger(cell->text);
    default:
      return std::nullopt;
  }
}

std::optional<bool> Sheet::AsBoolean(int col, int row) const {
  const Cell* cell = Find(col, row);
  if (!cell) return std::nullopt;
  switch (cell->kind) {
    case CellKind::Number:
    case CellKind::Boolean:
      return cell->number != 0.0;
    case CellKind::Text: {
      std::string_view t = TrimBlanks(cell->text);
      // Compared after trimming blanks: "true", "TRUE" and "1" give true in any letter case.
      if (EqualNoCase(t, "TRUE") || t == "1") return true;
      if (EqualNoCase(t, "FALSE") || t == "0") return false;
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

double Sheet::FloatOr(int col, int row, double fallback) const {
  const auto v = AsFloat(col, row);
  if (v) return *v;
  // Only a cell that exists but cannot be read is logged; an absent cell falls back silently.
  if (Find(col, row)) CellFallbackLog::Note(*this, col, row, fallback);
  return fallback;
}

std::optional<int> Sheet::AsInt(int col, int row) const {
  auto v = AsInteger(col, row);
  // An integer that does not fit an int gives nothing, like a non-integer.
  if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
    return std::nullopt;
  return static_cast<int>(*v);
}

int Sheet::IntOr(int col, int row, int fallback) const {
  const auto v = AsInt(col, row);
  if (v) return *v;
  if (Find(col, row)) CellFallbackLog::Note(*this, col, row, fallback);
  return fallback;
}

namespace {
// The innermost live log of each thread; each log remembers the one it hides.
thread_local CellFallbackLog* innermost_fallback_log = nullptr;
}

// Logs nest: a new log becomes innermost and its destructor restores the outer one. So logs must
// end in the reverse order of their start, as scoped objects do.
CellFallbackLog::CellFallbackLog() : outer_(innermost_fallback_log) {
  innermost_fallback_log = this;
}

CellFallbackLog::~CellFallbackLog() { innermost_fallback_log = outer_; }

void CellFallbackLog::Note(const Sheet& sheet, int col, int row, double fallback) {
  // With no log on this thread the note is dropped.
  if (CellFallbackLog* log = innermost_fallback_log)
    log->entries_.push_back({sheet.Name(), col, row, sheet.AsText(col, row), fallback});
}

std::string ColumnLetters(int col) {
  std::string s;
  // Same bijective base 26 as CellName: col 0 is "A", 25 is "Z", 26 is "AA".
  for (int c = col + 1; c > 0; c = (c - 1) / 26) s.insert(s.begin(), char('A' + (c - 1) % 26));
  return s;
}

Cell& Sheet::Slot(int col, int row) {
  if (col < 0 || col >= kMaxCols || row < 0 || row >= kMaxRows)
    throw WorkbookError("sheet \"" + name_ + "\": cell (" + std::to_string(col) + ", " +
                        std::to_string(row) +
                        ") lies outside a sheet of 16384 columns and 1048576 rows");
  // Creates the row and the cell when absent; callers overwrite the returned slot.
  return rows_[row][col];
}

void Sheet::SetText(int col, int row, std::string_view text) {
  Cell& c = Slot(col, row);
  // Takes the sheet's current format, as set by SetCurrentFormat.
  c = Cell{CellKind::Text, 0.0, std::string(text), current_format_};
}

void Sheet::SetFloat(int col, int row, double value) {
  Cell& c = Slot(col, row);
  c = Cell{CellKind::Number, value, {}, current_format_};
}

void Sheet::SetInteger(int col, int row, long long value) {
  // Stored as a double, exact for magnitudes up to 2^53.
  SetFloat(col, row, static_cast<double>(value));
}

void Sheet::SetBoolean(int col, int row, bool value) {
  Cell& c = Slot(col, row);
  c = Cell{CellKind::Boolean, value ? 1.0 : 0.0, {}, current_format_};
}

void Sheet::SetDate(int col, int row, double serial) {
  Cell& c = Slot(col, row);
  // Always Date, whatever the current format.
  c = Cell{CellKind::Number, serial, {}, CellFormat::Date};
}

void Sheet::Clear(int col, int row) {
  auto r = rows_.find(row);
  if (r == rows_.end()) return;
  r->second.erase(col);
  // An emptied row is removed, so LastRow and LastCol ignore it.
  if (r->second.empty()) rows_.erase(r);
}

void Sheet::SetCell(int col, int row, Cell cell) {
  if (cell.kind == CellKind::Empty) {
    Slot(col, row);  // the address is still checked
    Clear(col, row);
    return;
  }
  Slot(col, row) = std::move(cell);
}

void Sheet::SetColumnWidth(int col, int width256) {
  if (col < 0 || col >= kMaxCols)
    throw WorkbookError("sheet \"" + name_ + "\": column " + std::to_string(col) +
                        " lies outside a sheet");
  // Clamped to 0 … 255 characters.
  widths_[col] = std::clamp(width256, 0, kMaxWidth256);
}

std::optional<int> Sheet::ColumnWidth(int col) const {
  auto it = widths_.find(col);
  if (it == widths_.end()) return std::nullopt;
  return it->second;
}

// -------------------------------------------------------------------------------------------------
// Workbook

Workbook Workbook::Open(const fs::path& file, const WorkbookLimits& limits) {
  const std::string what = file.string();
  int code = 0;
  zip_t* zip = zip_open(what.c_str(), ZIP_RDONLY, &code);
  if (!zip) {
    // These two codes mean the data is not a zip or is a broken one; other codes, such as a
    // missing file, get the general message.
    if (code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS)
      throw WorkbookError(what + ": not an .xlsx workbook (" + ZipErrorText(code) + ")");
    throw WorkbookError(what + ": cannot open (" + ZipErrorText(code) + ")");
  }
  Workbook book;
  for (auto& sheet : ReadZip(zip, what, limits)) book.sheets_.push_back(std::move(sheet));
  return book;
}

Workbook Workbook::FromBytes(std::string_view bytes, std::string_view what_view,
                             const WorkbookLimits& limits) {
  const std::string what(what_view);
  zip_error_t error;
  zip_error_init(&error);
  // The source reads the bytes in place and does not free them (freep is 0); the caller's buffer
  // is needed until ReadZip returns.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) {
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw WorkbookError(what + ": cannot read (" + text + ")");
  }
  zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (!zip) {
    // When zip_open_from_source fails, freeing the source is left to the caller.
    zip_source_free(source);
    int code = zip_error_code_zip(&error);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    if (code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS)
      throw WorkbookError(what + ": not an .xlsx workbook (" + text + ")");
    throw WorkbookError(what + ": cannot open (" + text + ")");
  }
  zip_error_fini(&error);
  Workbook book;
  for (auto& sheet : ReadZip(zip, what, limits)) book.sheets_.push_back(std::move(sheet));
  return book;
}

Sheet& Workbook::At(int index) {
  if (index < 0 || index >= SheetCount())
    throw std::out_of_range("workbook has no sheet " + std::to_string(index));
  return sheets_[static_cast<std::size_t>(index)];
}

const Sheet& Workbook::At(int index) const {
  if (index < 0 || index >= SheetCount())
    throw std::out_of_range("workbook has no sheet " + std::to_string(index));
  return sheets_[static_cast<std::size_t>(index)];
}

int Workbook::FindSheet(std::string_view name, bool ignore_case) const {
  for (int i = 0; i < SheetCount(); ++i) {
    const std::string& n = sheets_[static_cast<std::size_t>(i)].Name();
    // The first matching sheet wins; ignore_case folds ASCII letters only.
    if (ignore_case ? EqualNoCase(n, name) : n == name) return i;
  }
  return -1;
}

Sheet& Workbook::AddSheet(std::string name) {
  // sheets_ is a deque, so references returned earlier stay valid as sheets are added.
  sheets_.emplace_back(std::move(name));
  return sheets_.back();
}

void Workbook::Save(const fs::path& file, bool replace) const {
  const std::string what = file.string();
  fs::path dir = file.parent_path();
  if (dir.empty()) dir = ".";
  // The temporary file lies in the target's folder, so the rename or link below stays on one file
  // system.
  std::string temp = MakeTempFile(dir, file.filename().string(), what);
  try {
    WriteXlsx(sheets_, temp, what);
    // mkstemp makes the file private; give it the rights a new file (or the old one) would have.
    std::error_code ec;
    auto old = fs::status(file, ec);
    // Replacing keeps the old file's permissions; a new file gets 0666 less the umask.
    mode_t mode =
        ec || !fs::exists(old) ? (0666 & ~CurrentUmask()) : static_cast<mode_t>(old.permissions());
    ::chmod(temp.c_str(), mode);
    SyncFile(temp);
    if (replace) {
      // rename replaces an existing file in one step, so a reader sees either the old workbook or
      // the new one.
      fs::rename(temp, file);
    } else {
      // link() never replaces: a file of that name that appeared meanwhile is kept.
      if (::link(temp.c_str(), file.c_str()) != 0) {
        const int error = errno;
        if (error == EEXIST) throw FileExistsError(what + ": the file exists already");
        throw WorkbookError(what + ": cannot save (" + std::strerror(error) + ")");
      }
      // The link now is the file; the temporary name is dropped.
      fs::remove(temp);
    }
  } catch (const WorkbookError&) {
    std::error_code ec;
    // On a WorkbookError or any std::exception the temporary file is removed before the error goes
    // on.
    fs::remove(temp, ec);
    throw;
  } catch (const std::exception& e) {
    std::error_code ec;
    fs::remove(temp, ec);
    throw WorkbookError(what + ": cannot save (" + e.what() + ")");
  }
}

std::string Workbook::SaveToBytes() const {
  const std::string what = "workbook in memory";
  std::error_code ec;
  fs::path dir = fs::temp_directory_path(ec);
  // /tmp when the system names no temporary folder.
  if (ec) dir = "/tmp";
  std::string temp = MakeTempFile(dir, "tavora-workbook", what);
  try {
    WriteXlsx(sheets_, temp, what);
    std::ifstream in(temp, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A read that stops before the end of the file fails; reaching the end sets eof, which counts
    // as success.
    if (!in.good() && !in.eof()) throw WorkbookError(what + ": cannot read back \"" + temp + "\"");
    fs::remove(temp, ec);
    return bytes;
  } catch (...) {
    fs::remove(temp, ec);
    throw;
  }
}

int Sheet::ColumnOf(std::string_view title, int usual) const {
  // Titles are compared after UpperCase on both sides, in row 0 only.
  const std::string key = UpperCase(title);
  // The usual column is tried first. Otherwise the leftmost match in row 0 wins, e.g. "Name" found
  // in column 3 when usual is 1; usual is returned when nothing matches.
  if (UpperCase(AsText(usual, 0)) == key) return usual;
  for (int c = 0; c <= LastCol(); ++c)
    if (UpperCase(AsText(c, 0)) == key) return c;
  return usual;
}

}  // namespace tavora
