#include "app/opening/nothing_read.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <string_view>

#include "zel/pdf/textlayer.h"
#include "zel/sheet_import/sheet_rows.h"

namespace app::opening {

namespace {

namespace si = zel::sheet_import;

// The start of the reader's note for a file in which no row reads like the
// headings of a statement's table.
const QString NO_HEADING = QStringLiteral("Could not find the transactions");

bool found_no_heading(const zel::models::Statement& st) {
  return std::any_of(st.warnings.begin(), st.warnings.end(),
                     [](const QString& w) { return w.startsWith(NO_HEADING); });
}

bool sheet_has_cells(const QString& path) {
  for (const si::Sheet& sheet : si::read_sheets(path))
    for (const si::Row& row : sheet.rows)
      for (const si::Cell& cell : row)
        if (!si::txt(cell).trimmed().isEmpty()) return true;
  return false;
}

bool pdf_has_text(const QString& path, const QString& password) {
  const auto doc = zel::textlayer::Document::open(path, password);
  for (int page = 0; page < doc->page_count(); ++page) {
    const bool text = !doc->chars(page).empty();
    doc->release_page(page);
    if (text) return true;
  }
  return false;
}

// What a file's bytes are when they are a document no statement comes in;
// empty when they may hold one.
QString kind_of_document(const QByteArray& bytes) {
  const auto starts = [&bytes](std::string_view signature, qsizetype at = 0) {
    return bytes.mid(at).startsWith(QByteArray(signature.data(), static_cast<qsizetype>(signature.size())));
  };
  const auto holds_utf16 = [&bytes](const char* name) {
    QByteArray wide;
    for (const char* c = name; *c; ++c) wide.append(*c).append('\0');
    return bytes.contains(wide);
  };
  // Office files are archives or compound files like workbooks: what they
  // hold tells them apart.
  if (starts("PK\x03\x04")) {
    // A workbook may carry a document inside it: it stays a workbook.
    if (bytes.contains("xl/workbook.xml")) return {};
    if (bytes.contains("word/document.xml")) return QStringLiteral("a Word document");
    if (bytes.contains("ppt/presentation.xml")) return QStringLiteral("a PowerPoint presentation");
    if (bytes.contains("application/vnd.oasis.opendocument.text")) return QStringLiteral("a text document");
    return {};
  }
  if (starts("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
    if (holds_utf16("Workbook") || holds_utf16("Book")) return {};
    if (holds_utf16("WordDocument")) return QStringLiteral("a Word document");
    if (holds_utf16("PowerPoint Document")) return QStringLiteral("a PowerPoint presentation");
    return {};
  }
  if (starts("{\\rtf")) return QStringLiteral("a Word document");
  if (starts("\xFF\xD8\xFF")) return QStringLiteral("a picture (JPEG)");
  if (starts("\x89PNG\r\n\x1A\n")) return QStringLiteral("a picture (PNG)");
  if (starts("GIF87a") || starts("GIF89a")) return QStringLiteral("a picture (GIF)");
  if (starts({"II*\0", 4}) || starts({"MM\0*", 4})) return QStringLiteral("a picture (TIFF)");
  if (starts("RIFF") && starts("WEBP", 8)) return QStringLiteral("a picture (WebP)");
  if (starts("ftypheic", 4) || starts("ftypheix", 4) || starts("ftypmif1", 4)) return QStringLiteral("a picture (HEIC)");
  return {};
}

}  // namespace

QString not_a_statement(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QByteArray bytes = file.read(16);
  // An office file's parts are named in its directory at the end: it is read
  // whole, as the reader would read it; anything else is told by its first bytes.
  if (bytes.startsWith("PK\x03\x04") || bytes.startsWith("\xD0\xCF\x11\xE0")) bytes += file.readAll();
  const QString kind = kind_of_document(bytes);
  if (kind.isEmpty()) return {};
  return QStringLiteral("The file is %1, not a bank statement, whatever its name says: open the bank's PDF or "
                        "download instead.")
      .arg(kind);
}

bool empty_file(const QString& path) {
  const QFileInfo info(path);
  return info.isFile() && info.size() == 0;
}

QString empty_file_text() {
  return QStringLiteral("The file is empty (0 bytes): there is no statement in it. Download the statement from the "
                        "bank again.");
}

QString nothing_read(const QString& path, const QString& password, const zel::models::Statement& st) {
  try {
    if (si::reads_as_sheet(path))
      return sheet_has_cells(path) ? QString()
                                   : QStringLiteral("The file holds no rows: there is no statement in it. Download "
                                                    "the statement from the bank again.");
    if (!found_no_heading(st)) return {};
    if (!st.ocr_pages.empty())
      return QStringLiteral("Its pages were read as scanned pages, and no table of transactions was found on them: "
                            "the scan may be too faint to read, or it is not a bank statement.");
    if (!pdf_has_text(path, password))
      return QStringLiteral("Its pages hold no text, printed or scanned: there is nothing on them to read.");
    return QStringLiteral("It holds text but no table of transactions: no row reads like the headings of a bank "
                          "statement's table (a date, the narration, withdrawals and deposits or an amount, the "
                          "balance). It may be another kind of document.");
  } catch (const std::exception&) {
    // The reading's own note stands when the file cannot be looked into again.
    return {};
  }
}

}  // namespace app::opening
