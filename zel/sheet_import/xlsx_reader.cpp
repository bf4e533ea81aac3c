/*
 * Opens an .xlsx package held in memory and leads from its zip entries to the rows of its sheets.
 * The constructor does the shared work once: it checks the unpacked size, follows the
 * relationships to the workbook, string and style parts, and leaves what it learns in `Parts`.
 * Sheet parts are inflated when `recorded_last_row` or `rows` asks for them, and again on a
 * further call. `rows` hands a stream over the part to `read_sheet_part`, along with the strings
 * and date styles gathered before.
 */
#include "zel/sheet_import/xlsx_reader.h"

#include <zip.h>

#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <cstring>
#include <pugixml.hpp>

#include "zel/errors.h"
#include "zel/sheet_import/excel_values.h"
#include "zel/sheet_import/xlsx_stream.h"

namespace zel::sheet_import {
namespace {

// Element and attribute names without their namespace prefix: some writers
// put every element of the workbook under a prefix such as "x:".
bool local_is(const char* name, const char* wanted) {
  const char* colon = std::strrchr(name, ':');
  return std::strcmp(colon ? colon + 1 : name, wanted) == 0;
}

// Gives a null node when nothing matches. pugixml treats a null node as having no children or
// attributes, so a chain of lookups through a missing element ends empty instead of failing.
pugi::xml_node child(const pugi::xml_node& node, const char* name) {
  for (pugi::xml_node c : node.children())
    if (local_is(c.name(), name)) return c;
  return {};
}

// The text belongs to the document and lasts as long as it does. With the prefix dropped, "id"
// finds a sheet's "r:id" but not its "sheetId".
const char* attribute(const pugi::xml_node& node, const char* name) {
  for (pugi::xml_attribute a : node.attributes())
    if (local_is(a.name(), name)) return a.value();
  return "";
}

struct SheetRef {
  QString name;
  QString part;
};

// Zip entry names carry no leading slash, so a target given from the package root loses it. Others
// count from `base_dir`: "xl" and "../data/a.xml" join and clean to "data/a.xml".
QString resolve(const QString& base_dir, const QString& target) {
  if (target.startsWith(u'/')) return target.mid(1);
  return QDir::cleanPath(base_dir.isEmpty() ? target : base_dir + u'/' + target);
}

QString directory_of(const QString& part) {
  const qsizetype slash = part.lastIndexOf(u'/');
  return slash < 0 ? QString() : part.left(slash);
}

// A part being inflated, which gives its bytes a piece at a time and fails
// where they fall short of or pass its declared size.
struct PartStream {
  zip_file_t* file;
  qint64 declared;
  qint64 got = 0;

  PartStream(zip_file_t* f, qint64 size) : file(f), declared(size) {}
  ~PartStream() { zip_fclose(file); }
  PartStream(const PartStream&) = delete;
  PartStream& operator=(const PartStream&) = delete;

  qint64 next(char* to, qint64 room) {
    const zip_int64_t n = zip_fread(file, to, static_cast<zip_uint64_t>(std::min(room, declared - got)));
    // Zero bytes mean the end once the declared size has been given; any earlier they mean a part
    // cut short.
    if (n < 0 || (n == 0 && got != declared)) throw ValueError(NOT_A_WORKBOOK);
    got += n;
    return n;
  }
};

}  // namespace

struct XlsxWorkbook::Parts {
  // Must outlive the archive, which the destructor's body sees to by discarding it before the
  // members go.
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
    // An exact match wins; case is ignored only on this second try, for relationships that spell a
    // part differently from its zip entry.
    if (index < 0) index = zip_name_locate(archive, utf8.constData(), ZIP_FL_NOCASE);
    if (index < 0) return std::nullopt;
    return index;
  }

