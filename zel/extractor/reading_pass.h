#pragma once
// One complete reading of a statement PDF with the OCR settings in force: the
// pages' words, the table segments and their row records, then the statement.
#include <QDate>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "zel/extractor/column.h"
#include "zel/extractor/heading_rereads.h"
#include "zel/extractor/page_accounts.h"
#include "zel/extractor/parallel_ocr.h"
#include "zel/extractor/rows.h"
#include "zel/extractor/words.h"
#include "zel/extractor/yearless_dates.h"
#include "zel/statement/models.h"

namespace zel::extractor {

// A heading-like line met while no table heading was known: its page (from 1)
// and the (field name, printed label) pairs of the columns it would make.
struct NearMiss {
  int page = 0;
  std::vector<std::pair<QString, QString>> labels;
  bool operator==(const NearMiss&) const = default;
};

// What one reading carries from page to page.
struct PassState {
  QString pdf_path;
  std::optional<QString> password;
  models::Statement st;
  std::optional<std::vector<Column>> cols;  // the columns of the segment read last
  std::vector<NearMiss> near_miss;
  std::vector<std::shared_ptr<RowRecord>> raw_rows;
  std::optional<QDate> last_date;
  std::optional<PrintedPeriod> period;  // the statement period, once a date without a year needed it
  QString account;             // the account number printed above the statement's first heading
  bool other_account = false;  // another account's section began: the statement's table has ended
  QStringList full_text_parts;
  QStringList above_table;   // the lines printed before the table's first heading: the statement's own heading
  bool table_met = false;    // a table heading (or an untitled table's first row) was found
  StretchedPages* stretched = nullptr;  // the reading's kept pages, for the heading re-reads
  HeadingRereads heading_rereads;       // made before the pages are walked
  std::map<int, PageSeen> seen;         // pages (from 1) that gave no table row
};

// Pages OCR'd in advance: page index (from 0) -> its words and borders, or
// the failure of its OCR.
using PreOcr = std::map<int, PageOcrResult>;

// ocr: "auto", "always" or "never" (anything else acts as "auto"). Throws
// when the PDF cannot be opened or read; a page whose OCR fails becomes a
// warning and is skipped. text: the text layer of pages already read with the
// letter spacing in force, used instead of reading the pages again; each
// page's reading is taken out of it (moved, not copied) when the pass gets to
// the page, so that a long statement is not held twice. ocr_instead: the
// pages OCR'd in place of a text layer that holds no table, kept across the
// attempts of one reading so that each is OCR'd once.
models::Statement _extract_pass(const QString& pdf_path, const std::optional<QString>& password = std::nullopt,
                                const QString& ocr = QStringLiteral("auto"), int dpi = 300,
                                const std::optional<QString>& tesseract_cmd = std::nullopt,
                                const QString& ocr_lang = QStringLiteral("eng"), const PreOcr* pre = nullptr,
                                PageTexts* text = nullptr, StretchedPages* stretched = nullptr,
                                PreOcr* ocr_instead = nullptr);

// The warning for a page whose text or drawing could not be read (a damaged file).
QString damaged_page_warning(int page, const QString& error_text);

// The warning for a page whose OCR failed with the given error text.
QString ocr_failure_warning(int page, const QString& error_text);

}  // namespace zel::extractor
