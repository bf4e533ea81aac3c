#include "zel/sheet_import/xlsx_reader.h"

#include <zip.h>

#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <cmath>
#include <cstring>
#include <pugixml.hpp>

#include "zel/errors.h"
#include "zel/sheet_import/excel_values.h"

namespace zel::sheet_import {
namespace {

const QString NOT_A_WORKBOOK = QStringLiteral("The file is not an Excel workbook (.xlsx) - it may be damaged or in another format.");

// Element and attribute names without their namespace prefix: some writers
// put every element of the workbook under a prefix such as "x:".
bool local_is(const char* name, const char* wanted) {
  const char* colon = std::strrchr(name, ':');
  return std::strcmp(colon ? colon + 1 : name, wanted) == 0;
}

pugi::xml_node child(const pugi::xml_node& node, const char* name) {
  for (pugi::xml_node c : node.children())
    if (local_is(c.name(), name)) return c;
  return {};
}

const char* attribute(const pugi::xml_node& node, const char* name) {
  for (pugi::xml_attribute a : node.attributes())
    if (local_is(a.name(), name)) return a.value();
  return "";
}

// Excel writes characters that XML cannot hold as _xHHHH_.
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

// Text of a string item: its <t> pieces, rich-text runs included, phonetic
// hints (<rPh>) left out.
QString item_text(const pugi::xml_node& item) {
  QString text;
  for (pugi::xml_node c : item.children()) {
    if (local_is(c.name(), "t")) text += QString::fromUtf8(c.text().get());
    else if (local_is(c.name(), "r")) text += QString::fromUtf8(child(c, "t").text().get());
  }
  return unescape_ooxml(text);
}

// Column number (A = 1) and row number of a cell reference such as "AB12".
std::pair<int, int> cell_position(const char* ref) {
  int col = 0;
  int row = 0;
  for (const char* p = ref; *p; ++p) {
    const char c = *p;
    if (c >= 'A' && c <= 'Z') col = col * 26 + (c - 'A' + 1);
    else if (c >= 'a' && c <= 'z') col = col * 26 + (c - 'a' + 1);
    else if (c >= '0' && c <= '9') row = row * 10 + (c - '0');
    if (col > 16384 || row > 1048576) return {0, 0};
  }
  return {col, row};
}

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

struct SheetRef {
  QString name;
  QString part;
};

QString resolve(const QString& base_dir, const QString& target) {
  if (target.startsWith(u'/')) return target.mid(1);
  return QDir::cleanPath(base_dir.isEmpty() ? target : base_dir + u'/' + target);
}

QString directory_of(const QString& part) {
  const qsizetype slash = part.lastIndexOf(u'/');
  return slash < 0 ? QString() : part.left(slash);
}

}  // namespace

struct XlsxWorkbook::Parts {
  QByteArray bytes;  // the archive reads from these
  zip_t* archive = nullptr;
  std::vector<SheetRef> sheets;
  QStringList shared_strings;
  std::vector<bool> date_styles;  // per cell format index
  bool date1904 = false;

  ~Parts() {
    if (archive) zip_discard(archive);  // read-only: nothing to write back
  }

  std::optional<zip_int64_t> locate(const QString& name) const {
    const QByteArray utf8 = name.toUtf8();
    zip_int64_t index = zip_name_locate(archive, utf8.constData(), 0);
    if (index < 0) index = zip_name_locate(archive, utf8.constData(), ZIP_FL_NOCASE);
    if (index < 0) return std::nullopt;
    return index;
  }

  // The part's bytes; at most `limit` of them when a limit is given.
  std::optional<QByteArray> read(const QString& name, qint64 limit = -1) const {
    const auto index = locate(name);
    if (!index) return std::nullopt;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, *index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) throw ValueError(NOT_A_WORKBOOK);
    zip_file_t* file = zip_fopen_index(archive, *index, 0);
    if (!file) throw ValueError(NOT_A_WORKBOOK);
    const qint64 declared = static_cast<qint64>(st.size);
    const qint64 wanted = limit < 0 ? declared : std::min(limit, declared);
    QByteArray data;
    data.resize(wanted);
    qint64 got = 0;
    while (got < wanted) {
      const zip_int64_t n = zip_fread(file, data.data() + got, static_cast<zip_uint64_t>(wanted - got));
      if (n <= 0) break;
      got += n;
    }
    zip_fclose(file);
    if (got < 0 || (limit < 0 && got != declared)) throw ValueError(NOT_A_WORKBOOK);
    data.resize(got);
    return data;
  }

