#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "report_fixtures.h"
#include "zel/report/report.h"
#include "zel/report/sheets.h"
#include "zel/report/styles.h"
#include "zel/sheet_import/sheet_rows.h"
#include "zel/sheet_import/xlsx_reader.h"

using namespace zel::report;
using namespace report_fixtures;
namespace rc = zel::reconcile;
using zel::models::BookEntry;
using zel::models::Statement;

namespace {

// Base date for the tests. Other dates are offsets from it, so APR.addDays(4) is 5 April and
// prints as 05-04.
const QDate APR(2024, 4, 1);

QStringList titles(const Workbook& wb) {
  QStringList names;
  for (const auto& ws : wb.sheets) names.append(ws.title);
  return names;
}

// Voucher type, number and party are fixed so that tests can expect the text "Payment 145". The
// instrument number starts with zeros to show that it stays text and is not turned into a number.
std::shared_ptr<BookEntry> book(const QDate& date, const char* amount, const char* direction) {
  auto e = std::make_shared<BookEntry>();
  e->date = date;
  e->amount = dec(amount);
  e->direction = QString::fromLatin1(direction);
  e->vch_type = QStringLiteral("Payment");
  e->vch_no = QStringLiteral("145");
  e->party = QStringLiteral("Acme");
  e->narration = QStringLiteral("paid");
  e->instrument_no = QStringLiteral("000123");
  return e;
}

TEST(DetailSheets, WithoutMatchingOnlyStatementAndValidation) {
  Statement st;
  st.txns = {line(1, APR, "A", "10.00", "0")};
  st.quality = {{"score", 90}};
  const Workbook wb = build_report({st, nullptr, {}, {}});
  EXPECT_EQ(titles(wb), (QStringList{"Summary", "Statement", "Validation"}));
  const Sheet& ws = *find_sheet(wb, QStringLiteral("Statement"));
  // Columns 9 and 10 carry the match status and the book entry. Without a result they stay blank
  // and unfilled, though the sheet keeps its layout.
  EXPECT_TRUE(empty(ws, 2, 9));
  EXPECT_TRUE(empty(ws, 2, 10));
  EXPECT_TRUE(fill(ws, 2, 9).isEmpty());

  // The line is still there, but with an empty quality object and no issues the Validation sheet
  // is dropped.
  st.quality = nlohmann::ordered_json::object();
  EXPECT_EQ(titles(build_report({st, nullptr, {}, {}})), (QStringList{"Summary", "Statement"}));
}

// Four lines with one match each, covering matched, new voucher, review and probable. The lines
// are held by shared pointers that the matches also use, so a change made through st.txns shows in
// the result too. Quality is left unset, so no Validation sheet is expected.
struct MatchedRun {
  Statement st;
  rc::ReconResult res;
  MatchedRun() {
    // The first narration looks like a formula and has to come out as plain text. The third line
    // has neither debit nor credit, which tests blank amounts.
    st.txns = {line(1, APR, "=HYPERLINK(\"x\")", "100.00", "0"), line(2, APR.addDays(1), "NEW ONE", "0", "50.00"),
               line(3, APR.addDays(2), "DOUBT", "0", "0"), line(4, APR.addDays(3), "MISMATCHED MATCH", "70.00", "0")};
    st.txns[0]->balance = dec("0");
    st.txns[0]->balance_ok = true;
    st.txns[0]->source = QStringLiteral("ocr");
    st.txns[3]->balance_ok = false;
    st.txns[1]->ref = QStringLiteral("UTR1");
    res.matches = {row(st.txns[0], rc::MATCHED, book(APR.addDays(4), "100", "out")),
                   row(st.txns[1], rc::NEW_VOUCHER), row(st.txns[2], rc::REVIEW),
                   row(st.txns[3], rc::PROBABLE, book(APR, "70", "out"))};
    res.matches[0].reason = QStringLiteral("same date");
    res.matches[1].ledger = QStringLiteral("Sales");
    res.matches[1].vch_type = QStringLiteral("Receipt");
    res.matches[1].group = QStringLiteral("Sales Accounts");
    res.matches[2].reason = QStringLiteral("balance check failed - verify amount before posting");
    // One entry in each direction, so that both amount columns of the uncleared sheet are
    // exercised.
    res.uncleared = {book(APR, "30", "out"), book(APR, "40", "in")};
  }
};

TEST(DetailSheets, StatementSheetRowsAndFills) {
  MatchedRun r;
  const Workbook wb = build_report({r.st, &r.res, {}, {}});
  EXPECT_EQ(titles(wb), (QStringList{"Summary", "Statement", "Matched", "New Vouchers", "Uncleared in Books"}));
  const Sheet& ws = *find_sheet(wb, QStringLiteral("Statement"));
  EXPECT_EQ(text(ws, 1, 13), QStringLiteral("Read by"));
  EXPECT_EQ(ws.widths.at(3), 52);
  EXPECT_EQ(number(ws, 2, 1), 1);
  // std::get throws when the cell holds another type, so this also proves that the date was stored
  // as a date and not as text.
  EXPECT_EQ(std::get<QDate>(value(ws, 2, 2)), APR);
  EXPECT_EQ(text(ws, 2, 3), QStringLiteral("=HYPERLINK(\"x\")"));
  EXPECT_EQ(number(ws, 2, 5), 100);
  EXPECT_TRUE(empty(ws, 2, 6));
  EXPECT_EQ(number(ws, 2, 7), 0);  // a printed zero balance is written
  EXPECT_EQ(text(ws, 2, 8), QStringLiteral("OK"));
  EXPECT_EQ(text(ws, 2, 9), QStringLiteral("Matched - bank date will be set"));
  EXPECT_EQ(fill(ws, 2, 9), GOOD.fg_color);
  // The date in brackets is the book entry's, four days after the statement line's own 1 April.
  EXPECT_EQ(text(ws, 2, 10), QStringLiteral("Payment 145 (05-04)"));
  EXPECT_EQ(text(ws, 2, 13), QStringLiteral("OCR"));
  EXPECT_TRUE(empty(ws, 4, 5));  // zero debit and credit stay empty
  EXPECT_TRUE(empty(ws, 4, 6));
  EXPECT_TRUE(empty(ws, 4, 7));
  // balance_ok has three outcomes here: true gives OK, false gives MISMATCH, and a line where it
  // was not set gives a dash.
  EXPECT_EQ(text(ws, 4, 8), QStringLiteral("-"));
  EXPECT_EQ(text(ws, 5, 8), QStringLiteral("MISMATCH"));
  // A failed balance check colours the whole row, including the status cell in column 9, even
  // though this line also has a probable match.
  for (int col = 1; col <= 13; ++col) EXPECT_EQ(fill(ws, 5, col), BAD.fg_color) << col;
  EXPECT_EQ(style(ws, 3, 6).number_format, MONEY);
  EXPECT_EQ(style(ws, 3, 2).number_format, DATE);
  // The range reads first row, first column, last row, last column: the heading plus four lines
  // across 13 columns.
  EXPECT_EQ(*ws.auto_filter, (Range{1, 1, 5, 13}));
}

TEST(DetailSheets, MatchedNewVouchersAndUncleared) {
  MatchedRun r;
  const Workbook wb = build_report({r.st, &r.res, {}, {}});
  const Sheet& matched = *find_sheet(wb, QStringLiteral("Matched"));
  EXPECT_EQ(max_row(matched), 3);  // the two rows with a book entry
  EXPECT_EQ(text(matched, 2, 4), QStringLiteral("OUT"));
  // Column 5 is the date in the books, not the bank date of the line.
  EXPECT_EQ(std::get<QDate>(value(matched, 2, 5)), APR.addDays(4));
  EXPECT_EQ(text(matched, 2, 6), QStringLiteral("Payment 145"));
  EXPECT_EQ(text(matched, 3, 8), QStringLiteral("Probable match - please confirm"));
  EXPECT_EQ(fill(matched, 3, 8), WARN.fg_color);
  EXPECT_EQ(text(matched, 2, 9), QStringLiteral("same date"));

  const Sheet& nv = *find_sheet(wb, QStringLiteral("New Vouchers"));
  EXPECT_EQ(max_row(nv), 3);
  EXPECT_EQ(text(nv, 2, 1), r.st.txns[1]->key());
  EXPECT_EQ(text(nv, 2, 4), QStringLiteral("UTR1"));
  EXPECT_TRUE(empty(nv, 2, 5));
  EXPECT_EQ(number(nv, 2, 6), 50);
  EXPECT_EQ(text(nv, 2, 7), QStringLiteral("Sales"));
  EXPECT_EQ(text(nv, 2, 9), QStringLiteral("Y"));
  EXPECT_EQ(text(nv, 2, 11), QStringLiteral("Sales Accounts"));
  // A review line starts as N, while the new voucher line above starts as Y, so a doubtful line is
  // not preselected.
  EXPECT_EQ(text(nv, 3, 9), QStringLiteral("N"));
  EXPECT_EQ(fill(nv, 3, 10), BAD.fg_color);
  EXPECT_TRUE(fill(nv, 2, 10).isEmpty());
  for (int col : {7, 8, 9, 11}) EXPECT_EQ(fill(nv, 3, col), EDIT.fg_color);
  // The Y/N list covers just the data rows of column 9, here 2 to 3.
  ASSERT_EQ(nv.validations.size(), 1u);
  EXPECT_EQ(nv.validations[0].items, (QStringList{"Y", "N"}));
  EXPECT_EQ(nv.validations[0].first_row, 2);
  EXPECT_EQ(nv.validations[0].last_row, 3);
  EXPECT_EQ(nv.validations[0].first_col, 9);

  const Sheet& unc = *find_sheet(wb, QStringLiteral("Uncleared in Books"));
  // Money out goes to column 7 and money in to column 6. The other column stays empty instead of
  // showing zero.
  EXPECT_TRUE(empty(unc, 2, 6));
  EXPECT_EQ(number(unc, 2, 7), 30);
  EXPECT_EQ(number(unc, 3, 6), 40);
  EXPECT_TRUE(empty(unc, 3, 7));
  EXPECT_EQ(text(unc, 2, 5), QStringLiteral("000123"));
}

// A narration holding a bidirectional override shows reversed in a sheet,
// and zero-width characters or a byte-order mark only hide that two differ:
// every sheet that shows a narration shows it without them.
TEST(DetailSheets, NarrationsCarryNoInvisibleFormatCharacters) {
  MatchedRun r;
  // Changing the shared lines is enough for three of the sheets. The ordinary spaces between the
  // invisible characters must survive, which leaves "NEFT ACME RENT" with single spaces.
  for (const auto& t : r.st.txns) t->narration = QStringLiteral("\uFEFF\u202ENEFT\u202C\u200D ACME\u200B \u00ADRENT");
  r.res.uncleared.front()->narration = QStringLiteral("\u2067CHQ\u2069 000123\u200F");
  const Workbook wb = build_report({r.st, &r.res, {}, {}});
  const QString shown = QStringLiteral("NEFT ACME RENT");
  EXPECT_EQ(text(*find_sheet(wb, QStringLiteral("Statement")), 2, 3), shown);
  EXPECT_EQ(text(*find_sheet(wb, QStringLiteral("Matched")), 2, 2), shown);
  EXPECT_EQ(text(*find_sheet(wb, QStringLiteral("New Vouchers")), 2, 3), shown);
  EXPECT_EQ(text(*find_sheet(wb, QStringLiteral("Uncleared in Books")), 2, 4), QStringLiteral("CHQ 000123"));
}

// A matched line needs no voucher, so the sheet has its heading and nothing else. The Y/N list
// then still covers row 2, since a range ending at the heading would end before it starts, and no
// filter is set.
TEST(DetailSheets, NothingToPostLeavesHeadingValidationOnly) {
  Statement st;
  st.txns = {line(1, APR, "A", "10.00", "0")};
  rc::ReconResult res;
  res.matches = {row(st.txns[0], rc::MATCHED, book(APR, "10", "out"))};
  const Workbook wb = build_report({st, &res, {}, {}});
  const Sheet& nv = *find_sheet(wb, QStringLiteral("New Vouchers"));
  EXPECT_EQ(max_row(nv), 1);
  EXPECT_FALSE(nv.auto_filter);
  EXPECT_EQ(nv.validations[0].first_row, 2);
  EXPECT_EQ(nv.validations[0].last_row, 2);
}

// The statement kind picks the title and columns of the schedule sheet: 9 for a loan, 10 for a
// settlement. Schedule rows are JSON with dates and amounts as text, which must arrive as real
// dates and numbers. A null or absent key leaves its cell empty.
TEST(DetailSheets, ScheduleSheets) {
  Statement st;
  st.kind = QStringLiteral("loan");
  st.schedule = {{{"date", "2024-04-05"}, {"details", "EMI"}, {"ref", "L1"}, {"principal", "1000.00"},
                  {"interest", nullptr}, {"emi", "1500.00"}, {"outstanding", "9000.00"}, {"check", "principal + interest != emi"},
                  {"page", 2}}};
  st.quality = {{"score", 1}};  // no lines: still no Validation sheet
  Workbook wb = build_report({st, nullptr, {}, {}});
  EXPECT_EQ(titles(wb), (QStringList{"Summary", "Statement", "Loan schedule"}));
  EXPECT_EQ(max_row(*find_sheet(wb, QStringLiteral("Statement"))), 1);
  const Sheet& loan = *find_sheet(wb, QStringLiteral("Loan schedule"));
  EXPECT_EQ(max_column(loan), 9);
  EXPECT_EQ(text(loan, 1, 1), QStringLiteral("EMI date"));
  // Columns 2 and 8 hold free text, the details and the check result, and are wider than an amount
  // column such as 4.
  EXPECT_EQ(loan.widths.at(2), 40);
  EXPECT_EQ(loan.widths.at(8), 40);
  EXPECT_EQ(loan.widths.at(4), 16);
  EXPECT_EQ(std::get<QDate>(value(loan, 2, 1)), QDate(2024, 4, 5));
  EXPECT_EQ(number(loan, 2, 4), 1000);
  EXPECT_TRUE(empty(loan, 2, 5));
  EXPECT_EQ(text(loan, 2, 8), QStringLiteral("principal + interest != emi"));
  EXPECT_EQ(number(loan, 2, 9), 2);
  EXPECT_EQ(style(loan, 2, 7).number_format, MONEY);
  // The page is a plain number, so it must not pick up the money format of the amounts beside it.
  EXPECT_TRUE(style(loan, 2, 9).number_format.isEmpty());

  st.kind = QStringLiteral("settlement");
  st.schedule = {{{"date", "2024-04-05"}, {"ref", "T1"}, {"net", "98.50"}, {"check", "OK"}, {"page", 1}}};
  // Assigning the new workbook replaces the sheets that loan refers to, so loan must not be read
  // after this point.
  wb = build_report({st, nullptr, {}, {}});
  const Sheet& settle = *find_sheet(wb, QStringLiteral("Settlements"));
  EXPECT_EQ(max_column(settle), 10);
  EXPECT_EQ(text(settle, 1, 8), QStringLiteral("Net settlement"));
  EXPECT_EQ(number(settle, 2, 8), 98.5);
  EXPECT_EQ(style(settle, 2, 8).number_format, MONEY);
  EXPECT_TRUE(empty(settle, 2, 4));
}

TEST(DetailSheets, ValidationRowsAndFindings) {
  Statement st;
  st.txns = {line(1, APR, "A", "10.00", "0"), line(2, APR, "B", "0", "0"), line(3, APR, "C", "0", "5.00")};
  auto& corrected = *st.txns[0];
  // Column 11 is built from this object. Current values skip the empty credit and the narration,
  // which leaves date and debit. The _orig values are all listed as they were, empty balance
  // included, and "1O.00" keeps its letter O. The apostrophe in O'Brien makes that one value use
  // double quotes.
  corrected.raw = nlohmann::ordered_json{{"date", "01/04/24"}, {"narration", "A"}, {"debit", "10.00"}, {"credit", ""},
                                         {"_confirmed", "debit"},  // a mark of the reading's, never shown
                                         {"_orig", {{"date", "01-04-2024"}, {"debit", "1O.00"}, {"credit", "0"},
                                                    {"balance", ""}, {"narration", "O'Brien"}}}};
  corrected.issues = {QStringLiteral("one"), QStringLiteral("two")};
  corrected.status = QStringLiteral("review");
  corrected.confidence = 60;
  corrected.balance = dec("90.00");
  corrected.calc_balance = dec("91.00");
  st.txns[1]->raw = nlohmann::ordered_json{{"narration", "B"}};
  st.txns[2]->calc_balance = dec("95.00");
  st.issues = {{QStringLiteral("order"), QStringLiteral("warning"), QStringLiteral("Lines re-ordered"), 0, 0},
               {QStringLiteral("amount"), QStringLiteral("error"), QStringLiteral("tied to a line"), 2, 1},
               {QStringLiteral("page"), QStringLiteral("error"), QStringLiteral("Page 3 unreadable"), 0, 3}};
  const Workbook wb = build_report({st, nullptr, {}, {}});
  const Sheet& ws = *find_sheet(wb, QStringLiteral("Validation"));
  EXPECT_EQ(text(ws, 1, 12), QStringLiteral("Calculated balance (not on statement)"));
  EXPECT_EQ(number(ws, 2, 8), 60);
  EXPECT_EQ(text(ws, 2, 9), QStringLiteral("Review"));
  EXPECT_EQ(text(ws, 2, 10), QStringLiteral("one; two"));
  EXPECT_EQ(text(ws, 2, 11),
            QStringLiteral("date: 01/04/24; debit: 10.00 | corrected by you, originally {'date': '01-04-2024', "
                           "'debit': '1O.00', 'credit': '0', 'balance': '', 'narration': \"O'Brien\"}"));
  EXPECT_TRUE(empty(ws, 2, 12));  // a printed balance hides the calculated one
  EXPECT_TRUE(empty(ws, 3, 3));
  EXPECT_TRUE(empty(ws, 3, 4));
  EXPECT_TRUE(empty(ws, 3, 11));
  EXPECT_EQ(text(ws, 3, 9), QStringLiteral("OK"));
  // This line has no printed balance, so the calculated one is shown.
  EXPECT_EQ(number(ws, 4, 12), 95);
  EXPECT_EQ(style(ws, 4, 12).number_format, MONEY);
  EXPECT_EQ(*ws.auto_filter, (Range{1, 1, 4, 12}));
  // Statement-wide findings below the filtered range, without borders.
  EXPECT_EQ(max_row(ws), 6);
  EXPECT_TRUE(empty(ws, 5, 6));
  EXPECT_EQ(text(ws, 5, 9), QStringLiteral("Warning"));
  EXPECT_EQ(text(ws, 5, 10), QStringLiteral("Lines re-ordered"));
  EXPECT_FALSE(style(ws, 5, 10).border);
  EXPECT_EQ(number(ws, 6, 6), 3);
  EXPECT_EQ(text(ws, 6, 9), QStringLiteral("Error"));
}

TEST(WriteReport, SavedWorkbookReadsBack) {
  MatchedRun r;
  // The directory and the report in it are deleted when dir goes out of scope, so the file has to
  // be read before the test ends.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("reconciliation_report.xlsx"));
  write_report(path, {r.st, &r.res, {}, {}});
  const zel::sheet_import::XlsxWorkbook wb(zel::sheet_import::read_bytes(path));
  EXPECT_EQ(wb.sheet_names(),
            (QStringList{"Summary", "Statement", "Matched", "New Vouchers", "Uncleared in Books"}));
  // The reader counts from 0, unlike the sheet helpers: sheet 1 is Statement, and grid[1][2] is
  // row 2, column 3.
  const auto grid = wb.rows(1);
  // Heading plus four lines. ASSERT stops the test here, before a shorter grid is indexed.
  ASSERT_GE(grid.size(), 5u);
  EXPECT_EQ(std::get<QString>(grid[1][2]), QStringLiteral("=HYPERLINK(\"x\")"));
  // The reader returns dates as date-times, so just the date part is compared.
  EXPECT_EQ(std::get<QDateTime>(grid[1][1]).date(), APR);
  EXPECT_EQ(std::get<QString>(grid[0][0]), QStringLiteral("#"));
}

}  // namespace
