// The reply to an "Import Data" request.
#include "fuzz/fuzz_input.h"
#include "zel/tally/xmltext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto result = zel::tally::parse_import_response(zel::tally::sanitize(fuzz::text(data, size)));
  if (result.raw.size() > 2000) __builtin_trap();
  return 0;
}
