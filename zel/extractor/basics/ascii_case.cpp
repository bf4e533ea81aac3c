/*
 * Finds lower-case ASCII words in a text by comparing characters in place, folding just A to Z of
 * the text. The search for several keys first marks their opening characters in a table, so the
 * full comparison runs only where a key can start.
 */
#include "zel/extractor/basics/ascii_case.h"

#include <array>

namespace zel::extractor {

namespace {

char16_t ascii_lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

}  // namespace

bool starts_with_ignoring_case(QStringView text, qsizetype at, QLatin1StringView word) {
  if (at < 0 || text.size() - at < word.size()) return false;
  for (qsizetype k = 0; k < word.size(); ++k)
    if (ascii_lower(text[at + k].unicode()) != char16_t(uchar(word[k].toLatin1()))) return false;
  return true;
}

bool holds_any_ignoring_case(QStringView text, const std::vector<QLatin1StringView>& keys) {
  // One walk over the text for all the keys: most places start none of them.
  std::array<bool, 128> starts{};
  for (const QLatin1StringView key : keys)
    if (!key.isEmpty()) starts[std::size_t(uchar(key.front().toLatin1())) & 0x7f] = true;
  for (qsizetype at = 0; at < text.size(); ++at) {
    const char16_t c = ascii_lower(text[at].unicode());
    // The table has 128 places, so larger characters must be turned away before it is indexed.
    if (c >= 128 || !starts[c]) continue;
    for (const QLatin1StringView key : keys)
      if (!key.isEmpty() && char16_t(uchar(key.front().toLatin1())) == c && starts_with_ignoring_case(text, at, key))
        return true;
  }
  return false;
}

}  // namespace zel::extractor
