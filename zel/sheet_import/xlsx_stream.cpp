#include "zel/sheet_import/xlsx_stream.h"

#include <QByteArray>
#include <QDateTime>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include "zel/errors.h"
#include "zel/sheet_import/excel_values.h"
#include "zel/sheet_import/text_blocks.h"

namespace zel::sheet_import {
namespace {

// The last row and column a sheet can have.
constexpr int LAST_ROW = 1048576;
constexpr int LAST_COLUMN = 16384;

// Bytes inflated at a time: enough that the parser is seldom fed, little
// beside the rows.
constexpr qint64 PIECE = qint64(1) << 16;

// ISO 8601 text of a cell of type "d".
Cell from_iso(const QString& text) {
  QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (dt.isValid()) return QDateTime(dt.date(), dt.time(), Qt::UTC);
  const QDate d = QDate::fromString(text, Qt::ISODate);
  if (d.isValid()) return QDateTime(d, QTime(0, 0), Qt::UTC);
  const QTime t = QTime::fromString(text, Qt::ISODateWithMs);
  if (t.isValid()) return t;
  return text;
}

// Whole numbers as they are written; anything with a point or an exponent
// as a floating number.
Cell from_number(const QString& text) {
  bool ok = false;
  if (!text.contains(u'.') && !text.contains(u'e', Qt::CaseInsensitive)) {
    const qint64 whole = text.toLongLong(&ok);
    if (ok) return whole;
  }
  const double value = text.toDouble(&ok);
  return ok ? Cell(value) : Cell(text);
}

// A part's XML as a pull parser over its inflating bytes. Elements are
// walked by their depth alone, so a hostile nesting costs no stack.
class PartXml {
 public:
  explicit PartXml(const NextBytes& next_bytes) : next_bytes_(next_bytes), piece_(PIECE, Qt::Uninitialized) {
    xml_.setNamespaceProcessing(false);  // prefixes are dropped by name, declared or not
  }

  // The next token, the parser fed as it runs dry; a document type, a
  // malformed or a cut-off part fails.
  QXmlStreamReader::TokenType next() {
    for (;;) {
      const QXmlStreamReader::TokenType token = xml_.readNext();
      if (token == QXmlStreamReader::DTD) throw ValueError(NOT_A_WORKBOOK);
      if (token != QXmlStreamReader::Invalid) return token;
      if (xml_.error() != QXmlStreamReader::PrematureEndOfDocumentError) throw ValueError(NOT_A_WORKBOOK);
      const qint64 got = next_bytes_(piece_.data(), PIECE);
      if (got <= 0) throw ValueError(NOT_A_WORKBOOK);
      xml_.addData(QByteArray(piece_.constData(), got));
    }
  }

  // Inflates what is left after the document's end, so that a part cut
  // short of its declared size fails there too.
  void finish() {
    while (next_bytes_(piece_.data(), PIECE) > 0) {
    }
  }

  bool is(QStringView name) const { return local_name(xml_.qualifiedName()) == name; }

  // The value of the current element's attribute of that local name; empty
  // when it has none.
  QStringView attribute(QStringView name) const {
    // Read as const: a loop over the list itself would copy it for each call.
    const QXmlStreamAttributes attributes = xml_.attributes();
    for (const QXmlStreamAttribute& a : attributes)
      if (local_name(a.qualifiedName()) == name) return a.value();
    return {};
  }

  // Reads to the end of the current element.
  void skip() {
    for (int depth = 1; depth > 0;) {
      const auto token = next();
      if (token == QXmlStreamReader::StartElement) ++depth;
      else if (token == QXmlStreamReader::EndElement) --depth;
    }
  }

  // The text directly within the current element, read to its end; text of
  // elements within it is left out.
  QString text() {
    QString text;
    for (int depth = 1; depth > 0;) {
      const auto token = next();
      if (token == QXmlStreamReader::StartElement) ++depth;
      else if (token == QXmlStreamReader::EndElement) --depth;
      else if (token == QXmlStreamReader::Characters && depth == 1) text += xml_.text();
    }
    return text;
  }

  // Calls `each` on every element within the current one, which reads it to
  // its end or leaves it to be skipped; returns at the current one's end.
  template <typename Each>
  void children(Each&& each) {
    for (;;) {
      const auto token = next();
      if (token == QXmlStreamReader::EndElement) return;
      if (token == QXmlStreamReader::StartElement && !each()) skip();
    }
  }

