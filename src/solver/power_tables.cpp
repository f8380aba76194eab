/*
 * Builds the lookup tables for the vectorised power once, on first use, in long double: each log
 * row gets the rounded inverse of its range's middle and minus that inverse's log, and each of the
 * sixteen exp entries gets 2^(j/16), both split into high and low doubles.
 */
#include "solver/power_tables.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace tavora::power {

namespace {

double FromBits(std::uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// hi is v rounded to double and lo is what that rounding dropped, so hi + lo carries v to long
// double precision.
void Split(long double v, double& hi, double& lo) {
  hi = static_cast<double>(v);
  lo = static_cast<double>(v - static_cast<long double>(hi));
}

TPowerTables Build() {
  TPowerTables t{};
  const int shift = 52 - kLogBits;
  for (int i = 0; i < kLogEntries; ++i) {
    // The middle of row i's range of bit patterns.
    const std::uint64_t mid = kLogOrigin + (static_cast<std::uint64_t>(i) << shift) +
                              (std::uint64_t{1} << (shift - 1));
    t.InvC[i] = 1.0 / FromBits(mid);
    Split(-std::log(static_cast<long double>(t.InvC[i])), t.LogCHi[i], t.LogCLo[i]);
  }
  for (int j = 0; j < kExpEntries; ++j)
    Split(std::exp2(static_cast<long double>(j) / kExpEntries), t.Exp2Hi[j], t.Exp2Lo[j]);
  return t;
}

}  // namespace

const TPowerTables& PowerTables() {
  // A function-local static is built on the first call and shared by every later call.
  static const TPowerTables tables = Build();
  return tables;
}

}  // namespace tavora::power
