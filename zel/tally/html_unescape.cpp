/*
 * Scans the text once from left to right, copying ordinary characters and replacing each "&"
 * reference with its decoded characters. It works on UTF-32 so that one index step is one code
 * point, and writes UTF-16 back through append_code_point. Numeric references go to numeric_value
 * and named ones to named_value. Decoded output is not scanned again, so "&amp;lt;" becomes "&lt;"
 * and no further.
 */
#include "zel/tally/html_unescape.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace zel::tally {

namespace {

#include "zel/tally/html_entities.inc"

bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_ascii_hex(char32_t c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The characters a reference name may not hold.
bool ends_name(char32_t c) {
  return c == '\t' || c == '\n' || c == '\f' || c == ' ' || c == '<' || c == '&' || c == '#' || c == ';';
}

// Binary search, so NAMED_REFERENCES must stay sorted in strcmp order. Where a name ends in ";",
// that character is part of the key. Returns null for an unknown name.
const char* named_value(const std::string& name) {
  const auto* begin = std::begin(NAMED_REFERENCES);
  const auto* end = std::end(NAMED_REFERENCES);
  const auto* it = std::lower_bound(begin, end, name,
                                    [](const NamedReference& r, const std::string& n) { return std::strcmp(r.name, n.c_str()) < 0; });
  return it != end && name == it->name ? it->utf8 : nullptr;
}

// QString holds UTF-16, so a code point above 0xffff becomes two units: 0x1F600 gives 0xD83D,
// 0xDE00.
void append_code_point(QString& out, char32_t c) {
  if (c > 0xffff) {
    out += QChar::highSurrogate(c);
    out += QChar::lowSurrogate(c);
  } else {
    out += QChar(static_cast<char16_t>(c));
  }
}

QString numeric_value(const std::u32string& digits, bool hex) {
  // Codes beyond Unicode all give the replacement character; stop counting there.
  unsigned long long code = 0;
  for (char32_t d : digits) {
    // OR with 0x20 folds a hex letter to lower case: 'F' becomes 'f', then 'f' - 'a' + 10 = 15.
    const unsigned v = is_ascii_digit(d) ? d - '0' : (d | 0x20) - 'a' + 10;
    code = code * (hex ? 16 : 10) + v;
    if (code > 0x10ffff) break;
  }
  // The replacement table comes first, so a code listed there wins over the surrogate, range and
  // dropped checks below.
  for (const auto& r : REPLACED_REFERENCES)
    if (r.code == code) return QString(QChar(static_cast<char16_t>(r.replacement)));
  if ((code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff) return QString(QChar(0xfffd));
  if (std::find(std::begin(DROPPED_CODE_POINTS), std::end(DROPPED_CODE_POINTS), code) != std::end(DROPPED_CODE_POINTS))
    return QString();
  QString out;
  append_code_point(out, static_cast<char32_t>(code));
  return out;
}

}  // namespace

QString html_unescape(const QString& text) {
  if (!text.contains(u'&')) return text;
  const std::u32string s = text.toStdU32String();
  QString out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] != '&') {
      append_code_point(out, s[i++]);
      continue;
    }
    size_t j = i + 1;
    if (j < s.size() && s[j] == '#') {
      const bool hex = j + 1 < s.size() && (s[j + 1] == 'x' || s[j + 1] == 'X');
      size_t k = j + (hex ? 2 : 1);
      const size_t start = k;
      while (k < s.size() && (hex ? is_ascii_hex(s[k]) : is_ascii_digit(s[k]))) ++k;
      if (k == start) {  // "&#" or "&#x" without digits is no reference
        out += u'&';
        ++i;
        continue;
      }
      out += numeric_value(s.substr(start, k - start), hex);
      if (k < s.size() && s[k] == ';') ++k;
      i = k;
      continue;
    }
    size_t k = j;
    while (k < s.size() && k - j < 32 && !ends_name(s[k])) ++k;
    // A bare "&", as in "A & B", stays as written.
    if (k == j) {
      out += u'&';
      ++i;
      continue;
    }
    if (k < s.size() && s[k] == ';') ++k;
    const std::u32string ref = s.substr(j, k - j);
    const bool ascii = std::all_of(ref.begin(), ref.end(), [](char32_t c) { return c < 128; });
    const std::string name = ascii ? std::string(ref.begin(), ref.end()) : std::string();
    const char* value = ascii ? named_value(name) : nullptr;
    if (value) {
      out += QString::fromUtf8(value);
    } else {
      // The longest known name at the start (HTML allows some without ";"),
      // the rest as written.
      size_t matched = 0;
      // ref has at least one character, so size() - 1 cannot wrap. For "&notit;" the loop tries
      // "notit", "noti", then "not"; if that is the longest known start, the result is "¬it;".
      // One-character starts are not tried.
      for (size_t x = ref.size() - 1; x > 1; --x) {
        bool ok = std::all_of(ref.begin(), ref.begin() + x, [](char32_t c) { return c < 128; });
        if (ok && (value = named_value(std::string(ref.begin(), ref.begin() + x)))) {
          matched = x;
          break;
        }
      }
      if (value) {
        out += QString::fromUtf8(value);
        for (size_t y = matched; y < ref.size(); ++y) append_code_point(out, ref[y]);
      } else {
        out += u'&';
        for (char32_t c : ref) append_code_point(out, c);
      }
    }
    i = k;
  }
  return out;
}

}  // namespace zel::tally
