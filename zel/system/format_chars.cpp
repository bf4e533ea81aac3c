/*
 * Drops invisible format characters from text, testing one UTF-16 unit at a time.
 */
#include "zel/system/format_chars.h"

#include <algorithm>

namespace zel::format_chars {

QString strip(const QString& text) {
  const auto format = [](QChar c) { return is_format(c.unicode()); };
  if (std::none_of(text.cbegin(), text.cend(), format)) return text;
  // Shares its data with `text` until removeIf detaches it.
  QString out = text;
  out.removeIf(format);
  return out;
}

}  // namespace zel::format_chars
