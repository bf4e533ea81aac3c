// Text forms of Decimal: reading Python's Decimal(text) grammar, str(), format(d, ".Nf")
// and the shortest round-trip text of a double.
#include <QChar>
#include <QList>
#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "zel/decimal/decimal.h"
#include "zel/decimal/decimal_digits.h"
#include "zel/errors.h"

namespace zel {

using namespace decimal_digits;

namespace {

// Python's whitespace among ASCII characters (str.isspace), which includes the
// separators 0x1C..0x1F.
bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r') || (c >= 0x1c && c <= 0x1f); }

bool is_python_space(char32_t c) {
  if (c < 0x80) return is_ascii_space(static_cast<char>(c));
  return QChar::isSpace(c);
}

bool is_ascii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// As CPython before reading a number: other scripts' decimal digits become ASCII digits,
// other white space becomes a blank; anything else outside ASCII spoils the text.
std::optional<std::string> ascii_form(QStringView text) {
  std::string out;
  out.reserve(static_cast<std::size_t>(text.size()));
  for (char32_t c : text.toUcs4()) {
    if (c > 0 && c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (is_python_space(c)) {
      out.push_back(' ');
    } else if (QChar::category(c) == QChar::Number_DecimalDigit && QChar::digitValue(c) >= 0) {
      out.push_back(static_cast<char>('0' + QChar::digitValue(c)));
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// Adds one to the whole number written in `digits`.
void increment(std::string& digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return;
    }
    *it = '0';
  }
  digits.insert(digits.begin(), '1');
}

// The integer `digits` with its last `drop` digits rounded off half-even (or zeros
// appended when `drop` is negative).
std::string rounded_digits(const std::string& digits, long long drop) {
  if (drop <= 0) return digits + std::string(static_cast<std::size_t>(-drop), '0');
  if (drop > static_cast<long long>(digits.size())) return std::string(1, '0');  // under a tenth of a unit
  const std::size_t keep = digits.size() - static_cast<std::size_t>(drop);
  std::string kept = keep == 0 ? std::string(1, '0') : digits.substr(0, keep);
  const char first = digits[keep];
  const bool rest_zero = digits.find_first_not_of('0', keep + 1) == std::string::npos;
  const bool odd = (kept.back() - '0') % 2 == 1;
  if (first > '5' || (first == '5' && (!rest_zero || odd))) increment(kept);
  return kept;
}

std::string grouped(const std::string& integer) {
  std::string out;
  const std::size_t size = integer.size();
  for (std::size_t i = 0; i < size; ++i) {
    if (i != 0 && (size - i) % 3 == 0) out.push_back(',');
    out.push_back(integer[i]);
  }
  return out;
}

}  // namespace

std::optional<Decimal> Decimal::parse_ascii(std::string_view text) {
  // CPython drops underscores anywhere in the text, then trims white space.
  std::string s;
  s.reserve(text.size());
  for (char c : text)
    if (c != '_') s.push_back(c);
  std::size_t begin = 0, end = s.size();
  while (begin < end && is_ascii_space(s[begin])) ++begin;
  while (end > begin && is_ascii_space(s[end - 1])) --end;

  std::size_t i = begin;
  bool negative = false;
  if (i < end && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';

  Coefficient coefficient = 0;
  int significant = 0;
  long long exponent = 0;
  bool any_digit = false, after_point = false;
  for (; i < end; ++i) {
    const char c = s[i];
    if (c == '.' && !after_point) {
      after_point = true;
      continue;
    }
    if (c < '0' || c > '9') break;
    any_digit = true;
    if (after_point) --exponent;
    if (significant == 0 && c == '0') continue;
    if (++significant > kMaxDigits) return std::nullopt;
    coefficient = coefficient * 10 + static_cast<unsigned>(c - '0');
  }
  if (!any_digit) return std::nullopt;

  if (i < end && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool exponent_negative = false;
    if (i < end && (s[i] == '+' || s[i] == '-')) exponent_negative = s[i++] == '-';
    if (i == end) return std::nullopt;
    long long written = 0;
    for (; i < end; ++i) {
      if (s[i] < '0' || s[i] > '9') return std::nullopt;
      // Saturate: anything this large is out of range below anyway.
      written = std::min(written * 10 + (s[i] - '0'), 100 * kMaxExponent);
    }
    exponent += exponent_negative ? -written : written;
  }
  if (i != end) return std::nullopt;
  if (exponent > kMaxExponent || exponent < -kMaxExponent) return std::nullopt;
  return Decimal(coefficient, static_cast<int>(exponent), negative);
}

std::optional<Decimal> Decimal::parse(QStringView text) {
  const auto ascii = ascii_form(text);
  if (!ascii) return std::nullopt;
  return parse_ascii(*ascii);
}

std::optional<Decimal> Decimal::parse(std::string_view text) {
  if (is_ascii(text)) return parse_ascii(text);
  return parse(QStringView(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))));
}

Decimal Decimal::from_text(QStringView text) {
  if (auto value = parse(text)) return *value;
  throw ValueError(QStringLiteral("Invalid literal for Decimal: '%1'").arg(text));
}

Decimal Decimal::from_double(double value) {
  if (!std::isfinite(value))
    throw ValueError(QStringLiteral("cannot convert %1 to Decimal").arg(std::isnan(value) ? "NaN" : "Infinity"));
  // Shortest round-trip digits, "d.ddde±x".
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e))
    if (c >= '0' && c <= '9') digits.push_back(c);
  int point = 0;  // value = d.ddd x 10^point
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), point);

  Coefficient coefficient = 0;
  for (char c : digits) coefficient = coefficient * 10 + static_cast<unsigned>(c - '0');
  const int count = static_cast<int>(digits.size());
  const bool negative = std::signbit(value);
  // Python's repr writes positional text for point exponents -4..15, then always with a
  // digit after the point ("100.0"); d.ddde±x otherwise.
  const bool positional = point >= -4 && point < 16;
  if (positional && point >= count - 1) return Decimal(coefficient * kPowers[point - count + 2], -1, negative);
  return Decimal(coefficient, point - count + 1, negative);
}

