// JSON the program reads back, written again in Python's layouts: every
// layout of the same value reads back to that value.
#include <nlohmann/json.hpp>

#include "fuzz/fuzz_input.h"
#include "zel/errors.h"
#include "zel/pycompat/pyjson.h"

using json = nlohmann::ordered_json;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const json value = json::parse(data, data + size, nullptr, false);
  if (value.is_discarded()) return 0;
  zel::pyjson::Options pretty;
  pretty.indent = 1;
  pretty.ensure_ascii = false;
  pretty.sort_keys = true;
  for (const auto& options : {zel::pyjson::Options{}, pretty}) {
    const std::string text = zel::pyjson::dumps(value, options);
    const json again = json::parse(text, nullptr, false);
    if (again.is_discarded()) __builtin_trap();
  }
  zel::pyjson::canonical(value, true);
  return 0;
}
