/*
 * Checks the "Summary" sheet that write_summary builds, cell by cell at fixed rows. Facts about
 * the statement come first, in rows 3 to 17, and what follows from row 19 depends on the input:
 * posted actions, the reconciliation blocks or warnings. Optional content shifts the rows below
 * it, so a new line in write_summary moves the row numbers used here. The tests start from
 * three_lines(), and Matched adds a reconciliation result to it.
 */
#include <gtest/gtest.h>

#include "report_fixtures.h"
#include "zel/report/sheets.h"
#include "zel/report/styles.h"

using namespace zel::report;
using namespace report_fixtures;
namespace rc = zel::reconcile;
using zel::models::Statement;

namespace {

const QDate APR(2024, 4, 1);

// The dates are out of order on purpose: the first line is dated 30 April and the last 4 April.
// The path mixes both kinds of slash, and the balances agree with the amounts: 10000 - 300 + 1000
// = 10700.
Statement three_lines() {
  Statement st;
  st.file = QStringLiteral("C:\\Users\\me\\Downloads/april stmt.pdf");
  st.bank = QStringLiteral("HDFC");
  st.account_no = QStringLiteral("50100");
  st.opening_balance = dec("10000.00");
  st.closing_balance = dec("10700.00");
  st.txns = {line(1, APR.addDays(29), "LAST BY DATE", "0", "1000.00"), line(2, APR, "B", "300.00", "0"),
             line(3, APR.addDays(3), "C", "0", "0")};
  return st;
}

// The sheet is returned by value because the workbook ends with this function.
Sheet summary_of(const ReportInput& in) {
  Workbook wb;
  write_summary(wb, in);
  return wb.sheets.front();  // shares the workbook's styles
}

TEST(Summary, FactsWithoutMatching) {
  Statement st = three_lines();
  // The third line's check is left unset. It counts in the total but not as a failure, so the cell
  // reads "2 of 3" and is still filled as good.
  st.txns[0]->balance_ok = true;
  st.txns[1]->balance_ok = true;
  Workbook wb;
  ReportInput in{st, nullptr, {}, {}};
  // A null company has to show as "-", like the bank ledger that is not set at all.
  in.meta.company = QString();
  in.meta.actions = {{QStringLiteral("Ledgers created"), QStringLiteral("2")}};
  write_summary(wb, in);
  const Sheet& ws = wb.sheets.front();
  EXPECT_EQ(ws.title, QStringLiteral("Summary"));
  EXPECT_EQ(ws.widths.at(1), 58);
  EXPECT_EQ(ws.widths.at(2), 40);
  EXPECT_FALSE(ws.freeze);
  EXPECT_EQ(text(ws, 1, 1), QStringLiteral("Bank Statement \u2192 Tally Reconciliation"));
  EXPECT_EQ(style(ws, 1, 1).font->size, 14);

  const std::vector<std::pair<const char*, QString>> facts = {
      {"Statement file", QStringLiteral("april stmt.pdf")},
      {"Bank (detected)", QStringLiteral("HDFC")},
      {"Account no.", QStringLiteral("50100")},
      {"Tally company", QStringLiteral("-")},
      {"Tally bank ledger", QStringLiteral("-")},
      {"Statement period", QStringLiteral("30-04-2024 to 04-04-2024")},
      {"Pages read by OCR", QStringLiteral("none (text PDF)")},
  };
  // Seven facts fill rows 3 to 9. The period among them runs from the first line to the last as
  // they stand, not from the earliest date to the latest.
  for (std::size_t i = 0; i < facts.size(); ++i) {
    const int r = 3 + static_cast<int>(i);
    EXPECT_EQ(text(ws, r, 1), QString::fromLatin1(facts[i].first));
    EXPECT_TRUE(style(ws, r, 1).font->bold);
    EXPECT_EQ(text(ws, r, 2), facts[i].second) << facts[i].first;
  }
  // Checked by its label alone.
  EXPECT_EQ(text(ws, 10, 1), QStringLiteral("Generated"));
  // An empty row parts each block from the next, here and at row 18.
  EXPECT_TRUE(empty(ws, 11, 1));
  EXPECT_EQ(number(ws, 12, 2), 10000.0);
  EXPECT_EQ(style(ws, 12, 2).number_format, MONEY);
  // Rows 13 and 14 are the sums of the withdrawals and the deposits, and row 16 counts the lines.
  EXPECT_EQ(number(ws, 13, 2), 300.0);
  EXPECT_EQ(number(ws, 14, 2), 1000.0);
  EXPECT_EQ(number(ws, 15, 2), 10700.0);
  EXPECT_EQ(number(ws, 16, 2), 3.0);
  EXPECT_EQ(text(ws, 17, 2), QStringLiteral("2 of 3"));
  EXPECT_EQ(fill(ws, 17, 2), GOOD.fg_color);
  EXPECT_TRUE(empty(ws, 18, 1));
  EXPECT_EQ(text(ws, 19, 1), QStringLiteral("Posted to Tally"));
  EXPECT_EQ(text(ws, 20, 1), QStringLiteral("Ledgers created"));
  EXPECT_EQ(text(ws, 20, 2), QStringLiteral("2"));
  EXPECT_EQ(max_row(ws), 20);
}

TEST(Summary, EmptyStatementAndFailedChecks) {
  Statement st;
  st.ocr_pages = {2, 5};
  Sheet ws = summary_of({st, nullptr, {}, {}});
  EXPECT_EQ(text(ws, 8, 2), QStringLiteral("-"));
  EXPECT_EQ(text(ws, 9, 2), QStringLiteral("2, 5"));
  // A missing balance leaves its cell empty and without the money format, not at zero.
  EXPECT_TRUE(empty(ws, 12, 2));  // no opening balance
  EXPECT_TRUE(style(ws, 12, 2).number_format.isEmpty());
  EXPECT_EQ(number(ws, 16, 2), 0.0);
  EXPECT_EQ(text(ws, 17, 2), QStringLiteral("0 of 0"));
  // No line has failed, so "0 of 0" counts as good.
  EXPECT_EQ(fill(ws, 17, 2), GOOD.fg_color);

  st = three_lines();
  st.txns[0]->balance_ok = true;
  // One check that is false, not merely unset, turns the fill bad.
  st.txns[1]->balance_ok = false;
  ws = summary_of({st, nullptr, {}, {}});
  EXPECT_EQ(text(ws, 17, 2), QStringLiteral("1 of 3"));
  EXPECT_EQ(fill(ws, 17, 2), BAD.fg_color);
}

// Ties each line to one outcome: the 1000.00 deposit is new, the 300.00 withdrawal needs review
// and the third line is matched. The first two are therefore the bank entries that the books lack.
struct Matched {
  Statement st = three_lines();
  rc::ReconResult res;
  Matched() {
    // Large enough to show the grouping in threes, 1,234,567.50, and left out of the bank-only
    // lines because it is matched.
    st.txns[2]->debit = dec("1234567.50");
    res.matches = {row(st.txns[0], rc::NEW_VOUCHER), row(st.txns[1], rc::REVIEW), row(st.txns[2], rc::MATCHED)};
    auto in = std::make_shared<zel::models::BookEntry>();
    in->amount = dec("500");
    // Both book amounts are positive, so the direction alone decides that 500 is added and 200
    // taken off.
    in->direction = QStringLiteral("in");
    auto out = std::make_shared<zel::models::BookEntry>();
    out->amount = dec("200");
    out->direction = QStringLiteral("out");
    res.uncleared = {in, out};
    res.book_balance_expected = dec("10000.00");
  }
};

TEST(Summary, ReconciliationBlocks) {
  Matched m;
  ReportMeta meta;
  meta.company = QStringLiteral("Acme Co");
  // Half a hundredth above the expected balance, to test the limit of what counts as no
  // difference.
  meta.book_balance_before = dec("10000.005");
  meta.book_balance_after = dec("10700.00");
  const Sheet ws = summary_of({m.st, &m.res, meta, {}});
  EXPECT_EQ(text(ws, 6, 2), QStringLiteral("Acme Co"));
  EXPECT_EQ(text(ws, 19, 1), QStringLiteral("Reconciliation"));
  EXPECT_EQ(style(ws, 19, 1).font->size, 12);
  const std::vector<std::pair<const char*, const char*>> statuses = {
      {"Matched - bank date will be set", "1  (\u20B9 1,234,567.50)"},
      {"Already reconciled in Tally", "0  (\u20B9 0.00)"},
      {"Probable match - please confirm", "0  (\u20B9 0.00)"},
      {"Not in books - new voucher", "1  (\u20B9 1,000.00)"},
      {"Needs review", "1  (\u20B9 300.00)"},
  };
  // The five statuses take rows 20 to 24 in the order of STATUS_TEXT, and a status without lines
  // keeps its row with a zero count.
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    const int r = 20 + static_cast<int>(i);
    EXPECT_EQ(text(ws, r, 1), QString::fromUtf8(statuses[i].first));
    EXPECT_EQ(text(ws, r, 2), QString::fromUtf8(statuses[i].second));
    EXPECT_EQ(fill(ws, r, 2), status_fill(STATUS_TEXT[i].first)->fg_color);
  }
  EXPECT_EQ(text(ws, 25, 1), QStringLiteral("In books but not in bank (uncleared)"));
  // The total ignores direction: 500 + 200 = 700.
  EXPECT_EQ(text(ws, 25, 2), QStringLiteral("2  (\u20B9 700.00)"));
  EXPECT_EQ(text(ws, 27, 1), QStringLiteral("Bank Reconciliation Statement"));

