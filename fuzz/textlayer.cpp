// PDF files as the text-layer reader opens them: characters, drawn edges,
// image boxes and words of the first pages.
#include <algorithm>

#include "fuzz/fuzz_input.h"
#include "zel/pdf/textlayer.h"

namespace tl = zel::textlayer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = fuzz::write_scratch(QStringLiteral("statement.pdf"), fuzz::bytes(data, size));
  try {
    const auto doc = tl::Document::open(path);
    const int pages = std::min(doc->page_count(), 4);
    for (int i = 0; i < pages; ++i) {
      doc->page_size(i);
      const auto chars = doc->chars(i);
      doc->edges(i);
      doc->images(i);
      tl::words(chars, 3, 3);
      doc->release_page(i);
    }
  } catch (const zel::Error&) {
  }
  return 0;
}
