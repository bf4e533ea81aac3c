/*
 * Serialises a JSON tree to text by one recursive walk that appends to a single buffer. dumps
 * creates a Writer, which picks the separators once, then dispatches on each value's type; arrays
 * and objects call back into write one level deeper. Strings are decoded to code points and
 * encoded again, so malformed bytes are replaced before they reach the output. Doubles go through
 * float_repr, which can also be called alone and spells the non-finite values differently from the
 * JSON writer.
 */
#include "zel/pycompat/pyjson.h"

#include "zel/errors.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace zel::pyjson {

namespace {

using Json = nlohmann::ordered_json;

constexpr char32_t REPLACEMENT = 0xFFFD;

// Decodes one UTF-8 sequence at s[i], advancing i; a malformed sequence gives
// U+FFFD and consumes one byte.
char32_t next_code_point(const std::string& s, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  int length = 0;
  char32_t cp = 0;
  // The smallest code point that needs this length. It rejects overlong forms: C0 80 would decode
  // to 0, which is below 0x80.
  char32_t min = 0;
  if ((lead & 0xE0) == 0xC0) { length = 2; cp = lead & 0x1F; min = 0x80; }
  else if ((lead & 0xF0) == 0xE0) { length = 3; cp = lead & 0x0F; min = 0x800; }
  else if ((lead & 0xF8) == 0xF0) { length = 4; cp = lead & 0x07; min = 0x10000; }
  else { ++i; return REPLACEMENT; }
  // A sequence cut off by the end of the text skips just its lead byte, so E2 82 at the end gives
  // two replacement characters.
  if (i + length > s.size()) { ++i; return REPLACEMENT; }
  for (int k = 1; k < length; ++k) {
    const unsigned char c = byte(i + k);
    if ((c & 0xC0) != 0x80) { ++i; return REPLACEMENT; }
    cp = (cp << 6) | (c & 0x3F);
  }
  // Surrogates have no valid UTF-8 form, so they are refused along with overlong and out-of-range
  // values.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { ++i; return REPLACEMENT; }
  i += length;
  return cp;
}

// Expects cp to be at most 0x10FFFF, which next_code_point ensures. U+20AC becomes E2 82 AC.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Writes the low 16 bits as four digits, highest first; larger code points must be split into
// surrogates beforehand.
void append_u_escape(std::string& out, unsigned unit) {
  static const char HEX[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += HEX[(unit >> shift) & 0xF];
}

void append_string(std::string& out, const std::string& s, bool ensure_ascii) {
  out += '"';
  std::size_t i = 0;
  while (i < s.size()) {
    const char32_t cp = next_code_point(s, i);
    switch (cp) {
      // Each continue here goes on with the while loop, skipping the code below the switch.
      case U'"': out += "\\\""; continue;
      case U'\\': out += "\\\\"; continue;
      case U'\n': out += "\\n"; continue;
      case U'\r': out += "\\r"; continue;
      case U'\t': out += "\\t"; continue;
      case U'\b': out += "\\b"; continue;
      case U'\f': out += "\\f"; continue;
      default: break;
    }
    // Control characters without a short escape are escaped whatever ensure_ascii says, as JSON
    // forbids them raw.
    if (cp < 0x20) {
      append_u_escape(out, cp);
    } else if (ensure_ascii && cp >= 0x7F) {
      if (cp >= 0x10000) {
        // U+1F600 leaves v = 0xF600, whose upper bits give d83d and lower ten bits de00.
        const char32_t v = cp - 0x10000;
        append_u_escape(out, 0xD800 | (v >> 10));
        append_u_escape(out, 0xDC00 | (v & 0x3FF));
      } else {
        append_u_escape(out, cp);
      }
    } else {
      append_utf8(out, cp);
    }
  }
  out += '"';
}

std::string json_float(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "Infinity" : "-Infinity";
  return float_repr(x);
}

// Holds a reference to the options, so they must outlive the writer. The buffer is moved out by
// take, which ends the writer's use.
class Writer {
 public:
  explicit Writer(const Options& options) : options_(options) {
    if (options.separators) {
      item_separator_ = options.separators->first;
      key_separator_ = options.separators->second;
    } else {
      // When indented, a line break follows the comma, so a space there would trail at the end of
      // the line.
      item_separator_ = options.indent ? "," : ", ";
      key_separator_ = ": ";
    }
  }

  // level is the nesting depth of value itself. Each nested container adds a call, so stack use
  // grows with depth.
  void write(const Json& value, int level) {
    switch (value.type()) {
      case Json::value_t::null: out_ += "null"; return;
      case Json::value_t::boolean: out_ += value.get<bool>() ? "true" : "false"; return;
      case Json::value_t::number_integer: out_ += std::to_string(value.get<std::int64_t>()); return;
      // Unsigned values have their own case so that numbers above the signed 64-bit maximum keep
      // their value.
      case Json::value_t::number_unsigned: out_ += std::to_string(value.get<std::uint64_t>()); return;
      case Json::value_t::number_float: out_ += json_float(value.get<double>()); return;
      case Json::value_t::string:
        append_string(out_, value.get_ref<const std::string&>(), options_.ensure_ascii);
        return;
      case Json::value_t::array: write_array(value, level); return;
      case Json::value_t::object: write_object(value, level); return;
      case Json::value_t::binary:
      case Json::value_t::discarded: break;
    }
    throw ValueError(QStringLiteral("Object of type bytes is not JSON serializable"));
  }

  std::string take() { return std::move(out_); }

 private:
  // The text that goes between two items (and before the first, without the
  // separator) at the given nesting level.
  void open_item(bool first, int level) {
    if (!first) out_ += item_separator_;
    // Tests whether an indent was given, not whether it is nonzero, so 0 still breaks lines. A
    // negative indent counts as 0.
    if (options_.indent) {
      out_ += '\n';
      out_.append(static_cast<std::size_t>(std::max(0, *options_.indent) * level), ' ');
    }
  }

  void close(char bracket, int level) {
    if (options_.indent) {
      out_ += '\n';
      out_.append(static_cast<std::size_t>(std::max(0, *options_.indent) * level), ' ');
    }
    out_ += bracket;
  }

  void write_array(const Json& value, int level) {
    // Returning early keeps the line break of close out of an empty list.
    if (value.empty()) {
      out_ += "[]";
      return;
    }
    out_ += '[';
    bool first = true;
    for (const Json& item : value) {
      open_item(first, level + 1);
      first = false;
      write(item, level + 1);
    }
    close(']', level);
  }

  void write_object(const Json& value, int level) {
    if (value.empty()) {
      out_ += "{}";
      return;
    }
    // Sorting pointers leaves the value untouched and copies no members; they stay valid while
    // value is alive.
    std::vector<std::pair<const std::string*, const Json*>> members;
    members.reserve(value.size());
    for (auto it = value.begin(); it != value.end(); ++it) members.emplace_back(&it.key(), &it.value());
    // UTF-8 byte order is code point order, which is how Python sorts names.
    if (options_.sort_keys)
      std::stable_sort(members.begin(), members.end(),
                       [](const auto& a, const auto& b) { return *a.first < *b.first; });
    out_ += '{';
    bool first = true;
    for (const auto& [key, item] : members) {
      open_item(first, level + 1);
      first = false;
      append_string(out_, *key, options_.ensure_ascii);
      out_ += key_separator_;
      write(*item, level + 1);
    }
    close('}', level);
  }

  const Options& options_;
  std::string item_separator_;
  std::string key_separator_;
  std::string out_;
};

}  // namespace

std::string float_repr(double x) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  // Shortest round-trip digits, then Python's layout: positional while the
  // decimal exponent is within [-4, 16), else d.ddde+XX with at least two
  // exponent digits.
  char buf[64];
  // With no precision given, to_chars yields the shortest digits that read back exactly: 1234.5
  // becomes 1.2345e+03.
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  const std::string text(buf, end);
  const bool negative = text[0] == '-';
  const std::string::size_type e = text.find('e');
  std::string digits;
  for (std::string::size_type i = negative ? 1 : 0; i < e; ++i)
    if (text[i] != '.') digits += text[i];
  const int exponent = std::atoi(text.c_str() + e + 1);
  // For 1234.5 the digits are 12345 and the exponent is 3, so point is 4 and the result is 1234.5.
  const int point = exponent + 1;  // digits before the decimal point
  std::string out = negative ? "-" : "";
  // In terms of point, 1e-05 has -4 and 1e16 has 17, so both take the exponent form, while 0.0001
  // has -3 and stays positional.
  if (point <= -4 || point > 16) {
    out += digits[0];
    if (digits.size() > 1) out += '.' + digits.substr(1);
    const int magnitude = std::abs(exponent);
    out += exponent < 0 ? "e-" : "e+";
    if (magnitude < 10) out += '0';
    out += std::to_string(magnitude);
  } else if (point <= 0) {
    out += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (point >= static_cast<int>(digits.size())) {
    // The digits end before the decimal point, so zeros fill the gap: 100.0 has the digit 1 and
    // point 3. The added ".0" keeps the number a float when read back.
    out += digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0') + ".0";
  } else {
    out += digits.substr(0, point) + '.' + digits.substr(point);
  }
  return out;
}

std::string dumps(const nlohmann::ordered_json& value, const Options& options) {
  Writer writer(options);
  writer.write(value, 0);
  return writer.take();
}

// Sorted names and no spaces make the text independent of member order: {"b": 1, "a": 2} gives
// {"a":2,"b":1}.
std::string canonical(const nlohmann::ordered_json& value, bool ensure_ascii) {
  return dumps(value, Options{.indent = std::nullopt,
                              .ensure_ascii = ensure_ascii,
                              .sort_keys = true,
                              .separators = std::make_pair(std::string(","), std::string(":"))});
}

}  // namespace zel::pyjson