  // The expected balance is the one the result carries, not a sum made on the sheet: the five rows
  // above it come to 10300, while this row shows 10000.
  const std::vector<std::pair<const char*, double>> lines = {
      {"Balance as per bank statement", 10700},
      {"Add: deposits in books, not yet credited by bank", 500},
      {"Less: cheques/payments in books, not yet debited by bank", -200},
      {"Less: credits in bank, not yet in books", -1000},
      {"Add: debits in bank, not yet in books", 300},
      {"Balance as per books (expected, before posting)", 10000},
      {"Balance as per Tally (before posting)", 10000.005},
      {"Balance as per books after posting new vouchers (expected)", 10700},
      {"Balance as per Tally (after posting)", 10700},
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int r = 28 + static_cast<int>(i);
    const QString label = QString::fromLatin1(lines[i].first);
    EXPECT_EQ(text(ws, r, 1), label);
    EXPECT_EQ(number(ws, r, 2), lines[i].second) << lines[i].first;
    EXPECT_EQ(style(ws, r, 2).number_format, MONEY);
    // Only the balance rows have a font of their own. The adjustments between them keep the
    // default.
    EXPECT_EQ(style(ws, r, 1).font.has_value(), label.startsWith(u"Balance")) << lines[i].first;
  }
  EXPECT_EQ(text(ws, 37, 1), QStringLiteral("Difference (should be 0.00)"));
  // Tally's balance less the expected one, 10000.005 - 10000.00, still passes as good, whereas a
  // full 0.01 below does not.
  EXPECT_DOUBLE_EQ(number(ws, 37, 2), 0.005);
  EXPECT_EQ(fill(ws, 37, 2), GOOD.fg_color);

