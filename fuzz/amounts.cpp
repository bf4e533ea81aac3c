// Amounts as printed in cells and statements, in both reading modes, and the
// references and words taken from narrations.
#include "fuzz/fuzz_input.h"
#include "zel/statement/parse_utils.h"

namespace pu = zel::parse_utils;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = fuzz::text(data, size);
  for (const bool ocr : {false, true}) {
    const auto [amount, mark] = pu::parse_amount(text, ocr);
    // An amount is never negative and always has two places.
    if (amount && (amount->is_negative() && !amount->is_zero())) __builtin_trap();
    if (amount && amount->exponent() != -2) __builtin_trap();
    if (!mark.isEmpty() && mark != u"DR" && mark != u"CR") __builtin_trap();
  }
  pu::looks_like_amount(text);
  pu::extract_refs(text);
  pu::norm_words(text);
  return 0;
}
