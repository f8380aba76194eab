#include "platform/number_format.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <system_error>
#include <vector>

namespace tavora {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Checks the shape of a decimal number and returns it without its thousands separators and
// without a leading '+', ready for std::from_chars. Commas are accepted only as separators of
// proper groups of three digits left of the decimal point ("1,234,567.5"), so that "1,5" (a
// decimal comma) is refused instead of being read as 15.
std::optional<std::string> Canonical(std::string_view text, bool* has_fraction_or_exponent) {
  text = Trim(text);
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') out.push_back('-');
    ++i;
  }
  // Integer part, with optional groups.
  std::size_t first_group = 0;
  while (i < text.size() && IsDigit(text[i])) {
    out.push_back(text[i++]);
    ++first_group;
  }
  std::size_t int_digits = first_group;
  if (i < text.size() && text[i] == ',') {
    if (first_group == 0 || first_group > 3) return std::nullopt;
    while (i < text.size() && text[i] == ',') {
      ++i;
      for (int k = 0; k < 3; ++k) {
        if (i >= text.size() || !IsDigit(text[i])) return std::nullopt;
        out.push_back(text[i++]);
      }
      int_digits += 3;
      if (i < text.size() && IsDigit(text[i])) return std::nullopt;  // a group of four
    }
  }
  bool extra = false;
  std::size_t frac_digits = 0;
  if (i < text.size() && text[i] == '.') {
    out.push_back('.');
    ++i;
    while (i < text.size() && IsDigit(text[i])) {
      out.push_back(text[i++]);
      ++frac_digits;
    }
    extra = true;
  }
  if (int_digits + frac_digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    out.push_back('e');
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      if (text[i] == '-') out.push_back('-');
      ++i;
    }
    std::size_t exp_digits = 0;
    while (i < text.size() && IsDigit(text[i])) {
      out.push_back(text[i++]);
      ++exp_digits;
    }
    if (exp_digits == 0) return std::nullopt;
    extra = true;
  }
  if (i != text.size()) return std::nullopt;
  if (has_fraction_or_exponent) *has_fraction_or_exponent = extra;
  return out;
}

}  // namespace

std::optional<double> ParseFloat(std::string_view text) {
  auto canonical = Canonical(text, nullptr);
  if (!canonical) return std::nullopt;
  double value = 0.0;
  const char* begin = canonical->data();
  const char* end = begin + canonical->size();
  auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<long long> ParseInteger(std::string_view text) {
  bool extra = false;
  auto canonical = Canonical(text, &extra);
  if (!canonical) return std::nullopt;
  if (!extra) {
    // Plain digits: exact in the whole 64-bit range.
    long long value = 0;
    const char* begin = canonical->data();
    const char* end = begin + canonical->size();
    auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
  }
  // "12.0" or "1e3": a whole number written as a decimal.
  auto value = ParseFloat(text);
  if (!value || std::trunc(*value) != *value) return std::nullopt;
  if (*value < -9.2233720368547758e18 || *value >= 9.2233720368547758e18) return std::nullopt;
  return static_cast<long long>(*value);
}

std::string FormatFloat(double value) {
  if (value == 0.0) return "0";  // also for -0.0
  char buf[64];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
  if (ec != std::errc()) return Format("%.17g", value);
  return std::string(buf, ptr);
}

namespace {

constexpr std::uint64_t kPow10[7] = {1, 10, 100, 1000, 10000, 100000, 1000000};

// The exact value |value| * 10^precision (below 2^73) rounded to a whole number, ties to even;
// false when it does not fit the fast path (not finite, 2^53 or more, or a precision out of range).
bool ScaledRounded(double value, int precision, unsigned __int128& scaled) {
  if (precision < 0 || precision > 6 || !std::isfinite(value)) return false;
  const double a = std::fabs(value);
  if (a >= 9007199254740992.0) return false;  // 2^53: whole numbers, left to printf
  if (a == 0.0) {
    scaled = 0;
    return true;
  }
  // a = mant / 2^shift, read from the bits: a normal number's 52 stored bits and the hidden one.
  std::uint64_t bits = 0;
  std::memcpy(&bits, &a, sizeof bits);
  const int biased = static_cast<int>(bits >> 52);
  if (biased == 0) {  // subnormal: far below half a unit of the sixth decimal
    scaled = 0;
    return true;
  }
  const std::uint64_t mant = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int shift = 1075 - biased;  // >= 0, since a < 2^53
  // mant * 10^6 < 2^73: kept in 128 bits so that neither the product nor the shift overflows.
  const unsigned __int128 product = static_cast<unsigned __int128>(mant) * kPow10[precision];
  if (shift == 0) {
    scaled = product;  // a whole number below 2^53
    return true;
  }
  if (shift >= 100) {  // below 2^-47 * 10^-6 of a unit in the last place: rounds to zero
    scaled = 0;
    return true;
  }
  const unsigned __int128 one = 1;
  const unsigned __int128 q = product >> shift;
  const unsigned __int128 rem = product & ((one << shift) - 1);
  const unsigned __int128 half = one << (shift - 1);
  const bool up = rem > half || (rem == half && (q & 1) != 0);
  scaled = q + (up ? 1 : 0);
  return true;
}

// Writes `scaled` / 10^precision with exactly `precision` decimals right-aligned before `end`;
// returns where the text begins.
template <class Unsigned>
char* Digits(Unsigned scaled, int precision, char* end) {
  char* p = end;
  for (int d = 0; d < precision; ++d) {
    *--p = static_cast<char>('0' + static_cast<int>(scaled % 10));
    scaled /= 10;
  }
  if (precision > 0) *--p = '.';
  do {
    *--p = static_cast<char>('0' + static_cast<int>(scaled % 10));
    scaled /= 10;
  } while (scaled != 0);
  return p;
}

}  // namespace

void AppendFixed(std::string& out, double value, int precision, int width) {
  unsigned __int128 scaled = 0;
  if (!ScaledRounded(value, precision, scaled)) {
    // The files were written with fmt, whose text for infinities and NaN differs from printf's.
    fmt::format_to(std::back_inserter(out), "{:{}.{}f}", value, width, precision);
    return;
  }
  char buf[40];
  char* end = buf + sizeof buf;
  char* p = end;
  // Nearly every value fits 64 bits, whose division by ten is a multiplication; the 128-bit one
  // is a library call per digit.
  if (scaled <= std::numeric_limits<std::uint64_t>::max())
    p = Digits(static_cast<std::uint64_t>(scaled), precision, p);
  else
    p = Digits(scaled, precision, p);
  if (std::signbit(value)) *--p = '-';
  const auto len = static_cast<int>(end - p);
  if (len < width) out.append(static_cast<std::size_t>(width - len), ' ');
  out.append(p, end);
}

std::string Format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list copy;
  va_copy(copy, args);
  char small[256];
  int n = std::vsnprintf(small, sizeof small, fmt, args);
  va_end(args);
  std::string out;
  if (n < 0) {
    va_end(copy);
    return out;
  }
  if (static_cast<std::size_t>(n) < sizeof small) {
    out.assign(small, static_cast<std::size_t>(n));
  } else {
    out.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), fmt, copy);
    out.resize(static_cast<std::size_t>(n));
  }
  va_end(copy);
  return out;
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace tavora
