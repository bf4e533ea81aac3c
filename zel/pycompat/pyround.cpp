#include "zel/pycompat/pyround.h"

#include "zel/errors.h"

#include <charconv>
#include <cmath>
#include <string>

namespace zel::pyround {

namespace {

// Python gives up on precision beyond what a double can hold in either direction.
constexpr int NDIGITS_MAX = 323;
constexpr int NDIGITS_MIN = -308;

// The nearest double to the decimal text; infinity when it is beyond the range.
double parse(const char* first, const char* last) {
  double value = 0.0;
  if (std::from_chars(first, last, value).ec == std::errc::result_out_of_range)
    return HUGE_VAL;  // a rounded result is 0 or at least 1e-323, so this is overflow
  return value;
}

// Rounds the integer digits of |x| (|x| >= 1) at the 10^places position, ties to
// even on the exact value; the fraction digits only decide whether a tie is exact.
double round_integer_digits(double x, int places) {
  // A double of at least 1 has at most 52 fraction bits, so 52 places are exact.
  char buf[400];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::fixed, 52);
  const std::string text(buf, end);
  const std::string::size_type point = text.find('.');
  const std::string whole = text.substr(0, point);
  const std::string fraction = text.substr(point + 1);
  if (static_cast<int>(whole.size()) <= places) {
    // Everything is below the rounding unit; 10^places / 2 can still round up.
    std::string half(static_cast<std::size_t>(places), '0');
    half[0] = '5';
    const bool above = whole.size() == half.size() &&
                       (whole > half || (whole == half && fraction.find_first_not_of('0') != std::string::npos));
    if (!above) return std::copysign(0.0, x);
    const std::string unit = (x < 0 ? "-1e" : "1e") + std::to_string(places);
    return parse(unit.data(), unit.data() + unit.size());
  }
  std::string kept = whole.substr(0, whole.size() - places);
  const std::string dropped = whole.substr(whole.size() - places);
  const bool rest_zero = dropped.find_first_not_of('0', 1) == std::string::npos &&
                         fraction.find_first_not_of('0') == std::string::npos;
  bool up = dropped[0] > '5' || (dropped[0] == '5' && !rest_zero);
  if (dropped[0] == '5' && rest_zero) up = (kept.back() - '0') % 2 == 1;
  if (up) {
    int i = static_cast<int>(kept.size()) - 1;
    while (i >= 0 && kept[i] == '9') kept[i--] = '0';
    if (i < 0) kept.insert(kept.begin(), '1');
    else ++kept[i];
  }
  const std::string number = (x < 0 ? "-" : "") + kept + "e" + std::to_string(places);
  const double rounded = parse(number.data(), number.data() + number.size());
  if (std::isinf(rounded)) throw ValueError(QStringLiteral("rounded value too large to represent"));
  return rounded;
}

}  // namespace

double round_half_even(double x, int ndigits) {
  if (!std::isfinite(x) || x == 0.0 || ndigits > NDIGITS_MAX) return x;
  if (ndigits < NDIGITS_MIN) return 0.0 * x;
  if (ndigits < 0) {
    if (std::fabs(x) < 1.0) return std::copysign(0.0, x);
    return round_integer_digits(x, -ndigits);
  }
  // Fixed-precision formatting rounds the exact binary value, ties to even.
  char buf[700];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, ndigits);
  return parse(buf, end);
}

double round_half_even(double x) {
  if (!std::isfinite(x)) return x;
  return std::nearbyint(x);
}

}  // namespace zel::pyround
