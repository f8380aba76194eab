/*
 * Tests number parsing and formatting. ParseFloat and ParseInteger accept surrounding whitespace,
 * a sign and comma thousands groups of exactly three digits, and return an empty optional for any
 * other text. FormatFloat must give a short text that ParseFloat reads back to the same double.
 * Format behaves like printf, and AppendFixed is compared byte for byte with fmt and printf over
 * chosen edge values and many random ones.
 */
#include "platform/number_format.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <vector>

namespace tavora {
namespace {

// A text and the value ParseFloat must return for it; nullopt means the text must be refused.
struct FloatCase {
  const char* text;
  std::optional<double> value;
};

// Groups and an exponent can combine, so "1,000e3" is 1e6. A comma is never a decimal separator,
// so "1,5" and "1.234,5" fail rather than being read another way.
TEST(NumberFormat, ParseFloatCases) {
  const FloatCase cases[] = {
      {"12", 12.0},
      {"-0.25", -0.25},
      {" +3.5 ", 3.5},
      {"\t1e-3\n", 1e-3},
      {"1,234.5", 1234.5},
      {"1,234,567", 1234567.0},
      {"-12,345.678", -12345.678},
      {".5", 0.5},
      {"5.", 5.0},
      {"2.5E+2", 250.0},
      {"1,000e3", 1e6},
      // Refused: decimal comma, bad groups, stray text, no digits, non-finite, overflow.
      {"1,5", std::nullopt},
      {"1234,567", std::nullopt},
      {"1,23,456", std::nullopt},
      {",123", std::nullopt},
      {"1,2345", std::nullopt},
      {"1,234,", std::nullopt},
      {"1.234,5", std::nullopt},
      {"12abc", std::nullopt},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"1e", std::nullopt},
      {"nan", std::nullopt},
      {"inf", std::nullopt},
      {"1e999", std::nullopt},
      {"0x10", std::nullopt},
      {"1 000", std::nullopt},
      {"--1", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(ParseFloat(c.text), c.value);
  }
}

// ParseInteger takes float text with an integral value ("12.0", "1e3") but refuses fractions.
// 9223372036854775807, the largest long long, is accepted, while one more and 1e19 fail.
TEST(NumberFormat, ParseIntegerCases) {
  const std::pair<const char*, std::optional<long long>> cases[] = {
      {"12", 12},
      {"-3", -3},
      {" 1,000 ", 1000},
      {"+7", 7},
      {"12.0", 12},
      {"1e3", 1000},
      {"9223372036854775807", 9223372036854775807LL},
      {"12.5", std::nullopt},
      {"1,5", std::nullopt},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"9223372036854775808", std::nullopt},
      {"1e19", std::nullopt},
  };
  for (const auto& [text, value] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseInteger(text), value);
  }
}

// Negative zero prints as "0" without its sign. The loop includes 5e-324, the smallest subnormal,
// to check the round trip at the bottom of the range.
TEST(NumberFormat, FormatFloatIsShortestAndReadsBack) {
  EXPECT_EQ(FormatFloat(12.0), "12");
  EXPECT_EQ(FormatFloat(0.5), "0.5");
  EXPECT_EQ(FormatFloat(1e-5), "1e-05");
  EXPECT_EQ(FormatFloat(-0.0), "0");
  EXPECT_EQ(FormatFloat(0.1), "0.1");
  for (double v : {0.1 + 0.2, 1.0 / 3.0, 6.02214076e23, -1234.5678, 5e-324}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(ParseFloat(FormatFloat(v)), v);
  }
}

TEST(NumberFormat, FormatLikePrintf) {
  EXPECT_EQ(Format("%8.1f", 3.14159), "     3.1");
  EXPECT_EQ(Format("CPU: %5.1f %%", 12.34), "CPU:  12.3 %");
  // A result of over 600 characters must come back whole.
  std::string longer(600, 'x');
  EXPECT_EQ(Format("%s|%d", longer.c_str(), 5), longer + "|5");
}

// The boundary files were written with fmt's "{:10.3f}" / "{:16.1f}" / "{:10.1f}"; the fast
// formatter must give the same bytes as that and as printf for every value.
void ExpectSameAsPrintf(double v, int precision, int width) {
  std::string fast;
  AppendFixed(fast, v, precision, width);
  // Width and precision are passed to fmt as nested arguments, so one format string covers every
  // combination.
  const std::string reference = fmt::format("{:{}.{}f}", v, width, precision);
  ASSERT_EQ(fast, reference) << "value " << fmt::format("{:a}", v) << " precision " << precision;
  // printf is compared only for finite values; infinities and NaN are checked against fmt alone.
  if (std::isfinite(v)) {
    ASSERT_EQ(fast, Format("%*.*f", width, precision, v));
  }
}

TEST(NumberFormat, AppendFixedEdgeCases) {
  const double inf = std::numeric_limits<double>::infinity();
  // The values cover exact rounding ties (0.125, 2.5, 0.0625), near ties, subnormals, integers
  // around 2^53, huge magnitudes and non-finite values. Each of the 36 values is tried at 4
  // precisions and 3 widths, giving 432 comparisons.
  const std::vector<double> values = {0.0,
                                      -0.0,
                                      0.0005,
                                      -0.0005,
                                      0.0015,
                                      0.0625,
                                      0.125,
                                      -0.125,
                                      0.25,
                                      0.05,
                                      0.15,
                                      0.35,
                                      2.5,
                                      3.5,
                                      -2.5,
                                      0.45,
                                      1.0005,
                                      999999.9995,
                                      1e-320,
                                      -1e-320,
                                      5e-324,
                                      1e-7,
                                      -4e-4,
                                      4e-4,
                                      9007199254740991.0,
                                      9007199254740992.0,
                                      4503599627370495.5,
                                      1e15 + 0.5,
                                      1e17,
                                      -1e17,
                                      1e300,
                                      -1e300,
                                      std::numeric_limits<double>::max(),
                                      inf,
                                      -inf,
                                      std::nan("")};
  for (const double v : values)
    for (const int precision : {0, 1, 3, 6})
      for (const int width : {0, 10, 16}) ExpectSameAsPrintf(v, precision, width);
}

TEST(NumberFormat, AppendFixedMatchesPrintfOverManyValues) {
  // The fixed seed makes every run check the same values.
  std::mt19937_64 random(16);
  std::uniform_real_distribution<double> field(-2000.0, 2000.0);  // temperatures, coefficients
  std::uniform_int_distribution<int> milli(-3000000, 3000000);    // halves of the last digit
  std::uniform_int_distribution<std::uint64_t> bits;              // any double at all
  for (int n = 0; n < 40000; ++n) {
    ExpectSameAsPrintf(field(random), 3, 10);
    ExpectSameAsPrintf(field(random) * 1e5, 1, 16);
    // milli / 2000 gives multiples of 0.0005, so many values fall on the half of the third
    // decimal, the tie case at precision 3. The next line gives multiples of 0.05 for precision 1.
    ExpectSameAsPrintf(milli(random) / 2000.0, 3, 10);  // x.yyy5 and its neighbours
    ExpectSameAsPrintf(milli(random) / 20.0, 1, 10);
    // Random 64 bits copied into a double can give any value at all, including NaN, infinities and
    // subnormals. Precision cycles through 0 to 6 with n.
    std::uint64_t b = bits(random);
    double any = 0.0;
    std::memcpy(&any, &b, sizeof any);
    ExpectSameAsPrintf(any, n % 7, 10);
  }
}

}  // namespace
}  // namespace tavora
