#include "platform/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace tavora {
namespace {

struct FloatCase {
  const char* text;
  std::optional<double> value;
};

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
  std::string longer(600, 'x');
  EXPECT_EQ(Format("%s|%d", longer.c_str(), 5), longer + "|5");
}

}  // namespace
}  // namespace tavora
