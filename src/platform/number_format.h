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
/// Sheet keys are compared upper-cased (ASCII letters only, as the keys are).
std::string UpperCase(std::string_view text);
/// printf-style formatting into a std::string (message texts such as "Set width %8.1f").
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace tavora