  // The part opened to be inflated; none when the archive has no such part.
  std::unique_ptr<PartStream> open(const QString& name) const {
    const auto index = locate(name);
    if (!index) return nullptr;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, *index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) throw ValueError(NOT_A_WORKBOOK);
    zip_file_t* file = zip_fopen_index(archive, *index, 0);
    if (!file) throw ValueError(NOT_A_WORKBOOK);
    return std::make_unique<PartStream>(file, static_cast<qint64>(st.size));
  }

  // The part's bytes; at most `limit` of them when a limit is given.
  std::optional<QByteArray> read(const QString& name, qint64 limit = -1) const {
    const std::unique_ptr<PartStream> part = open(name);
    if (!part) return std::nullopt;
    const qint64 wanted = limit < 0 ? part->declared : std::min(limit, part->declared);
    QByteArray data;
    data.resize(wanted);
    qint64 got = 0;
    // A full read goes through next(), so a short part throws. Once `got` reaches the declared
    // size, the last call asks for 0 bytes and ends the loop.
    if (limit < 0) {
      while (const qint64 n = part->next(data.data() + got, wanted - got)) got += n;
    } else {
      // A head is wanted: a part that fails further on is its sheet's to tell.
      for (zip_int64_t n; got < wanted && (n = zip_fread(part->file, data.data() + got, zip_uint64_t(wanted - got))) > 0;)
        got += n;
    }
    data.resize(got);
    return data;
  }

  // `required` matters only for an absent part: it fails, or else gives an empty document in which
  // every lookup finds nothing. A part that is there but malformed fails either way.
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
  // The 0 keeps libzip from freeing the buffer, which stays with `p.bytes`. The source passes to
  // the archive only when the open succeeds, hence the separate free below.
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
    // Each size is capped at one byte over the limit before it is added, so a huge declared size
    // can neither turn negative in the cast nor overflow the sum. An entry without a size adds
    // nothing here, but open() refuses it.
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
  // Without this part the usual workbook path above stands.
  const pugi::xml_document package_rels = p.xml(QStringLiteral("_rels/.rels"), false);
  for (pugi::xml_node rel : child(package_rels, "Relationships").children())
    if (QString::fromUtf8(attribute(rel, "Type")).endsWith(QLatin1String("/officeDocument")))
      workbook_part = resolve(QString(), QString::fromUtf8(attribute(rel, "Target")));
  const QString base = directory_of(workbook_part);
  // A part's relationships lie in "_rels" beside it: "xl/workbook.xml" has
  // "xl/_rels/workbook.xml.rels", and a "workbook.xml" at the root has "_rels/workbook.xml.rels".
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
  // A sheet whose id has no relationship gets an empty part name but keeps its place, so indexes
  // go on matching sheet_names().
  for (pugi::xml_node sheet : child(root, "sheets").children())
    if (local_is(sheet.name(), "sheet"))
      p.sheets.push_back({QString::fromUtf8(attribute(sheet, "name")), targets.value(QString::fromUtf8(attribute(sheet, "id")))});

  if (!strings_part.isEmpty())
    if (const std::unique_ptr<PartStream> part = p.open(strings_part))
      p.shared_strings = read_shared_strings([&](char* to, qint64 room) { return part->next(to, room); });

  if (!styles_part.isEmpty()) {
    const pugi::xml_document styles = p.xml(styles_part, false);
    const pugi::xml_node sheet = child(styles, "styleSheet");
    // Formats the workbook defines itself, by id; they take precedence over the built-in meaning
    // of the same id.
    QHash<int, bool> custom;
    for (pugi::xml_node fmt : child(sheet, "numFmts").children())
      custom.insert(QString::fromUtf8(attribute(fmt, "numFmtId")).toInt(),
                    is_date_format(QString::fromUtf8(attribute(fmt, "formatCode"))));
    for (pugi::xml_node xf : child(sheet, "cellXfs").children()) {
      // Skipped without an entry, because a cell's "s" attribute counts the xf elements: the third
      // one must land at index 2, where s="2" looks it up.
      if (!local_is(xf.name(), "xf")) continue;
      const int id = QString::fromUtf8(attribute(xf, "numFmtId")).toInt();
      p.date_styles.push_back(custom.contains(id) ? custom.value(id) : is_builtin_date_format(id));
    }
  }
}

// Defined here because destroying the unique_ptr needs `Parts` to be a complete type.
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
  // The end of the range holds the last row: "A1:F200" gives "F200", so 200. A range of one cell
  // has no colon and is taken whole.
  return cell_position(m.captured(1).section(u':', -1)).second;
}

Grid XlsxWorkbook::rows(int sheet) const {
  const Parts& p = *parts_;
  const std::unique_ptr<PartStream> part = p.open(p.sheets.at(sheet).part);
  if (!part) return {};
  // The lookups refer to the strings and styles in `Parts` without copying them, so they are good
  // only while this object lives.
  return read_sheet_part([&](char* to, qint64 room) { return part->next(to, room); },
                         CellLookups{p.shared_strings, p.date_styles, p.date1904});
}

}  // namespace zel::sheet_import
