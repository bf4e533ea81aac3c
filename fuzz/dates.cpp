// Dates as statements, cells and Tally print them, in both reading modes.
#include "fuzz/fuzz_input.h"
#include "zel/statement/parse_utils.h"

namespace pu = zel::parse_utils;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = fuzz::text(data, size);
  for (const bool ocr : {false, true}) {
    if (const auto d = pu::parse_date(text, ocr); d && !d->isValid()) __builtin_trap();
  }
  pu::ocr_fix_date(text);
  pu::find_date_prefix(text);
  if (const auto d = pu::parse_tally_date(text)) {
    if (!d->isValid()) __builtin_trap();
    pu::fmt_tally_date(*d);
  }
  return 0;
}
