// The two readers of analysis texts (the text held in memory and the text file). Both parse
// the whole input into a ParsedIds first and change the steel only when the input is sound,
// so that a broken file leaves the previous steel as it was.
#include <climits>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "app/report_message.h"
#include "material/steel.h"
#include "platform/number_format.h"

namespace tavora {

struct ToSteel::ParsedIds {
  bool has_identifier = false;
  std::string steel_number;
  int id_steel = 0;
  std::array<std::optional<double>, 19> standard;  ///< by element index of Elements()
  std::optional<double> tliq, tsol;
  int n = 0;
  std::vector<double> t, h, c, k, d, cont, alfa, v;
  std::vector<int> zn;
  std::vector<std::string> sign;
  int table_length = 0;   ///< allocated rows of the property table afterwards
  int first_ids_row = 0;  ///< IDS index copied into property row 0
  int rows = 0;           ///< rows copied
  bool clamp_negative_enthalpy = false;
  int ntemperatures = 0;

  void Size(int count) {
    const auto m = static_cast<std::size_t>(count);
    for (auto* column : {&t, &h, &c, &k, &d, &cont, &alfa, &v}) column->assign(m, 0.0);
    zn.assign(m, 0);
    sign.assign(m, std::string());
  }
};

namespace {

constexpr int kCodeIdsNotCorrect = 601;
constexpr int kCodeIdsRowsCut = 605;

bool IsBlankChar(char ch) { return ch == ' ' || ch == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlankChar(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlankChar(s.back())) s.remove_suffix(1);
  return s;
}

// Lines as a string list takes them: CR, LF or CR LF end a line; a final line break adds no
// empty line.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::vector<std::string_view> SplitWords(std::string_view s) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsBlankChar(s[i])) ++i;
    const std::size_t start = i;
    while (i < s.size() && !IsBlankChar(s[i])) ++i;
    if (i > start) words.push_back(s.substr(start, i - start));
  }
  return words;
}

std::optional<double> Number(std::string_view s) {
  const auto v = ParseFloat(Trim(s));
  if (v && !std::isfinite(*v)) return std::nullopt;
  return v;
}

std::string Quote(std::string_view s) {
  constexpr std::size_t kMax = 60;
  std::string q(s.substr(0, kMax));
  if (s.size() > kMax) q += "...";
  return "\"" + q + "\"";
}

[[noreturn]] void Fail(std::string_view source, std::size_t line_no, const std::string& what) {
  throw std::runtime_error(std::string(source) + " line " + std::to_string(line_no) + ": " + what);
}

struct Label {
  std::string_view text;
  int element;  // index into ToSteel::Elements()
};
constexpr Label kLabels[] = {{"Cr =", 7}, {"C  =", 0},  {"Ni =", 5},  {"Mn =", 2}, {"Mo =", 9},
                             {"Si =", 1}, {"Nb =", 11}, {"Ti =", 12}, {"Cu =", 6}, {"V  =", 13},
                             {"Al =", 8}, {"P  =", 3},  {"N  =", 10}, {"S  =", 4}};

// The steel identifier of the title line: the text between "<" and ">" and its number
// (v rounded for v >= 2 and v * 10000 below, or always v * 10000 for files; 19999 when the
// text is not a number or the number does not fit).
void ParseIdentifier(std::string_view line, bool always_scale, ToSteel::ParsedIds& p) {
  const auto lt = line.find('<');
  const auto gt = line.find('>');
  std::string id;
  if (lt != std::string_view::npos && gt != std::string_view::npos && gt > lt)
    id = std::string(line.substr(lt + 1, gt - lt - 1));
  p.has_identifier = true;
  p.steel_number = id;
  p.id_steel = 19999;
  if (const auto v = Number(id)) {
    const double x = std::nearbyint(always_scale || *v < 2 ? *v * 10000 : *v);
    if (x >= INT_MIN && x <= INT_MAX) p.id_steel = static_cast<int>(x);
  }
}

// Composition entries of a header line: the value stands in the 6 characters that begin 5
// characters after the label.
void ParseComposition(std::string_view line, std::string_view source, std::size_t line_no,
                      ToSteel::ParsedIds& p) {
  for (const Label& label : kLabels) {
    const auto pos = line.find(label.text);
    if (pos == std::string_view::npos || pos == 0) continue;
    const std::string_view field = pos + 5 < line.size() ? line.substr(pos + 5, 6) : "";
    const auto v = Number(field);
    if (!v)
      Fail(source, line_no,
           "the value of \"" + std::string(label.text) + "\" is not a number: " + Quote(field));
    p.standard[label.element] = *v;
  }
}

// The leading temperature of a data line (its first 9 characters).
double LeadingNumber(std::string_view line, std::string_view source, std::size_t line_no) {
  const auto v = Number(line.substr(0, 9));
  if (!v) Fail(source, line_no, "the line does not begin with a temperature: " + Quote(line));
  return *v;
}