 private:
  const NextBytes& next_bytes_;
  QByteArray piece_;
  QXmlStreamReader xml_;
};

// Reads the part to its end, `body` reading the first top element of that
// name (from its start to its end); any other is skipped.
template <typename Body>
void read_top(PartXml& xml, QStringView name, Body&& body) {
  bool seen = false;
  for (auto token = xml.next(); token != QXmlStreamReader::EndDocument; token = xml.next()) {
    if (token != QXmlStreamReader::StartElement) continue;
    if (seen || !xml.is(name)) {
      xml.skip();
      continue;
    }
    seen = true;
    body();
  }
  xml.finish();
}

// Text of a string item (<si> or <is>): its <t> pieces, rich-text runs included,
// phonetic hints (<rPh>) left out.
QString item_text(PartXml& xml) {
  QString text;
  xml.children([&] {
    if (xml.is(u"t")) {
      text += xml.text();
      return true;
    }
    if (!xml.is(u"r")) return false;
    bool first = true;
    xml.children([&] {
      if (!first || !xml.is(u"t")) return false;
      first = false;
      text += xml.text();
      return true;
    });
    return true;
  });
  return unescape_ooxml(text);
}

// How a cell's value is stored, by its type attribute.
enum class Stored { Number, Shared, Inline, Text, Truth, Iso };

Stored stored_as(QStringView type) {
  if (type == u"s") return Stored::Shared;
  if (type == u"inlineStr") return Stored::Inline;
  if (type == u"str" || type == u"e") return Stored::Text;
  if (type == u"b") return Stored::Truth;
  if (type == u"d") return Stored::Iso;
  return Stored::Number;
}

// The value of a cell element, read to its end.
Cell cell_value(PartXml& xml, const CellLookups& lookups, TextBlocks& texts) {
  const Stored stored = stored_as(xml.attribute(u"t"));
  const int style = xml.attribute(u"s").toInt();
  bool first = true;
  QString v;
  Cell inline_text;
  xml.children([&] {
    const bool wanted = first && (stored == Stored::Inline ? xml.is(u"is") : xml.is(u"v"));
    if (!wanted) return false;
    first = false;
    if (stored == Stored::Inline) inline_text = texts.keep(item_text(xml));
    else v = xml.text();
    return true;
  });
  if (stored == Stored::Inline) return inline_text;
  if (v.isEmpty()) return QString();
  switch (stored) {
    case Stored::Shared: {
      bool ok = false;
      const int index = v.toInt(&ok);
      return ok && index >= 0 && index < lookups.shared_strings.size() ? lookups.shared_strings[index] : QString();
    }
    case Stored::Text: return texts.keep(unescape_ooxml(v));
    case Stored::Truth: return v != u"0";
    case Stored::Iso: return from_iso(v);
    default: break;
  }
  const Cell value = from_number(v);
  const bool dated = style >= 0 && style < static_cast<int>(lookups.date_styles.size()) && lookups.date_styles[style];
  if (dated && std::holds_alternative<qint64>(value))
    return from_serial(static_cast<double>(std::get<qint64>(value)), lookups.date1904);
  if (dated && std::holds_alternative<double>(value)) return from_serial(std::get<double>(value), lookups.date1904);
  return value;
}

// The cells of a row element into its row of the grid, read to its end.
void read_row(PartXml& xml, Row& cells, const CellLookups& lookups, TextBlocks& texts) {
  int column = 0;
  bool full = false;
  xml.children([&] {
    if (full || !xml.is(u"c")) return false;
    const int col = cell_position(xml.attribute(u"r")).first;
    column = col > 0 ? col : column + 1;
    if (column > LAST_COLUMN) {
      full = true;
      return false;
    }
    Cell value = cell_value(xml, lookups, texts);
    if (static_cast<int>(cells.size()) < column) cells.resize(column);
    cells[column - 1] = std::move(value);
    return true;
  });
  if (cells.capacity() > cells.size()) cells.shrink_to_fit();
}

}  // namespace

std::pair<int, int> cell_position(QStringView ref) {
  int col = 0;
  int row = 0;
  for (const QChar ch : ref) {
    const char16_t c = ch.unicode();
    if (c >= u'A' && c <= u'Z') col = col * 26 + (c - u'A' + 1);
    else if (c >= u'a' && c <= u'z') col = col * 26 + (c - u'a' + 1);
    else if (c >= u'0' && c <= u'9') row = row * 10 + (c - u'0');
    if (col > LAST_COLUMN || row > LAST_ROW) return {0, 0};
  }
  return {col, row};
}

QString unescape_ooxml(QString text) {
  static const QRegularExpression escaped(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
  if (!text.contains(QLatin1String("_x"))) return text;
  QString out;
  qsizetype last = 0;
  for (auto it = escaped.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    out += text.mid(last, m.capturedStart() - last);
    out += QChar(static_cast<char16_t>(m.captured(1).toUShort(nullptr, 16)));
    last = m.capturedEnd();
  }
  out += text.mid(last);
  return out;
}

QStringView local_name(QStringView name) {
  const qsizetype colon = name.lastIndexOf(u':');
  return colon < 0 ? name : name.mid(colon + 1);
}

Grid read_sheet_part(const NextBytes& next_bytes, const CellLookups& lookups) {
  PartXml xml(next_bytes);
  Grid grid;
  TextBlocks texts;
  int width = 0;
  int height = 0;
  bool recorded = false;
  bool seen_data = false;
  int row_number = 0;
  bool rows_done = false;
  // Past the rows a sheet can have, the part is still read to its end, as a
  // malformed part fails however far down it is.
  const auto read_data = [&] {
    xml.children([&] {
      if (rows_done || !xml.is(u"row")) return false;
      const int r = xml.attribute(u"r").toInt();
      row_number = r > 0 ? r : row_number + 1;
      if (row_number > LAST_ROW) {
        rows_done = true;
        return false;
      }
      if (static_cast<int>(grid.size()) < row_number) grid.resize(row_number);
      read_row(xml, grid[row_number - 1], lookups, texts);
      return true;
    });
  };
  read_top(xml, u"worksheet", [&] {
    bool seen_dimension = false;
    xml.children([&] {
      if (!seen_dimension && xml.is(u"dimension")) {
        seen_dimension = true;
        const QStringView ref = xml.attribute(u"ref");
        recorded = !ref.isEmpty();
        if (recorded) std::tie(width, height) = cell_position(ref.mid(ref.lastIndexOf(u':') + 1));
        return false;
      }
      if (seen_data || !xml.is(u"sheetData")) return false;
      seen_data = true;
      read_data();
      return true;
    });
  });
  if (recorded) pad_to_used_range(grid, width, height);
  return grid;
}

QStringList read_shared_strings(const NextBytes& next_bytes) {
  PartXml xml(next_bytes);
  QStringList strings;
  TextBlocks texts;
  read_top(xml, u"sst", [&] {
    xml.children([&] {
      if (!xml.is(u"si")) return false;
      strings.append(texts.keep(item_text(xml)));
      return true;
    });
  });
  return strings;
}

}  // namespace zel::sheet_import
