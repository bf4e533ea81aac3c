#pragma once
#include <QString>
#include <QStringView>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zel {

// Exact decimal for money. Keeps the scale it was given, as Python's decimal does:
// "1500.00" stays 1500.00 and prints so, while 1500.00 == 1500 as values.
// The value is coefficient x 10^exponent. At most 28 significant digits; an
// operation whose exact result needs more raises ValueError.
class Decimal {
 public:
  enum class Rounding { HalfEven, HalfUp };

  Decimal() = default;                        // 0, exponent 0 (prints "0")
  Decimal(int value) : Decimal(static_cast<long long>(value)) {}
  Decimal(long long value);                   // exponent 0

  // Python's Decimal(text) grammar: optional sign, digits with an optional point,
  // optional exponent (e/E). Surrounding white space is allowed. NaN/Infinity and
  // anything else give nullopt.
  static std::optional<Decimal> parse(QStringView text);
  static std::optional<Decimal> parse(std::string_view text);
  // As parse, but raises ValueError on bad text.
  static Decimal from_text(QStringView text);
  // Decimal(str(x)) in Python: the shortest text that reads back as x.
  // Raises ValueError for NaN and infinities.
  static Decimal from_double(double value);

  int exponent() const { return exponent_; }
  bool is_zero() const { return low_ == 0 && high_ == 0; }
  bool is_negative() const { return negative_; }  // also true for -0
  int sign() const { return is_zero() ? 0 : (negative_ ? -1 : 1); }

  Decimal operator-() const;
  Decimal abs() const;
  Decimal operator+(const Decimal& other) const;
  Decimal operator-(const Decimal& other) const;
  Decimal operator*(long long factor) const;
  Decimal& operator+=(const Decimal& other) { return *this = *this + other; }
  Decimal& operator-=(const Decimal& other) { return *this = *this - other; }

  // Value comparison: scale and the sign of zero do not matter.
  bool operator==(const Decimal& other) const;
  std::strong_ordering operator<=>(const Decimal& other) const;

  // Rounds to the given exponent (-2 for two places), as Decimal.quantize.
  Decimal quantize(int exponent, Rounding rounding = Rounding::HalfEven) const;

  // The to-scientific-string form (str() in Python): "1500.00", "0", "-0.5",
  // "1E+3", "1E-7", "0E-8".
  QString to_string() const;
  std::string to_std_string() const;

  // Python's format(value, spec) for the fixed forms the program uses:
  // places after the point (half-even), optional "," grouping every three digits,
  // optional "+" for non-negative values. fixed(2, true) is ",.2f"; fixed(2, true, true) "+,.2f".
  QString fixed(int places, bool grouping = false, bool plus = false) const;

  // Only for workbook cells and plain break points.
  double to_double() const;

  std::size_t hash() const;  // equal values hash equally

 private:
  Decimal(unsigned __int128 coefficient, int exponent, bool negative)
      : low_(static_cast<std::uint64_t>(coefficient)),
        high_(static_cast<std::uint32_t>(coefficient >> 64)),
        negative_(negative),
        exponent_(exponent) {}
  unsigned __int128 coefficient() const { return (static_cast<unsigned __int128>(high_) << 64) | low_; }
  static Decimal sum(const Decimal& a, const Decimal& b, bool b_negative);
  static Decimal fitted(bool negative, unsigned __int128 coefficient, long long exponent,
                        long long wanted_exponent);
  static std::optional<Decimal> parse_ascii(std::string_view text);

  // The coefficient's 28 digits need 94 bits. Held as a 128-bit integer it
  // would align every amount to 16 bytes and make it 32 long; in two words
  // with the sign in the top bit it is 16, and an optional one 24, not 48.
  std::uint64_t low_ = 0;
  std::uint32_t high_ : 31 = 0;
  std::uint32_t negative_ : 1 = 0;
  int exponent_ = 0;
};

}  // namespace zel

template <>
struct std::hash<zel::Decimal> {
  std::size_t operator()(const zel::Decimal& d) const noexcept { return d.hash(); }
};
