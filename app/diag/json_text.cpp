/*
 * Turns a JSON value into text by walking it recursively and appending to one string. write
 * chooses the form by type and calls itself for members and elements. Keys and strings both go
 * through write_string, which passes what is neither printable ASCII nor a short escape to
 * escape_unit.
 */
#include "app/diag/json_text.h"

#include <QString>
#include <limits>

namespace app::diag {
namespace {

// Takes four bits at a time from the top: 0x00e9 gives 0, 0, e and 9.
void escape_unit(std::string& out, char16_t unit) {
  static const char digits[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += digits[(unit >> shift) & 15];
}

void write_string(std::string& out, const std::string& utf8) {
  out += '"';
  // Decoding through QString turns broken UTF-8 into U+FFFD instead of failing.
  const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
  // Goes by UTF-16 units, so a character above U+FFFF comes out as two escapes, one for each
  // surrogate.
  for (QChar qc : text) {
    const char16_t c = qc.unicode();
    switch (c) {
      case u'"': out += "\\\""; break;
      case u'\\': out += "\\\\"; break;
      case u'\n': out += "\\n"; break;
      case u'\r': out += "\\r"; break;
      case u'\t': out += "\\t"; break;
      case u'\b': out += "\\b"; break;
      case u'\f': out += "\\f"; break;
      default:
        if (c >= 0x20 && c < 0x7f)
          out += char(c);
        else
          escape_unit(out, c);
    }
  }
  out += '"';
}

void write(std::string& out, const nlohmann::ordered_json& v) {
  using Kind = nlohmann::ordered_json::value_t;
  switch (v.type()) {
    case Kind::object: {
      out += '{';
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out += ", ";
        first = false;
        write_string(out, it.key());
        out += ": ";
        write(out, it.value());
      }
      out += '}';
      return;
    }
    case Kind::array: {
      out += '[';
      for (size_t i = 0; i < v.size(); ++i) {
        if (i) out += ", ";
        write(out, v[i]);
      }
      out += ']';
      return;
    }
    case Kind::string:
      write_string(out, v.get_ref<const std::string&>());
      return;
    case Kind::binary: {
      // The bytes 0x41 0x42 become "b'AB'"; bytes that are not valid UTF-8 turn into U+FFFD in
      // write_string.
      std::string shown = "b'";
      for (auto byte : v.get_binary()) shown += char(byte);
      write_string(out, shown + "'");
      return;
    }
    case Kind::number_float: {
      const double d = v.get<double>();
      // Only NaN differs from itself. These three are spelled out because dump would write null
      // for them.
      if (d != d) out += "NaN";
      else if (d == std::numeric_limits<double>::infinity()) out += "Infinity";
      else if (d == -std::numeric_limits<double>::infinity()) out += "-Infinity";
      else out += v.dump();
      return;
    }
    default:
      out += v.dump();
  }
}

}  // namespace

std::string json_text(const nlohmann::ordered_json& value) {
  std::string out;
  write(out, value);
  return out;
}

}  // namespace app::diag
