#include "zel/decimal/decimal.h"

#include <algorithm>
#include <functional>

#include "zel/decimal/decimal_digits.h"
#include "zel/errors.h"

namespace zel {

using namespace decimal_digits;

namespace {

[[noreturn]] void throw_too_long() {
  throw ValueError(QStringLiteral("decimal result needs more than %1 digits").arg(kMaxDigits));
}

unsigned long long magnitude(long long value) {
  return value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
}

// Ordering of |a| and |b| for non-zero coefficients.
std::strong_ordering compare_magnitude(Coefficient a, long long a_exponent, Coefficient b,
                                       long long b_exponent) {
  const long long a_adjusted = a_exponent + digit_count(a) - 1;
  const long long b_adjusted = b_exponent + digit_count(b) - 1;
  if (a_adjusted != b_adjusted) return a_adjusted <=> b_adjusted;
  // Same leading digit position, so the exponents differ by less than 28.
  if (a_exponent > b_exponent)
    a *= kPowers[a_exponent - b_exponent];
  else
    b *= kPowers[b_exponent - a_exponent];
  return a <=> b;
}

}  // namespace

Decimal::Decimal(long long value) : Decimal(magnitude(value), 0, value < 0) {}

// Python gives an exact result the smaller exponent of its operands; when that would need
// more than 28 digits it raises the exponent as far as needed, which is exact as long as
// only zeros go. `coefficient` x 10^`exponent` is the exact value with exponent >= wanted.
Decimal Decimal::fitted(bool negative, Coefficient coefficient, long long exponent,
                        long long wanted_exponent) {
  if (coefficient == 0) return Decimal(0, static_cast<int>(wanted_exponent), negative);
  strip_zeros(coefficient, exponent);
  const int digits = digit_count(coefficient);
  if (digits > kMaxDigits) throw_too_long();
  const long long shift = std::min<long long>(exponent - wanted_exponent, kMaxDigits - digits);
  return Decimal(coefficient * kPowers[shift], static_cast<int>(exponent - shift), negative);
}

Decimal Decimal::sum(const Decimal& a, const Decimal& b, bool b_negative) {
  const long long wanted = std::min(a.exponent_, b.exponent_);
  if (a.is_zero() && b.is_zero()) return Decimal(0, static_cast<int>(wanted), a.negative_ && b_negative);
  if (a.is_zero()) return fitted(b_negative, b.coefficient(), b.exponent_, wanted);
  if (b.is_zero()) return fitted(a.negative_, a.coefficient(), a.exponent_, wanted);

  Coefficient x = a.coefficient(), y = b.coefficient();
  long long x_exponent = a.exponent_, y_exponent = b.exponent_;
  strip_zeros(x, x_exponent);
  strip_zeros(y, y_exponent);
  // Align on the smaller exponent. When the shifted operand would pass 38 digits, the other
  // one's last non-zero digit sits far below it, so the exact sum has over 28 digits anyway.
  auto align = [](Coefficient& value, long long shift) {
    if (digit_count(value) + shift > kMaxPower) throw_too_long();
    value *= kPowers[shift];
  };
  if (x_exponent > y_exponent) align(x, x_exponent - y_exponent);
  if (y_exponent > x_exponent) align(y, y_exponent - x_exponent);
  const long long exponent = std::min(x_exponent, y_exponent);

  if (a.negative_ == b_negative) return fitted(a.negative_, x + y, exponent, wanted);
  if (x == y) return Decimal(0, static_cast<int>(wanted), false);
  if (x > y) return fitted(a.negative_, x - y, exponent, wanted);
  return fitted(b_negative, y - x, exponent, wanted);
}

Decimal Decimal::operator-() const {
  // As Python: negating a zero gives +0.
  return Decimal(coefficient(), exponent_, is_zero() ? false : !negative_);
}

Decimal Decimal::abs() const { return Decimal(coefficient(), exponent_, false); }

Decimal Decimal::operator+(const Decimal& other) const { return sum(*this, other, other.negative_); }

Decimal Decimal::operator-(const Decimal& other) const { return sum(*this, other, !other.negative_); }

Decimal Decimal::operator*(long long factor) const {
  const bool negative = negative_ != (factor < 0);
  if (factor == 0 || is_zero()) return Decimal(0, exponent_, negative);
  Coefficient value = coefficient();
  long long exponent = exponent_;
  unsigned long long multiplier = magnitude(factor);
  strip_zeros(value, exponent);
  while (multiplier % 10 == 0) {
    multiplier /= 10;
    ++exponent;
  }
  // Move pairs of 2 and 5 split across the operands into the exponent: then the product
  // has no trailing zeros, and an overflow can only mean more than 28 digits.
  while (value % 2 == 0 && multiplier % 5 == 0) {
    value /= 2;
    multiplier /= 5;
    ++exponent;
  }
  while (value % 5 == 0 && multiplier % 2 == 0) {
    value /= 5;
    multiplier /= 2;
    ++exponent;
  }
  Coefficient product;
  if (__builtin_mul_overflow(value, static_cast<Coefficient>(multiplier), &product)) throw_too_long();
  return fitted(negative, product, exponent, exponent_);
}

bool Decimal::operator==(const Decimal& other) const { return (*this <=> other) == 0; }

std::strong_ordering Decimal::operator<=>(const Decimal& other) const {
  const int mine = sign(), theirs = other.sign();
  if (mine != theirs || mine == 0) return mine <=> theirs;
  const auto order = compare_magnitude(coefficient(), exponent_, other.coefficient(), other.exponent_);
  return mine > 0 ? order : 0 <=> order;
}

Decimal Decimal::quantize(int exponent, Rounding rounding) const {
  if (exponent <= exponent_) {
    const long long shift = static_cast<long long>(exponent_) - exponent;
    if (is_zero()) return Decimal(0, exponent, negative_);
    if (digit_count(coefficient()) + shift > kMaxDigits) throw_too_long();
    return Decimal(coefficient() * kPowers[shift], exponent, negative_);
  }
  const long long drop = static_cast<long long>(exponent) - exponent_;
  // Beyond 38 dropped digits the whole coefficient is far below half a unit.
  if (drop > kMaxPower) return Decimal(0, exponent, negative_);
  Coefficient kept = coefficient() / kPowers[drop];
  const Coefficient rest = coefficient() % kPowers[drop];
  const Coefficient half = 5 * kPowers[drop - 1];
  const bool tie_up = rounding == Rounding::HalfUp || kept % 2 == 1;
  if (rest > half || (rest == half && tie_up)) ++kept;
  return Decimal(kept, exponent, negative_);
}

std::size_t Decimal::hash() const {
  if (is_zero()) return 0;
  Coefficient value = coefficient();
  long long exponent = exponent_;
  strip_zeros(value, exponent);
  const std::hash<unsigned long long> part;
  std::size_t h = part(static_cast<unsigned long long>(value));
  auto mix = [&h](std::size_t next) { h ^= next + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  mix(part(static_cast<unsigned long long>(value >> 64)));
  mix(part(static_cast<unsigned long long>(exponent)));
  mix(negative_ ? 1 : 2);
  return h;
}

}  // namespace zel
