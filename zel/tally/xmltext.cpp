/*
 * Escapes text on its way into Tally XML, and cleans and reads what comes back. Cleaning runs in
 * two steps: a scan finds the first place that would change, and only from there on is the text
 * rewritten. Both steps rest on the same tests for control characters and references, so they must
 * go on agreeing on what is removed. Reading an import reply draws its counters, messages, status
 * and a short excerpt from the same text, each by its own search.
 */
#include "zel/tally/xmltext.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <limits>

#include "zel/tally/html_unescape.h"

namespace zel::tally {

namespace {

bool is_removed_control(char16_t c) { return c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r'; }

bool is_hex_digit(QChar c) {
  const char16_t u = c.unicode();
  return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// Accepts the decimal digits of every script, not just 0 to 9, which is why their value is taken
// with digitValue().
bool is_decimal_digit(QChar c) { return c.category() == QChar::Number_DecimalDigit; }

// Length of the numeric character reference at `at` ("&#65;", "&#x1F;"), or 0;
// `removed` tells whether it stands for a control character that must go.
qsizetype char_ref_at(const QString& text, qsizetype at, bool& removed) {
  const qsizetype n = text.size();
  if (at + 2 >= n || text[at + 1] != u'#') return 0;
  qsizetype i = at + 2;
  const bool hex = text[i] == u'x' || text[i] == u'X';
  if (hex) ++i;
  const qsizetype start = i;
  unsigned long long code = 0;
  while (i < n && (hex ? is_hex_digit(text[i]) : is_decimal_digit(text[i]))) {
    const char16_t u = text[i].unicode();
    const int digit = !hex ? text[i].digitValue() : u <= u'9' ? u - u'0' : (u | 0x20) - u'a' + 10;
    // The code stops growing once it reaches 1000000, so a long run of digits cannot overflow; a
    // value that large is far from the control range, so the result stays right. For "&#x1F;" the
    // digits give 1, then 1 * 16 + 15 = 31, which is removed, and the length returned is 6.
    if (code < 1000000) code = code * (hex ? 16 : 10) + static_cast<unsigned>(digit);
    ++i;
  }
  // Without a digit or the closing semicolon this is no reference. `removed` is left untouched
  // then, so callers set it to false beforehand.
  if (i == start || i >= n || text[i] != u';') return 0;
  removed = code < 32 && code != 9 && code != 10 && code != 13;
  return i + 1 - at;
}

// Reads the first match only, and gives 0 when the element is absent. The limit is tested before
// multiplying, and once the value reaches the largest one it stays there for all further digits.
long long first_counter(const QString& resp, const QRegularExpression& counter) {
  const auto m = counter.match(resp);
  if (!m.hasMatch()) return 0;
  long long value = 0;
  const QString digits = m.captured(1);
  // A count beyond any real reply's stays at the largest one rather than overflow.
  constexpr long long most = std::numeric_limits<long long>::max();
  for (QChar c : digits)
    if (c != u'-') value = value > (most - 9) / 10 ? most : value * 10 + c.digitValue();
  // The sign is applied last; the negative of the largest value still fits.
  return digits.startsWith(u'-') ? -value : value;
}

}  // namespace

// Each character is looked at once, so the ampersand of an inserted reference is not escaped
// again: "a&<" becomes "a&amp;&lt;". A missing value and an empty one both give an empty text.
QString esc(const std::optional<QString>& s) {
  if (!s || s->isEmpty()) return QString();
  QString out;
  out.reserve(s->size() + 16);
  for (QChar c : *s) {
    switch (c.unicode()) {
      case u'&': out += QLatin1String("&amp;"); break;
      case u'<': out += QLatin1String("&lt;"); break;
      case u'>': out += QLatin1String("&gt;"); break;
      case u'"': out += QLatin1String("&quot;"); break;
      case u'\'': out += QLatin1String("&#x27;"); break;
      default: out += c;
    }
  }
  return out;
}

namespace {

// The characters sanitize() has to look at; everything else is copied as is.
inline bool needs_look(char16_t c) { return c < 0x20 || c == u'&'; }

// The first place where sanitize() changes the text, or -1.
qsizetype first_removal(const QString& text) {
  const QChar* data = text.constData();
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = data[i].unicode();
    if (!needs_look(c)) continue;
    if (is_removed_control(c)) return i;
    if (c == u'&') {
      bool removed = false;
      const qsizetype len = char_ref_at(text, i, removed);
      if (removed) return i;
      // Skips a reference that stays; the loop's own step adds the last 1. A bare ampersand has
      // length 0 and is passed like any other character.
      if (len) i += len - 1;
    }
  }
  return -1;
}

// Copies `source` from `from` on into `out`, which may be the same buffer: the
// text only shrinks, so writing never overtakes reading.
qsizetype clean_into(const QString& source, qsizetype from, QChar* out) {
  // References go first and raw characters second; one left-to-right pass does
  // both, because a reference that stays holds no control character.
  const QChar* data = source.constData();
  const qsizetype n = source.size();
  // Both positions start at `from`: the caller has the text before it in place already. For
  // "a&#1;b" cleaned from 1, the four characters of the reference are skipped, "b" moves from 5 to
  // 1, and the new length 2 is returned.
  qsizetype w = from;
  qsizetype i = from;
  const auto keep = [&](qsizetype start, qsizetype end) {
    // Source and target may overlap in one buffer, which memmove allows and memcpy does not. Until
    // something has been removed in place, the two addresses are equal and nothing is moved.
    if (out + w != data + start) std::memmove(out + w, data + start, sizeof(QChar) * static_cast<size_t>(end - start));
    w += end - start;
  };
  while (i < n) {
    const qsizetype run = i;
    while (i < n && !needs_look(data[i].unicode())) ++i;
    keep(run, i);
    if (i >= n) break;
    const char16_t c = data[i].unicode();
    if (c == u'&') {
      bool removed = false;
      const qsizetype len = char_ref_at(source, i, removed);
      if (len) {
        if (!removed) keep(i, i + len);
        i += len;
        continue;
      }
    }
    // An ampersand that starts no complete reference also arrives here and is kept.
    if (!is_removed_control(c)) keep(i, i + 1);
    ++i;
  }
  return w;
}

}  // namespace

QString sanitize(const QString& xml_text) {
  const qsizetype first = first_removal(xml_text);
  if (first < 0) return xml_text;
  QString out(xml_text.size(), Qt::Uninitialized);
  // clean_into() writes only from `first` on, so the unchanged start has to be copied here.
  std::copy(xml_text.constData(), xml_text.constData() + first, out.data());
  out.truncate(clean_into(xml_text, first, out.data()));
  return out;
}

QString sanitize(QString&& xml_text) {
  const qsizetype first = first_removal(xml_text);
  if (first < 0) return std::move(xml_text);
  // On a shared text data() would make a full copy before cleaning, so the copying overload does
  // the work and the other holders keep their text.
  if (!xml_text.isDetached()) return sanitize(static_cast<const QString&>(xml_text));
  // data() of an unshared text is the text's own buffer: no copy is made.
  const QString& source = xml_text;
  xml_text.truncate(clean_into(source, first, xml_text.data()));
  return std::move(xml_text);
}

ImportResult parse_import_response(const QString& resp) {
  static const QRegularExpression line_error(QStringLiteral("<LINEERROR>(.*?)</LINEERROR>"),
                                             QRegularExpression::DotMatchesEverythingOption);
  ImportResult result;
  // Messages are gathered before the counters because their number stands in for an error count of
  // 0: two LINEERROR elements and no ERRORS give 2.
  for (auto it = line_error.globalMatch(resp); it.hasNext();) result.messages << html_unescape(it.next().captured(1));
  const auto counter = [](const char* tag) {
    return QRegularExpression(QStringLiteral("<%1>\\s*(-?\\d+)\\s*</%1>").arg(QLatin1String(tag)),
                              QRegularExpression::UseUnicodePropertiesOption);
  };
  static const QRegularExpression created = counter("CREATED"), altered = counter("ALTERED"),
                                  deleted = counter("DELETED"), ignored = counter("IGNORED"),
                                  errors = counter("ERRORS"), exceptions = counter("EXCEPTIONS");
  result.created = first_counter(resp, created);
  result.altered = first_counter(resp, altered);
  result.deleted = first_counter(resp, deleted);
  result.ignored = first_counter(resp, ignored);
  const long long error_count = first_counter(resp, errors);
  result.errors = error_count != 0 ? error_count : result.messages.size();
  result.exceptions = first_counter(resp, exceptions);
  result.raw = first_chars(resp, 2000);
  result.status = header_status(resp);
  return result;
}

QString header_status(QStringView reply) {
  const qsizetype header_end = reply.indexOf(QStringLiteral("</HEADER>"));
  const qsizetype body = reply.indexOf(QStringLiteral("<BODY"));
  // A header end that comes after the body has begun belongs to the content, not to the envelope.
  if (header_end < 0 || (body >= 0 && body < header_end)) return QString();
  const QStringView header = reply.left(header_end);
  const qsizetype open = header.indexOf(QStringLiteral("<STATUS>"));
  if (open < 0) return QString();
  const qsizetype close = header.indexOf(QStringLiteral("</STATUS>"), open);
  if (close < 0) return QString();
  // 8 is the length of "<STATUS>". In "<HEADER><STATUS> 1 </STATUS></HEADER>" the tag opens at 8
  // and closes at 19, so the 3 characters from 16 are taken and trimmed to "1".
  return header.mid(open + 8, close - open - 8).trimmed().toString();
}

QString first_chars(const QString& text, qsizetype n) {
  qsizetype units = 0;
  // A full surrogate pair advances two units but counts as one character; a lone surrogate counts
  // as one by itself. With n = 2, a letter followed by a pair yields three units.
  for (qsizetype chars = 0; chars < n && units < text.size(); ++chars)
    units += text[units].isHighSurrogate() && units + 1 < text.size() && text[units + 1].isLowSurrogate() ? 2 : 1;
  return text.left(units);
}

}  // namespace zel::tally