std::string Decimal::to_std_string() const {
  const std::string digits = digit_text(coefficient());
  const long long count = static_cast<long long>(digits.size());
  const long long adjusted = exponent_ + count - 1;
  std::string out = negative_ ? "-" : "";
  if (exponent_ <= 0 && adjusted >= -6) {
    const long long integer_digits = count + exponent_;
    if (exponent_ == 0) {
      out += digits;
    } else if (integer_digits > 0) {
      out += digits.substr(0, static_cast<std::size_t>(integer_digits));
      out += '.';
      out += digits.substr(static_cast<std::size_t>(integer_digits));
    } else {
      out += "0.";
      out.append(static_cast<std::size_t>(-integer_digits), '0');
      out += digits;
    }
    return out;
  }
  out += digits[0];
  if (count > 1) {
    out += '.';
    out += digits.substr(1);
  }
  out += adjusted < 0 ? "E-" : "E+";
  out += std::to_string(adjusted < 0 ? -adjusted : adjusted);
  return out;
}

QString Decimal::to_string() const { return QString::fromStdString(to_std_string()); }

QString Decimal::fixed(int places, bool grouping, bool plus) const {
  if (places < 0) throw ValueError(QStringLiteral("negative number of decimal places: %1").arg(places));
  // Python would write out every digit of 1E+999999999; a text of a billion
  // digits is no amount anyone reads, and would exhaust memory.
  constexpr long long most_zeros = 10'000;
  if (static_cast<long long>(exponent_) + places > most_zeros)
    throw ValueError(QStringLiteral("%1 has too many digits to write in full").arg(to_string()));
  std::string digits = rounded_digits(digit_text(coefficient()), -static_cast<long long>(places) - exponent_);
  // Exactly one digit before the point when the integer part is zero (a zero coefficient
  // with a positive exponent gains zeros above).
  const std::size_t wanted = static_cast<std::size_t>(places) + 1;
  const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size());
  if (digits.size() - first < wanted)
    digits = std::string(wanted - (digits.size() - first), '0') + digits.substr(first);
  else
    digits.erase(0, first);
  const std::size_t integer_size = digits.size() - static_cast<std::size_t>(places);
  const std::string integer = digits.substr(0, integer_size);

  // As Python, the sign follows the value's own sign, so -0.001 shows as "-0.00".
  std::string out = negative_ ? "-" : (plus ? "+" : "");
  out += grouping ? grouped(integer) : integer;
  if (places > 0) {
    out += '.';
    out += digits.substr(integer_size);
  }
  return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

double Decimal::to_double() const {
  const std::string text = to_std_string();
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    const bool huge = exponent_ + digit_count(coefficient()) - 1 > 0;
    value = huge ? HUGE_VAL : 0.0;
    if (negative_) value = -value;
  }
  return value;
}

}  // namespace zel
