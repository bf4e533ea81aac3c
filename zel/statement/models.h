#pragma once
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <vector>

#include "zel/books/bills.h"
#include "zel/decimal/decimal.h"
#include "zel/statement/apart.h"
#include "zel/statement/cells.h"
#include "zel/statement/issue.h"
#include "zel/statement/optional_apart.h"
#include "zel/statement/word.h"

// The records a read statement travels in through the whole program, and the
// line key that identifies a statement line across files, runs and Tally.
namespace zel::models {

// Where a line stands on its page, in PDF points from the top-left corner.
struct Box {
  double x0 = 0;
  double top = 0;
  double x1 = 0;
  double bottom = 0;

  bool operator==(const Box&) const = default;
};

// A short word an OCR reading read too unsure to keep.
struct DroppedWord {
  QString text;
  Box box;

  bool operator==(const DroppedWord&) const = default;
};

// A printed rule across a photographed page that the reader set level (see
// Statement::page_bends), in the units of the page it was measured on: its
// middle at column x lies at k[0] + k[1] u + k[2] u^2 + k[3] u^3, where u =
// (2 x' - width) / width and x' is x held within left .. right, the columns
// it was seen on; level is that middle's mean across the page's width.
struct BentRule {
  double level = 0;
  double left = 0;
  double right = 0;
  std::array<double, 4> k{};

  bool operator==(const BentRule&) const = default;
};

// The rules of a flattened page, from the top, and the page's width.
struct PageBend {
  double width = 0;
  std::vector<BentRule> rules;

  bool operator==(const PageBend&) const = default;
};

// A printed vertical cell border (x, top, bottom).
struct VerticalRule {
  double x = 0;
  double top = 0;
  double bottom = 0;

  bool operator==(const VerticalRule&) const = default;
};

// One column as the reader placed it on a page.
struct PageColumn {
  QString name;
  double left = 0;
  double right = 0;

  bool operator==(const PageColumn&) const = default;
};

// One statement line. Made once by a reader, then changed in place by repairs,
// checks and the user's corrections, so the derived values are never stored.
// A year's download holds a few hundred thousand of them: the small members
// come last, packed together, rather than each padded out to the next, the
// box, which only a PDF's lines have, the balance worked out for a line
// printed without one, and the note and findings most lines never get are
// held apart, and the words are a byte each.
struct StatementTxn {
  QDate date;
  QString narration;
  Decimal debit;
  Decimal credit;
  std::optional<Decimal> balance;
  QString ref;
  std::optional<QDate> value_date;
  Apart<QString> note;
  OptionalApart<Box> bbox;
  double ocr_conf = 100.0;
  Cells raw;  // as printed
  Apart<QStringList> issues;
  OptionalApart<Decimal> calc_balance;  // only a line printed without a balance has one
  int page = 0;
  int idx = 0;
  int confidence = 100;
  std::optional<bool> balance_ok;
  Word source = Word("text");  // text, ocr, sheet, gap or added
  Word status = Word("ok");    // ok or review
  Word origin = Word("pdf");   // pdf, gap or added

  // The credit when it is non-zero, otherwise the debit.
  Decimal amount() const;
  // "in" when the credit is above zero, otherwise "out".
  QString direction() const;
  // The text the line key is the hash of: date|direction|amount|narration[:60]|balance.
  QString key_text() const;
  // 10 upper-case hex digits of SHA-1 over key_text() in UTF-8.
  QString key() const;

  bool operator==(const StatementTxn&) const = default;
};

// Figures a statement prints about itself beside its lines (a summary block,
// rows under the table), as read; each absent when not printed.
struct PrintedFigures {
  std::optional<Decimal> opening;
  std::optional<Decimal> closing;
  std::optional<Decimal> debits;   // total of the withdrawals
  std::optional<Decimal> credits;  // total of the deposits
  std::optional<int> debit_count;
  std::optional<int> credit_count;

  bool operator==(const PrintedFigures&) const = default;
};

// A period a statement prints ("from ... to ..."), an end absent when it was not read.
struct Period {
  std::optional<QDate> from;
  std::optional<QDate> to;

