#include "app/opening/nothing_read.h"

#include <QFileInfo>
#include <algorithm>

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

}  // namespace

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
