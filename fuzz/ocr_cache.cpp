// An OCR cache file as found on disk (maybe cut short or edited): read, and
// what is read written again.
#include "fuzz/fuzz_input.h"
#include "zel/extractor/ocr/ocr_cache.h"

namespace ex = zel::extractor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::fresh_scratch_dir();
  const QString path = fuzz::write_scratch(QStringLiteral("page.json"), fuzz::bytes(data, size));
  if (const auto page = ex::_cache_get(path)) ex::_cache_json(*page);
  return 0;
}
