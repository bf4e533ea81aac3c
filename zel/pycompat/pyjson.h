#pragma once
// JSON text laid out byte for byte as Python's json.dumps writes it.
//
// Numbers: integers as integers; doubles as Python's repr (shortest text that
// reads back to the same double: 1.0, 1e+16, 0.0001, 1e-05), NaN and the
// infinities as NaN, Infinity and -Infinity. Strings are UTF-8; a byte that is
// not valid UTF-8 is written as U+FFFD. Binary values have no JSON form and raise
// ValueError, as Python raises for bytes.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>

namespace zel::pyjson {

struct Options {
  // none: everything on one line; N: a line break before every member and item,
  // indented N spaces per level (0: line breaks, no spaces). Empty objects and
  // lists stay "{}" and "[]".
  std::optional<int> indent;
  // true: every character outside ASCII (and DEL) as \uXXXX with lower-case hex,
  // a character beyond U+FFFF as its surrogate pair. false: written as UTF-8.
  bool ensure_ascii = true;
  // Members of every object in code point order of their names.
  bool sort_keys = false;
  // (item separator, key separator); none gives Python's defaults:
  // (", ", ": ") on one line, (",", ": ") when indented.
  std::optional<std::pair<std::string, std::string>> separators;
};

// json.dumps(value, indent=..., ensure_ascii=..., sort_keys=..., separators=...).
std::string dumps(const nlohmann::ordered_json& value, const Options& options = {});

// The canonical compact form: json.dumps(value, sort_keys=True,
// separators=(",", ":"), ensure_ascii=ensure_ascii).
std::string canonical(const nlohmann::ordered_json& value, bool ensure_ascii = false);

// Python's repr(float): shortest round-trip text ("1.0", "1e+16", "1e-05",
// "0.1"); "inf", "-inf" and "nan" for the non-finite values.
std::string float_repr(double x);

}  // namespace zel::pyjson