void NoteEvent(ToSteel::ParsedIds& p, int k, int (*code)(std::string_view)) {
  const std::string& s = p.sign[k];
  if (s.size() <= 2) return;
  p.zn[k] = code(s);
  if (s.find("LIQ") != std::string::npos) p.tliq = p.t[k];
  if (s.find("SOL") != std::string::npos) p.tsol = p.t[k];
}

void Store(ToSteel::ParsedIds& p, int k, int word, double x) {
  switch (word) {
    case 0:
      p.t[k] = x;
      break;
    case 1:
      p.h[k] = x * 1000;
      break;  // J/g -> J/kg
    case 2:
      p.c[k] = x * 1000;
      break;  // J/(g K) -> J/(kg K)
    case 3:
      p.k[k] = x;
      break;
    case 4:
      p.d[k] = x;
      break;
    case 5:
      p.cont[k] = x;
      break;
    case 6:
      p.alfa[k] = x;
      break;
    default:
      p.v[k] = x;
      break;
  }
}

// First pass of both readers: the header lines ('#': identifier on the first, composition on
// each) and the lines up to the one whose leading temperature is below `end_below`. Returns the
// header count and the lines passed, the ending line included.
struct HeaderScan {
  int header = 0;
  int passed = 0;
};

// A line that holds a data row: neither blank nor a header line. Blank lines (a text ending in
// an empty line, a gap between rows) hold no row; counted as rows they would become rows of
// 0 °C with zero density and conductivity at the cold end of the table.
bool IsDataLine(std::string_view line) { return !Trim(line).empty() && line[0] != '#'; }

int CountDataLines(const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
  int n = 0;
  for (std::size_t i = from; i < to && i < lines.size(); ++i) n += IsDataLine(lines[i]) ? 1 : 0;
  return n;
}

HeaderScan ScanHeader(const std::vector<std::string>& lines, std::string_view source,
                      bool from_file, double end_below, ToSteel::ParsedIds& p) {
  HeaderScan scan;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ++scan.passed;
    const std::string& line = lines[i];
    if (Trim(line).empty()) continue;
    if (line[0] == '#') {
      ++scan.header;
      if (i == 0) ParseIdentifier(line, from_file, p);
      ParseComposition(line, source, i + 1, p);
      continue;
    }
    if (LeadingNumber(line, source, i + 1) < end_below) break;
  }
  return scan;
}

}  // namespace

void ToSteel::ReadIDSStringS(std::string_view iIDS) {
  constexpr std::string_view kSource = "Property text";
  LastErrorCode = 0;
  IDSList = SplitLines(iIDS);
  const auto& lines = IDSList;
  if (lines.size() <= 9) {
    ReportMessage(kKindError, kCodeIdsNotCorrect, "File of IDS not correct");
    return;
  }

  ParsedIds p;
  // First pass: the data rows end at a temperature below 1 °C or at the end of the text.
  const int passed = ScanHeader(lines, kSource, false, 1, p).passed;
  const int n = CountDataLines(lines, 0, static_cast<std::size_t>(passed));
  if (n <= 0) {
    ReportMessage(kKindError, kCodeIdsNotCorrect, "File of IDS not correct");
    return;
  }

  // Second pass: the n data lines counted, hottest first, stored from index n down to 1.
  p.n = n;
  p.Size(n + 1);
  std::size_t li = 0;
  for (int k = n; k >= 1; --k, ++li) {
    while (li < lines.size() && !IsDataLine(lines[li])) ++li;
    if (li >= lines.size()) break;
    const auto words = SplitWords(Trim(lines[li]));
    for (std::size_t w = 0; w < 8 && w < words.size(); ++w)
      Store(p, k, static_cast<int>(w), Number(words[w]).value_or(0.0));
    if (words.size() > 8) p.sign[k] = std::string(words[8]);
    NoteEvent(p, k, &ToSteel::EventCodeText);
  }
  // Index 0: the coldest row again, at 0 °C, so that the table starts at 0 °C.
  for (auto* column : {&p.h, &p.c, &p.k, &p.d, &p.cont, &p.alfa, &p.v}) (*column)[0] = (*column)[1];
  p.zn[0] = p.zn[1];
  p.t[0] = 0;
  p.sign[0] = "*";

  p.table_length = LenOfVektor;
  p.first_ids_row = 0;
  p.rows = std::min(n + 1, LenOfVektor);
  if (n + 1 > LenOfVektor)
    ReportMessage(kKindWarning, kCodeIdsRowsCut,
                  Format("Property text has %d rows, the table holds %d: the hottest rows are "
                         "not read",
                         n + 1, LenOfVektor));
  p.clamp_negative_enthalpy = true;
  p.ntemperatures = p.rows - 1;  // the hottest row stays outside the lookups
  Commit(std::move(p));
}