  pugi::xml_document xml(const QString& name, bool required) const {
    pugi::xml_document doc;
    const auto data = read(name);
    if (!data) {
      if (required) throw ValueError(NOT_A_WORKBOOK);
      return doc;
    }
    const pugi::xml_parse_result ok = doc.load_buffer(data->constData(), static_cast<size_t>(data->size()),
                                                      pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!ok) throw ValueError(NOT_A_WORKBOOK);
    return doc;
  }
};

XlsxWorkbook::XlsxWorkbook(const QByteArray& bytes) : parts_(std::make_unique<Parts>()) {
  Parts& p = *parts_;
  p.bytes = bytes;
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(p.bytes.constData(), static_cast<zip_uint64_t>(p.bytes.size()), 0, &error);
  if (source) {
    p.archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!p.archive) zip_source_free(source);
  }
  zip_error_fini(&error);
  if (!p.archive) throw ValueError(NOT_A_WORKBOOK);

  qint64 unpacked = 0;
  const zip_int64_t entries = zip_get_num_entries(p.archive, 0);
  for (zip_int64_t i = 0; i < entries; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(p.archive, i, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
      unpacked += static_cast<qint64>(std::min<zip_uint64_t>(st.size, XLSX_UNPACKED_LIMIT + 1));
    if (unpacked > XLSX_UNPACKED_LIMIT)
      throw ValueError(QStringLiteral("This workbook would unpack to more than %1 MB, far more than any bank statement needs; "
                                      "it may be damaged or made to exhaust memory, so it was not opened.")
                           .arg(XLSX_UNPACKED_LIMIT / (1024 * 1024)));
  }

  // Package relationships name the workbook part; its own relationships name
  // the sheets, the shared strings and the styles.
  QString workbook_part = QStringLiteral("xl/workbook.xml");
  const pugi::xml_document package_rels = p.xml(QStringLiteral("_rels/.rels"), false);
  for (pugi::xml_node rel : child(package_rels, "Relationships").children())
    if (QString::fromUtf8(attribute(rel, "Type")).endsWith(QLatin1String("/officeDocument")))
      workbook_part = resolve(QString(), QString::fromUtf8(attribute(rel, "Target")));
  const QString base = directory_of(workbook_part);
  const QString rels_part = (base.isEmpty() ? QString() : base + u'/') + QStringLiteral("_rels/") +
                            workbook_part.mid(base.isEmpty() ? 0 : base.size() + 1) + QStringLiteral(".rels");

  QHash<QString, QString> targets;
  QString strings_part;
  QString styles_part;
  const pugi::xml_document workbook_rels = p.xml(rels_part, true);
  for (pugi::xml_node rel : child(workbook_rels, "Relationships").children()) {
    const QString type = QString::fromUtf8(attribute(rel, "Type"));
    const QString target = resolve(base, QString::fromUtf8(attribute(rel, "Target")));
    targets.insert(QString::fromUtf8(attribute(rel, "Id")), target);
    if (type.endsWith(QLatin1String("/sharedStrings"))) strings_part = target;
    if (type.endsWith(QLatin1String("/styles"))) styles_part = target;
  }

  const pugi::xml_document workbook = p.xml(workbook_part, true);
  const pugi::xml_node root = child(workbook, "workbook");
  const QString date1904 = QString::fromUtf8(attribute(child(root, "workbookPr"), "date1904")).toLower();
  p.date1904 = date1904 == u"1" || date1904 == u"true";
  for (pugi::xml_node sheet : child(root, "sheets").children())
    if (local_is(sheet.name(), "sheet"))
      p.sheets.push_back({QString::fromUtf8(attribute(sheet, "name")), targets.value(QString::fromUtf8(attribute(sheet, "id")))});

  if (!strings_part.isEmpty()) {
    const pugi::xml_document strings = p.xml(strings_part, false);
    for (pugi::xml_node item : child(strings, "sst").children())
      if (local_is(item.name(), "si")) p.shared_strings.append(item_text(item));
  }

  if (!styles_part.isEmpty()) {
    const pugi::xml_document styles = p.xml(styles_part, false);
    const pugi::xml_node sheet = child(styles, "styleSheet");
    QHash<int, bool> custom;
    for (pugi::xml_node fmt : child(sheet, "numFmts").children())
      custom.insert(QString::fromUtf8(attribute(fmt, "numFmtId")).toInt(),
                    is_date_format(QString::fromUtf8(attribute(fmt, "formatCode"))));
    for (pugi::xml_node xf : child(sheet, "cellXfs").children()) {
      if (!local_is(xf.name(), "xf")) continue;
      const int id = QString::fromUtf8(attribute(xf, "numFmtId")).toInt();
      p.date_styles.push_back(custom.contains(id) ? custom.value(id) : is_builtin_date_format(id));
    }
  }
}

