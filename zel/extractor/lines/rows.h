#pragma once
// The record the reading pass writes for every kept table line, and the text
// patterns that tell footers, opening rows, summary rows, page junk and print
// stamps from ordinary transaction lines.
#include <QDate>
#include <QRegularExpression>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "zel/statement/models.h"

namespace zel::extractor {

// One table line of a reading. Readers treat an empty `guess`, an absent `box`
// and empty confidence lists as "nothing known".
struct RowRecord {
  QString kind;             // "new": the line has a transaction date; "cont": any other kept line
  std::optional<int> band;  // row box number on a page with printed row borders
  int nb = 0;               // number of row borders on the line's page
  bool outside = false;     // in a ruled page's heading box or outside its ruled body
  bool junk = false;        // top-of-page line read with the previous page's columns
  std::optional<QDate> date;
  // Field name -> cell text (UTF-8), plus "_lowconf": the comma-separated
  // amount fields holding a word read with low OCR confidence.
  nlohmann::ordered_json cells = nlohmann::ordered_json::object();
  QString text;
  int page = 1;
  QString source = QStringLiteral("text");
  QString guess;  // "", "value date used" or "date not read"
  std::optional<models::Box> box;
  std::vector<double> conf;
  std::vector<double> nconf;
  bool lead = false;  // a wrapped line that belongs in front of the next transaction

  bool operator==(const RowRecord&) const = default;
};

// The cell text of `field`, empty when the line has no such cell.
QString cell(const RowRecord& row, const char* field);

// Every run of white space made one blank, trimmed at both ends.
QString squash(const QString& text);

// The first n characters of a text, counting a surrogate pair as one.
QString first_chars(const QString& text, int n);

// A pattern matched, ignoring case, against every line of a statement, with
// texts of which each of its matches holds one: a line that holds none of
// them, in any case, is no match, told without running the pattern. The
// texts are lower-case ASCII without k or s, the only ASCII letters that a
// character outside ASCII also matches ignoring case (the Kelvin sign, the
// long s).
struct LinePattern {
  QRegularExpression re;
  std::vector<QLatin1String> keys;
};

// The end of the transaction table on a page.
extern const LinePattern FOOTER_STOP;
// An opening-balance or brought-forward row.
extern const LinePattern OPENING_ROW;
// Closing balance, totals, carried forward and page-number rows.
extern const LinePattern SKIP_ROW;
// A totals row ("TRANSACTION TOTAL") or a page-number footer ("Page No :- 3"):
// it ends the line above it and lends it no cell.
extern const LinePattern LINE_END_ROW;
// Contact, web and legal lines printed on the page.
extern const LinePattern PAGE_JUNK;
// Print stamps, web addresses and running page headings.
extern const LinePattern PRINT_STAMP;

// Whether `pattern` occurs anywhere in `text`.
bool found(const LinePattern& pattern, const QString& text);

}  // namespace zel::extractor
