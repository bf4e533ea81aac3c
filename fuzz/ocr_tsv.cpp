// The OCR engine's tab-separated word table, as a broken or hostile engine
// might write it. The first byte picks the resolution.
#include "fuzz/fuzz_input.h"
#include "zel/errors.h"
#include "zel/extractor/ocr/page_ocr.h"

namespace ex = zel::extractor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const int dpis[] = {72, 150, 200, 300, 400, 600, 1, 1200};
  const int dpi = dpis[data[0] % 8];
  const std::vector<ex::VRule> rules = {ex::VRule{200, 100, 700}, ex::VRule{400, 0, 842}};
  try {
    ex::_tsv_words(fuzz::bytes(data + 1, size - 1), dpi, rules);
    ex::_tsv_words(fuzz::bytes(data + 1, size - 1), dpi, {});
  } catch (const zel::RuntimeError&) {
    // A table without the expected columns is refused by name.
  }
  return 0;
}