XlsxWorkbook::~XlsxWorkbook() = default;

QStringList XlsxWorkbook::sheet_names() const {
  QStringList names;
  for (const SheetRef& sheet : parts_->sheets) names.append(sheet.name);
  return names;
}

int XlsxWorkbook::recorded_last_row(int sheet) const {
  // <dimension> comes near the start of the part: its head is enough.
  const auto head = parts_->read(parts_->sheets.at(sheet).part, 64 * 1024);
  if (!head) return 0;
  static const QRegularExpression dimension(QStringLiteral(R"(<(?:\w+:)?dimension\s+ref\s*=\s*["']([^"']*)["'])"));
  const auto m = dimension.match(QString::fromUtf8(*head));
  if (!m.hasMatch()) return 0;
  const QByteArray last = m.captured(1).section(u':', -1).toLatin1();
  return cell_position(last.constData()).second;
}

Grid XlsxWorkbook::rows(int sheet) const {
  const Parts& p = *parts_;
  pugi::xml_document doc = p.xml(p.sheets.at(sheet).part, false);
  const pugi::xml_node worksheet = child(doc, "worksheet");

  int width = 0;
  int height = 0;
  const QString ref = QString::fromUtf8(attribute(child(worksheet, "dimension"), "ref"));
  const bool recorded = !ref.isEmpty();
  if (recorded) {
    const auto [col, row] = cell_position(ref.section(u':', -1).toLatin1().constData());
    width = col;
    height = row;
  }

  Grid grid;
  int row_number = 0;
  // Each row is let go once read, so that the sheet's nodes give back their
  // memory as the grid grows rather than being held whole beside it.
  pugi::xml_node data = child(worksheet, "sheetData");
  for (pugi::xml_node row = data.first_child(), next; row; data.remove_child(row), row = next) {
    next = row.next_sibling();
    if (!local_is(row.name(), "row")) continue;
    const int r = QString::fromUtf8(attribute(row, "r")).toInt();
    row_number = r > 0 ? r : row_number + 1;
    if (row_number > 1048576) break;
    if (static_cast<int>(grid.size()) < row_number) grid.resize(row_number);
    Row& cells = grid[row_number - 1];
    int column = 0;
    for (pugi::xml_node c : row.children()) {
      if (!local_is(c.name(), "c")) continue;
      const int col = cell_position(attribute(c, "r")).first;
      column = col > 0 ? col : column + 1;
      if (column > 16384) break;
      const QString type = QString::fromUtf8(attribute(c, "t"));
      Cell value;
      if (type == u"inlineStr") {
        value = item_text(child(c, "is"));
      } else {
        const QString v = QString::fromUtf8(child(c, "v").text().get());
        if (v.isEmpty()) {
          value = QString();
        } else if (type == u"s") {
          bool ok = false;
          const int index = v.toInt(&ok);
          value = ok && index >= 0 && index < p.shared_strings.size() ? p.shared_strings[index] : QString();
        } else if (type == u"str" || type == u"e") {
          value = unescape_ooxml(v);
        } else if (type == u"b") {
          value = v != u"0";
        } else if (type == u"d") {
          value = from_iso(v);
        } else {
          value = from_number(v);
          const int style = QString::fromUtf8(attribute(c, "s")).toInt();
          const bool dated = style >= 0 && style < static_cast<int>(p.date_styles.size()) && p.date_styles[style];
          if (dated && std::holds_alternative<qint64>(value))
            value = from_serial(static_cast<double>(std::get<qint64>(value)), p.date1904);
          else if (dated && std::holds_alternative<double>(value))
            value = from_serial(std::get<double>(value), p.date1904);
        }
      }
      if (static_cast<int>(cells.size()) < column) cells.resize(column);
      cells[column - 1] = value;
    }
  }
  if (recorded) pad_to_used_range(grid, width, height);
  return grid;
}

}  // namespace zel::sheet_import