  meta.book_balance_before = dec("10000.01");
  EXPECT_EQ(fill(summary_of({m.st, &m.res, meta, {}}), 37, 2), BAD.fg_color);
}

TEST(Summary, OptionalReconciliationLines) {
  Matched m;
  // Without an expected balance its row stays, with an empty cell in money format, but the
  // expected balance after posting is left out. Tally's figure after posting moves up to row 34.
  m.res.book_balance_expected.reset();
  ReportMeta meta;
  meta.book_balance_after = dec("1.00");
  const Sheet ws = summary_of({m.st, &m.res, meta, {}});
  EXPECT_EQ(text(ws, 33, 1), QStringLiteral("Balance as per books (expected, before posting)"));
  EXPECT_TRUE(empty(ws, 33, 2));
  EXPECT_EQ(style(ws, 33, 2).number_format, MONEY);
  EXPECT_EQ(text(ws, 34, 1), QStringLiteral("Balance as per Tally (after posting)"));
  EXPECT_EQ(max_row(ws), 34);  // no difference row without the before balance
}

TEST(Summary, WarningsThenProblemsMergedAndWrapped) {
  Statement st = three_lines();
  st.warnings = {QStringLiteral("first"), QStringLiteral("second")};
  // "second" is already among the statement's warnings and is not repeated, while "third", given
  // twice here, is shown twice. Problems are compared with the warnings, not with one another.
  ReportInput in{st, nullptr, {}, {QStringLiteral("second"), QStringLiteral("third"), QStringLiteral("third")}};
  // An empty list of actions adds no block, so the warnings start at row 19.
  in.meta.actions = std::vector<std::pair<QString, QString>>{};
  const Sheet ws = summary_of(in);
  EXPECT_EQ(text(ws, 19, 1), QStringLiteral("Warnings"));
  EXPECT_EQ(style(ws, 19, 1).font->color, QStringLiteral("9C2B2B"));
  const QStringList expected = {"first", "second", "third", "third"};
  for (int i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(text(ws, 20 + i, 1), expected[i]);
    EXPECT_TRUE(style(ws, 20 + i, 1).alignment->wrap_text);
    EXPECT_EQ(ws.heights.at(20 + i), 30);
  }
  ASSERT_EQ(ws.merges.size(), 4u);
  // Each message is merged across columns A and B of its own row.
  EXPECT_EQ(ws.merges[0], (Range{20, 1, 20, 2}));
  EXPECT_EQ(st.warnings.size(), 2);  // the statement itself is not changed
}

}  // namespace