void ToSteel::ReadIDS() {
  std::error_code ec;
  if (FileName.empty() || !std::filesystem::is_regular_file(FileName, ec)) {
    IDSYes = true;
    return;
  }
  std::ifstream file(FileName, std::ios::binary);
  if (!file) throw std::runtime_error("Property file " + FileName + " cannot be opened");
  std::ostringstream content;
  content << file.rdbuf();
  const std::vector<std::string> lines = SplitLines(content.str());
  const std::string source = "Property file " + FileName;

  ParsedIds p;
  // First pass: a negative temperature ends the data.
  const int passed = ScanHeader(lines, source, true, 0, p).passed;
  // The line after the header block is never read as data (in the files of the analysis
  // program it is a blank separator line); blank lines elsewhere hold no row either.
  std::size_t first = 0;
  while (first < lines.size() && !lines[first].empty() && lines[first][0] == '#') ++first;
  ++first;
  const int n = CountDataLines(lines, first, static_cast<std::size_t>(passed));
  if (n <= 0) {
    ReportMessage(kKindError, kCodeIdsNotCorrect, "File of IDS not correct");
    return;
  }

  // Second pass: eight numbers in free format (blanks and line ends separate them), then the
  // rest of the line as the event text; rows from index n down to 1.
  p.n = n;
  p.Size(n + 1);
  std::size_t li = first;
  std::size_t pos = 0;
  auto next_token = [&](std::string_view& token) {
    while (li < lines.size()) {
      const std::string& line = lines[li];
      while (pos < line.size() && IsBlankChar(line[pos])) ++pos;
      if (pos < line.size() && !(pos == 0 && line[0] == '#')) {  // header lines hold no values
        const std::size_t start = pos;
        while (pos < line.size() && !IsBlankChar(line[pos])) ++pos;
        token = std::string_view(line).substr(start, pos - start);
        return true;
      }
      ++li;
      pos = 0;
    }
    return false;
  };
  bool at_end = false;
  for (int k = n; k >= 1 && !at_end; --k) {
    for (int w = 0; w < 8; ++w) {
      std::string_view token;
      if (!next_token(token)) {
        at_end = true;
        break;
      }
      const auto v = Number(token);
      if (!v) Fail(source, li + 1, "a value is not a number: " + Quote(token));
      Store(p, k, w, *v);
    }
    if (at_end) break;
    p.sign[k] = std::string(Trim(std::string_view(lines[li]).substr(pos)));
    NoteEvent(p, k, &ToSteel::EventCodeFile);
    ++li;
    pos = 0;
  }

  p.rows = std::min(n, LenOfVektor);
  if (n > LenOfVektor)
    ReportMessage(kKindWarning, kCodeIdsRowsCut,
                  Format("Property file %s has %d rows, the table holds %d: the hottest rows "
                         "are not read",
                         FileName.c_str(), n, LenOfVektor));
  p.table_length = p.rows;
  p.first_ids_row = 1;
  p.clamp_negative_enthalpy = false;
  p.ntemperatures = p.rows;
  Commit(std::move(p));
}

void ToSteel::Commit(ParsedIds&& p) {
  ZeroToComposition();
  if (p.has_identifier) {
    STEEL_NUMBER = p.steel_number;
    ID_Steel = p.id_steel;
  }
  const auto& elements = Elements();
  for (std::size_t i = 0; i < elements.size(); ++i)
    if (p.standard[i]) this->*elements[i].standard = *p.standard[i];
  if (p.tliq) TlikvidusIDS = *p.tliq;
  if (p.tsol) TSolidusIDS = *p.tsol;

  ResizeTable(p.table_length);
  for (int r = 0; r < p.rows; ++r) {
    const int k = p.first_ids_row + r;
    temperature_[r] = p.t[k];
    entalphy_[r] = p.clamp_negative_enthalpy && p.h[k] < 0 ? 0.0 : p.h[k];
    capacity_[r] = p.c[k];
    conductivity_[r] = p.k[k];
    density_[r] = p.d[k];
    contraction_[r] = p.cont[k];
    alfa_[r] = p.alfa[k];
    viscosity_[r] = p.v[k];
    sign_[r] = p.sign[k];
    zn_[r] = p.zn[k];
  }
  NTemperatures = p.ntemperatures;
  UpdateAscending();

  nIDS = p.n;
  IDSt = std::move(p.t);
  IDSh = std::move(p.h);
  IDSc = std::move(p.c);
  IDSk = std::move(p.k);
  IDSd = std::move(p.d);
  IDScont = std::move(p.cont);
  IDSalfa = std::move(p.alfa);
  IDSV = std::move(p.v);
  IDSzn = std::move(p.zn);
  IDSSign = std::move(p.sign);
  IDSYes = true;
}

}  // namespace tavora
