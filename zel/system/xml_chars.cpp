/*
 * Filters text one UTF-16 unit at a time: clean scans for the first unit that holds refuses, and
 * starts a filtered copy only from there.
 */
#include "zel/system/xml_chars.h"

namespace zel::xml_chars {

namespace {

// Whether the UTF-16 unit at `i` is a character XML can hold.
bool holds(const QChar* data, qsizetype n, qsizetype i, Controls controls) {
  const char16_t c = data[i].unicode();
  if (c < 0x20) return c == u'\t' || c == u'\n' || c == u'\r' || (controls == Controls::Keep && c != 0);
  if (c < 0xD800) return true;
  // Each half of a pair checks its neighbour: D83D DE00 stays whole, a lone D83D goes.
  if (QChar::isHighSurrogate(c)) return i + 1 < n && data[i + 1].isLowSurrogate();
  if (QChar::isLowSurrogate(c)) return i > 0 && data[i - 1].isHighSurrogate();
  return c != 0xFFFE && c != 0xFFFF;
}

}  // namespace

QString clean(const QString& text, Controls controls) {
  const QChar* data = text.constData();
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n && holds(data, n, i, controls)) ++i;
  if (i == n) return text;
  QString out;
  // The unit at i is dropped, so at most n - 1 remain.
  out.reserve(n - 1);
  out.append(data, i);
  for (++i; i < n; ++i)
    if (holds(data, n, i, controls)) out.append(data[i]);
  return out;
}

}  // namespace zel::xml_chars
