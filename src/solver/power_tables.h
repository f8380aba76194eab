// Tables of the vectorised power x^p (power_avx512.h): logarithms of the reduction points and
// powers of two by sixteenths, each as a pair of doubles (high part and the rest), good to about
// 2^-64 relative. Sixteen entries each, so that a lookup is one permutation of two registers.
#pragma once

namespace tavora::power {

constexpr int kLogBits = 4;
constexpr int kLogEntries = 1 << kLogBits;
constexpr int kExpBits = 4;
constexpr int kExpEntries = 1 << kExpBits;
/// Bit pattern the logarithm's reduction is measured from: the reduced argument lies in
/// [0.7057, 1.4115), and its position in that range picks the table row.
constexpr unsigned long long kLogOrigin = 0x3fe6955500000000ULL;

struct alignas(64) TPowerTables {
  double InvC[kLogEntries];    ///< 1/c, rounded to a double: the reduction point of the row is its inverse
  double LogCHi[kLogEntries];  ///< log(c) = −log(InvC), high part
  double LogCLo[kLogEntries];  ///< and the rest
  double Exp2Hi[kExpEntries];  ///< 2^(j/16), high part
  double Exp2Lo[kExpEntries];  ///< and the rest
};

/// Built once from long double arithmetic (64 significant bits).
const TPowerTables& PowerTables();

}  // namespace tavora::power
