// HTML tables saved as .xls: the tokenizer with the table collector, and both
// character-reference decoders.
#include "fuzz/fuzz_input.h"
#include "zel/sheet_import/html_table.h"
#include "zel/tally/html_unescape.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString doc = fuzz::text(data, size);
  zel::sheet_import::Tables tables;
  zel::sheet_import::parse_html(doc, tables);
  zel::sheet_import::unescape_html(doc);
  zel::tally::html_unescape(doc);
  return 0;
}
