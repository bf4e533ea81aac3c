// Decimal text as Python's Decimal reads it; what is read prints back to an
// equal value.
#include "fuzz/fuzz_input.h"
#include "zel/decimal/decimal.h"
#include "zel/errors.h"

#include <string_view>

using zel::Decimal;

namespace {

void exercise(const Decimal& d) {
  const QString printed = d.to_string();
  const auto again = Decimal::parse(QStringView(printed));
  if (!again || !(*again == d) || again->to_string() != printed) __builtin_trap();
  try {
    d.fixed(2, true, true);
    d.quantize(-2, Decimal::Rounding::HalfUp);
    (void)(d + d);
    (void)(d - Decimal(1));
    (void)(d * 100);
    (void)(d <=> Decimal(0));
    d.to_double();
    d.hash();
  } catch (const zel::ValueError&) {
    // More than 28 significant digits: refused, never wrong.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  if (const auto d = Decimal::parse(raw)) exercise(*d);
  const QString text = fuzz::text(data, size);
  if (const auto d = Decimal::parse(QStringView(text))) exercise(*d);
  try {
    Decimal::from_text(QStringView(text));
  } catch (const zel::ValueError&) {
  }
  return 0;
}
