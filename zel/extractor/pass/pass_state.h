#pragma once
// What one reading pass carries from page to page: the statement it builds,
// the columns in force, the row records so far, and what the pages showed.
#include <QDate>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "zel/extractor/basics/events.h"
#include "zel/extractor/basics/words.h"
#include "zel/extractor/layout/column.h"
#include "zel/extractor/lines/rows.h"
#include "zel/extractor/lines/yearless_dates.h"
#include "zel/extractor/ocr/vrules.h"
#include "zel/extractor/pass/heading_rereads.h"
#include "zel/extractor/pass/page_accounts.h"
#include "zel/statement/models.h"

namespace zel::extractor {

class StretchedPages;

// A heading-like line met while no table heading was known: its page (from 1)
// and the (field name, printed label) pairs of the columns it would make.
struct NearMiss {
  int page = 0;
  std::vector<std::pair<QString, QString>> labels;
  bool operator==(const NearMiss&) const = default;
};

// A page read from a layer the reader met damage in.
struct DamagedLayer {
  QString damage;
  std::vector<Word> words;  // what the layer gave of the page
};

// What one reading carries from page to page.
struct PassState {
  QString pdf_path;
  std::optional<QString> password;
  models::Statement st;
  std::optional<std::vector<Column>> cols;  // the columns of the segment read last
  std::vector<VRule> page_rules;            // the vertical rules of the page walked now
  std::vector<NearMiss> near_miss;
  std::vector<std::shared_ptr<RowRecord>> raw_rows;
  std::optional<QDate> last_date;
  // Since last_date was read, OCR gave a date cell a print it did not read as
  // a date: a day's date printed above its lines, lost, so the lines under it
  // that take last_date may be of another day.
  bool date_print_unread = false;
  std::optional<PrintedPeriod> period;  // the statement period, once a date without a year needed it
  QString account;             // the account number printed above the statement's first heading
  bool other_account = false;  // another account's section began: the statement's table has ended
  QStringList full_text_parts;
  QStringList above_table;   // the lines printed before the table's first heading: the statement's own heading
  bool table_met = false;    // a table heading (or an untitled table's first row) was found
  bool row_runs_over = false;  // the page read last ended on a wrapped row's date line, its amounts overleaf
  StretchedPages* stretched = nullptr;  // the reading's kept pages, for the heading re-reads
  int median = OCR_PASS::DEFAULT_MEDIAN;  // the size the attempt's median filter cleans its pages with
  HeadingRereads heading_rereads;       // made before the pages are walked
  std::map<int, PageSeen> seen;         // pages (from 1) that gave no table row
  std::map<int, DamagedLayer> damaged;  // pages (from 1) read from a layer with damage in it
};

}  // namespace zel::extractor
