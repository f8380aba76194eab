// The program-wide number format: "." is the decimal separator, "," the thousands separator.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavora {

/// Parses a decimal number ("1,234.5", " -0.25 ", "1e-3"); nullopt when the text is not one.
std::optional<double> ParseFloat(std::string_view text);
/// Parses a whole number ("12", "-3", "1,000"); nullopt otherwise.
std::optional<long long> ParseInteger(std::string_view text);
/// Shortest text that reads back to the same double ("0.5", "12", "1e-05").
std::string FormatFloat(double value);
/// Appends `value` in fixed notation with `precision` (0..6) decimals, right-aligned in `width`
/// characters: the same text as fmt's "{:width.precisionf}" (rounded exactly, ties to even,
/// "-0.000" for negative zero; for finite values also printf's "%*.*f"), several times faster.
void AppendFixed(std::string& out, double value, int precision, int width);
/// Sheet keys are compared upper-cased (ASCII letters only, as the keys are).
std::string UpperCase(std::string_view text);
/// printf-style formatting into a std::string (message texts such as "Set width %8.1f").
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace tavora
