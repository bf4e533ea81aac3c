#pragma once
// Digit helpers shared by the Decimal sources; not part of the public API.
#include <array>
#include <string>

namespace zel::decimal_digits {

using Coefficient = unsigned __int128;

inline constexpr int kMaxDigits = 28;
// Powers of ten that fit an unsigned 128-bit coefficient: 10^0 .. 10^38.
inline constexpr int kMaxPower = 38;
// Parsed exponents are kept well inside int so that exponent arithmetic never overflows.
inline constexpr long long kMaxExponent = 999'999'999;

inline constexpr std::array<Coefficient, kMaxPower + 1> kPowers = [] {
  std::array<Coefficient, kMaxPower + 1> powers{};
  Coefficient power = 1;
  for (auto& p : powers) {
    p = power;
    power *= 10;
  }
  return powers;
}();

// Number of decimal digits; zero has one.
inline int digit_count(Coefficient value) {
  int count = 1;
  while (count <= kMaxPower && value >= kPowers[count]) ++count;
  return count;
}

inline std::string digit_text(Coefficient value) {
  char buffer[40];
  char* end = buffer + sizeof buffer;
  char* p = end;
  do {
    *--p = static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  } while (value != 0);
  return std::string(p, end);
}

// Removes trailing zeros of a non-zero coefficient, raising the exponent to match.
inline void strip_zeros(Coefficient& value, long long& exponent) {
  while (value % 10 == 0) {
    value /= 10;
    ++exponent;
  }
}

}  // namespace zel::decimal_digits