  bool operator==(const Period&) const = default;
};

// A dated row a reading left out for want of an amount or a balance: the line it would have given, without
// figures, the box of the dated row alone (the line's box takes in the rows printed under it), and the warning
// that names it.
struct SkippedRow {
  std::shared_ptr<StatementTxn> line;
  std::optional<Box> dated_row;
  QString warning;
};

// A scanned page read below this mean OCR confidence (in whole percent) is
// named in the statement's warnings: read unsure throughout.
inline constexpr int LOW_OCR_CONFIDENCE = 70;

// One read statement. It owns its lines; match rows share them.
struct Statement {
  QString bank = QStringLiteral("UNKNOWN");
  QString account_no;
  std::optional<QDate> period_from;
  std::optional<QDate> period_to;
  // The other periods the statement prints beside period_from / period_to (a page's own period under the
  // whole statement's, or the reverse): a line is held to the one its statement's lines fit.
  std::vector<Period> other_periods;
  std::optional<Decimal> opening_balance;
  std::optional<Decimal> closing_balance;
  std::vector<std::shared_ptr<StatementTxn>> txns;
  QStringList warnings;
  QString file;
  std::vector<int> ocr_pages;
  int pages = 0;
  std::map<int, int> ocr_confidence;  // page -> mean OCR confidence in whole percent
  QString kind = QStringLiteral("bank");
  std::vector<nlohmann::ordered_json> schedule;
  std::vector<validate::Issue> issues;
  nlohmann::ordered_json quality = nlohmann::ordered_json::object();
  std::optional<Decimal> printed_opening;
  PrintedFigures printed;
  // Pages (from 1) that print something but gave no line and are not pages
  // without a table (cover, summary, terms).
  std::set<int> pages_unread;
  // Pages (from 1) turned to be read (straightened, or turned upright when
  // placed sideways or upside down) -> degrees counter-clockwise: the whole
  // quarters of it with the turned page's top-left corner at the origin (a
  // quarter turn makes the page's width its height), the rest about the
  // turned page's centre. The boxes of their lines stand on the page so
  // turned, not on the page as the file holds it. Pages read as the file
  // holds them are not listed.
  std::map<int, double> page_turns;
  // Pages (from 1) photographed with their rows bent and flattened to be read
  // -> the rules set level, in points of the page as turned: every column of
  // it was moved up or down so that they lie level, the print between two
  // rules as the two are, and the boxes of the page's lines stand on the page
  // so flattened.
  std::map<int, PageBend> page_bends;

  // Working members of the PDF reader; not part of equality.
  std::map<int, std::vector<PageColumn>> page_cols;
  std::map<int, std::vector<VerticalRule>> page_vr;
  std::set<int> vector_pages;
  // Pages (from 1) read by OCR -> the short words its reading dropped as too unsure, and where they stood: the
  // lines there may lack a letter or two.
  std::map<int, std::vector<DroppedWord>> ocr_dropped;
  // Dated rows left out for want of an amount or a balance, each with the warning that names it: where a line
  // comes to fill one later, its warning goes with it.
  std::vector<SkippedRow> skipped_rows;
  // The statement's own heading, above its table, names an account whose
  // balance is what the holder owes (a loan, an overdraft, cash credit).
  bool names_owed_account = false;

  // "text", "ocr" or "mixed".
  QString method() const;
  // Sums over every line, placeholders and added lines included.
  Decimal total_debit() const;
  Decimal total_credit() const;

  // Lines compare by value, not by identity.
  bool operator==(const Statement& other) const;
};

// One voucher line that touches the bank ledger in Tally.
struct BookEntry {
  QDate date;
  QString vch_type;
  QString vch_no;
  Decimal amount;
  QString direction;
  QString party;
  QString narration;
  QString instrument_no;
  std::optional<QDate> bankers_date;
  QString guid;
  QString master_id;
  QString raw_xml;

  bool reconciled() const { return bankers_date.has_value(); }

  bool operator==(const BookEntry&) const = default;
};

// One row of the matching result and of the grid. It refers to the statement's
// own line and to a fetched book entry (none when null); it owns neither.
struct Match {
  std::shared_ptr<StatementTxn> txn;
  std::shared_ptr<BookEntry> entry;
  QString status;
  int score = 0;
  QString reason;
  QString ledger;
  QString vch_type;
  QString group;
  bool post = true;
  std::optional<bills::Allocation> alloc;

  // Working flag: the user decided this row by hand. Not part of equality.
  bool user = false;

  // Line and entry compare by value, not by identity.
  bool operator==(const Match& other) const;
};

// The line key of every line of a statement. Lines that share their key text
// (two "ATM WDL 500.00" on one day in a download without balances) would share
// one marker in Tally, and one voucher would stand for both: the first keeps
// its own key(), the n-th gets the key of its text with "|#n" added, so each
// stays the same for as long as the lines keep their order.
using LineKeys = QHash<const StatementTxn*, QString>;
LineKeys line_keys(const Statement& statement);

// The raw cell under which a line the user corrected keeps its first reading:
// texts "date" (dd-mm-yyyy), "debit", "credit", "balance" (empty for none)
// and "narration".
inline constexpr const char* FIRST_READING = "_orig";

// The line as first read, before the user corrected it (its date, figures
// and narration), from its raw cell; none for a line never corrected or a
// first reading that does not read back.
std::optional<StatementTxn> first_reading(const StatementTxn& t);

// The line keys the statement's lines had as first read, before the user
// corrected any of them, numbered for twins as line_keys numbers them: a
// voucher posted before a line was corrected carries this key. Only the
// corrected lines whose first reading reads back are given one.
LineKeys first_reading_keys(const Statement& statement);

QString to_string(const StatementTxn& txn);
QString to_string(const Statement& statement);
QString to_string(const BookEntry& entry);
QString to_string(const Match& match);

}  // namespace zel::models
