/*
 * Splits an HTML text into tags and text in one forward pass and gathers table rows from them. The
 * tokenizer calls its handler in document order, and the table collector is one such handler: a
 * row tag opens a row, a cell tag starts gathering text, and the end tags store the cell and then
 * the row. Text waits until the next markup before it is decoded and handed over, so a character
 * reference is decoded in one piece. Broken markup raises no error; it is kept as text or passed
 * over.
 */
#include "zel/sheet_import/html_table.h"

#include <QHash>

#include "zel/sheet_import/sheet_rows.h"

namespace zel::sheet_import {
namespace {

bool is_ascii_letter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool is_tag_space(QChar c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// The named references that statement pages use; each also reads without its
// semicolon, as browsers allow for these old names.
const QHash<QString, QString>& named_references() {
  // Names are matched with their case, so "&AMP;" is not found and stays as written.
  static const QHash<QString, QString> table = {
      {"amp", "&"},       {"lt", "<"},        {"gt", ">"},        {"quot", "\""},     {"apos", "'"},
      {"nbsp", "\u00A0"}, {"copy", "\u00A9"}, {"reg", "\u00AE"},  {"trade", "\u2122"}, {"deg", "\u00B0"},
      {"pound", "\u00A3"}, {"euro", "\u20AC"}, {"yen", "\u00A5"}, {"cent", "\u00A2"}, {"sect", "\u00A7"},
      {"para", "\u00B6"}, {"middot", "\u00B7"}, {"bull", "\u2022"}, {"hellip", "\u2026"},
      {"ndash", "\u2013"}, {"mdash", "\u2014"}, {"lsquo", "\u2018"}, {"rsquo", "\u2019"},
      {"ldquo", "\u201C"}, {"rdquo", "\u201D"}, {"laquo", "\u00AB"}, {"raquo", "\u00BB"},
      {"times", "\u00D7"}, {"divide", "\u00F7"}, {"plusmn", "\u00B1"}, {"frac12", "\u00BD"},
      {"frac14", "\u00BC"}, {"frac34", "\u00BE"}, {"ensp", "\u2002"}, {"emsp", "\u2003"},
      {"thinsp", "\u2009"}, {"shy", "\u00AD"}, {"iexcl", "\u00A1"}, {"iquest", "\u00BF"},
  };
  return table;
}

// Code points that a numeric reference may not name are read as browsers do:
// 80-9F as Windows-1252, the rest as the replacement character.
QString numeric_reference(uint code) {
  // Indexed by code minus 0x80: "&#150;" is 0x96, entry 22, an en dash. The five codes without a
  // Windows-1252 character keep their own value.
  static const char16_t cp1252[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                      0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  if (code >= 0x80 && code < 0xA0) return QString(QChar(cp1252[code - 0x80]));
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return QString(QChar(0xFFFD));
  const char32_t c = code;
  return QString::fromUcs4(&c, 1);
}

// name="value", name='value', name=value or a bare name; names lower-cased.
HtmlAttributes parse_attributes(const QString& text) {
  HtmlAttributes attributes;
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    while (i < n && (is_tag_space(text[i]) || text[i] == u'/')) ++i;
    const qsizetype name_start = i;
    while (i < n && !is_tag_space(text[i]) && text[i] != u'=' && text[i] != u'/') ++i;
    // An empty name means the end of the text or a stray "=". Stopping here keeps the attributes
    // read so far, and the loop could not move past that "=" otherwise.
    if (i == name_start) break;
    const QString name = text.mid(name_start, i - name_start).toLower();
    while (i < n && is_tag_space(text[i])) ++i;
    QString value;
    if (i < n && text[i] == u'=') {
      ++i;
      while (i < n && is_tag_space(text[i])) ++i;
      if (i < n && (text[i] == u'"' || text[i] == u'\'')) {
        const QChar quote = text[i++];
        const qsizetype close = text.indexOf(quote, i);
        // A quote that never closes gives the value the rest of the text; the position then lies
        // past the end, which ends the loop.
        const qsizetype value_end = close < 0 ? n : close;
        value = text.mid(i, value_end - i);
        i = value_end + 1;
      } else {
        // An unquoted value ends only at a blank, so the slashes of a path stay in it.
        const qsizetype value_start = i;
        while (i < n && !is_tag_space(text[i])) ++i;
        value = text.mid(value_start, i - value_start);
      }
    }
    attributes.emplace_back(name, unescape_html(value));
  }
  return attributes;
}

}  // namespace

// Works from left to right and never rescans what it has decoded, so "&amp;lt;" becomes "&lt;" and
// not "<".
QString unescape_html(const QString& text) {
  if (!text.contains(u'&')) return text;
  QString out;
  out.reserve(text.size());
  qsizetype i = 0;
  while (i < text.size()) {
    if (text[i] != u'&') {
      out.append(text[i++]);
      continue;
    }
    qsizetype j = i + 1;
    if (j < text.size() && text[j] == u'#') {
      ++j;
      const bool hex = j < text.size() && (text[j] == u'x' || text[j] == u'X');
      if (hex) ++j;
      const qsizetype digits_start = j;
      // isDigit also accepts the digits of other scripts, so the limit of 128 keeps the run to
      // ASCII.
      while (j < text.size() && (hex ? QStringLiteral("0123456789abcdefABCDEF").contains(text[j]) : text[j].isDigit()) &&
             text[j].unicode() < 128)
        ++j;
      if (j > digits_start) {
        bool ok = false;
        const QString digits = text.mid(digits_start, j - digits_start);
        // 0x110000 is one past the last code point, so a number too long to convert comes out as
        // the replacement character.
        uint code = digits.size() > 8 ? 0x110000 : digits.toUInt(&ok, hex ? 16 : 10);
        if (!ok) code = 0x110000;
        out += numeric_reference(code);
        if (j < text.size() && text[j] == u';') ++j;
        i = j;
        continue;
      }
    } else {
      while (j < text.size() && text[j].unicode() < 128 && text[j].isLetterOrNumber()) ++j;
      // The whole run of letters and digits must be a known name: "&copy 2024" is decoded,
      // "&copy2024" is not.
      const QString name = text.mid(i + 1, j - i - 1);
      const auto found = named_references().constFind(name);
      if (found != named_references().constEnd()) {
        out += *found;
        i = (j < text.size() && text[j] == u';') ? j + 1 : j;
        continue;
      }
    }
    out.append(text[i++]);  // not a reference: the ampersand stays
  }
  return out;
}

void parse_html(const QString& doc, HtmlHandler& handler) {
  const qsizetype n = doc.size();
  qsizetype i = 0;
  QString pending;  // text is handed over whole, between two tags
  auto flush = [&] {
    if (!pending.isEmpty()) handler.handle_data(unescape_html(pending));
    pending.clear();
  };
  while (i < n) {
    const QChar c = doc[i];
    if (c != u'<') {
      pending.append(c);
      ++i;
      continue;
    }
    if (doc.mid(i, 4) == QLatin1String("<!--")) {
      // The search starts after the opening mark, so its own dashes cannot close it. A comment
      // that never ends takes the rest of the document.
      const qsizetype end = doc.indexOf(QLatin1String("-->"), i + 4);
      flush();
      i = end < 0 ? n : end + 3;
      continue;
    }
    if (i + 1 < n && (doc[i + 1] == u'!' || doc[i + 1] == u'?')) {
      const qsizetype end = doc.indexOf(u'>', i + 2);
      flush();
      i = end < 0 ? n : end + 1;
      continue;
    }
    const bool closing = i + 1 < n && doc[i + 1] == u'/';
    const qsizetype name_start = i + (closing ? 2 : 1);
    // A tag name must start with a letter, so the "<" in "5 < 6" joins the text around it.
    if (name_start >= n || !is_ascii_letter(doc[name_start])) {
      pending.append(c);  // a lone "<" is text
      ++i;
      continue;
    }
    qsizetype j = name_start;
    while (j < n && !is_tag_space(doc[j]) && doc[j] != u'/' && doc[j] != u'>') ++j;
    const QString tag = doc.mid(name_start, j - name_start).toLower();
    // The tag runs to the closing ">", which a quoted value may contain.
    QChar quote;
    qsizetype end = j;
    // A null quote means the scan is outside quotes; only there does ">" end the tag.
    while (end < n && (doc[end] != u'>' || !quote.isNull())) {
      if (!quote.isNull()) {
        if (doc[end] == quote) quote = QChar();
      } else if (doc[end] == u'"' || doc[end] == u'\'') {
        quote = doc[end];
      }
      ++end;
    }
    // A quote left open in a tag also leads here, and everything from its "<" on becomes text.
    if (end >= n) {
      pending += doc.mid(i);  // a tag cut off at the end of the file is text
      break;
    }
    flush();
    // In "<br/>" the name stops at the slash, which is then the character before ">". Such a tag
    // is reported as a start and an end.
    const bool self_closing = end > j && doc[end - 1] == u'/';
    if (closing) {
      handler.handle_endtag(tag);
    } else {
      handler.handle_starttag(tag, parse_attributes(doc.mid(j, end - j)));
      if (self_closing) handler.handle_endtag(tag);
    }
    i = end + 1;
    // Script and style hold raw text up to their own end tag.
    if (!closing && !self_closing && (tag == u"script" || tag == u"style")) {
      // The ">" is left out so that "</script >" matches too. The end tag itself is not consumed
      // here; the main loop reads and reports it.
      const QString stop = QStringLiteral("</") + tag;
      const qsizetype close = doc.indexOf(stop, i, Qt::CaseInsensitive);
      const qsizetype raw_end = close < 0 ? n : close;
      // Raw text is handed over undecoded, as an ampersand in a script starts no reference.
      if (raw_end > i) handler.handle_data(doc.mid(i, raw_end - i));
      i = raw_end;
    }
  }
  flush();
}

// Opening a row replaces one still open, and opening a cell clears the text gathered so far, so
// whatever lacked its end tag is dropped. Cell tags outside a row are ignored.
void Tables::handle_starttag(const QString& tag, const HtmlAttributes&) {
  if (tag == u"tr") {
    row = QStringList();
  } else if ((tag == u"td" || tag == u"th") && row) {
    in_cell = true;
    cell.clear();
  } else if (tag == u"br" && in_cell) {
    // A line break becomes a blank so that "NEFT<br>RENT" does not run together as one word.
    cell.append(QStringLiteral(" "));
  }
}

void Tables::handle_endtag(const QString& tag) {
  if ((tag == u"td" || tag == u"th") && row) {
    // A cell's text may come in several pieces, split by tags inside it, so it is joined before
    // its blanks are collapsed.
    row->append(cell_texts.keep(collapse_ws(cell.join(QString()))));
    in_cell = false;
  } else if (tag == u"tr" && row) {
    row->squeeze();
    rows.push_back(std::move(*row));
    // Moving the list out leaves the optional still holding a value; only the reset marks that no
    // row is open.
    row.reset();
  }
}

// Text between cells, such as the line breaks of the page source, is dropped.
void Tables::handle_data(const QString& text) {
  if (in_cell) cell.append(text);
}

}  // namespace zel::sheet_import
