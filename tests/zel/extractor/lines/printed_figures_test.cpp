// A figure a statement prints about itself is taken only from the row and
// column its label names, and a figure that disagrees with lines whose every
// running balance checks is reported as the figure's disagreement, never as
// lines the bank did not print. Generated statements.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "tests/support/qt_print.h"
#include "tests/support/reading_faults.h"
#include "tests/support/statement_layouts.h"
#include "zel/checks/gaps.h"
#include "zel/checks/printed_check.h"
#include "zel/extractor/extract.h"
#include "zel/extractor/lines/printed_figures.h"

namespace zel::extractor {
namespace {

using fixtures::PrintedRow;

Decimal dec(const char* text) { return *Decimal::parse(text); }

class PrintedFigures : public testing::Test {
 protected:
  models::Statement read(const std::vector<fixtures::Page>& pages) {
    const QString path = dir.filePath(QStringLiteral("s%1.pdf").arg(++files));
    fixtures::write_text_pdf(path, pages);
    models::Statement st = extract(path, std::nullopt, QStringLiteral("auto"), 200, std::nullopt, QStringLiteral("eng"), {});
    gaps::insert_gaps(st);
    return st;
  }

  QTemporaryDir dir;
  int files = 0;
};

int placeholders(const models::Statement& st) { return gaps::summary(st).first; }

QStringList printed_issues(const models::Statement& st) {
  QStringList out;
  for (const auto& i : st.issues)
    if (i.code == QLatin1String("printed")) out << i.message;
  return out;
}

// Three lines from an opening balance of 10,000.00 to 11,500.00.
std::vector<PrintedRow> three_lines() {
  return {
      {"01/04/2024", "OPENING BALANCE", "", "", "10,000.00 Cr"},
      {"02/04/2024", "UPI/RENT/APRIL", "2,000.00", "", "8,000.00 Cr"},
      {"04/04/2024", "NEFT ACME TRADERS", "", "5,000.00", "13,000.00 Cr"},
      {"05/04/2024", "ATM CASH", "1,500.00", "", "11,500.00 Cr"},
  };
}

std::vector<PrintedRow> with(std::vector<PrintedRow> rows, const std::vector<PrintedRow>& more) {
  rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}

void expect_read_as_printed(const models::Statement& st, const char* name) {
  ASSERT_EQ(st.txns.size(), 3u) << name;
  for (const auto& t : st.txns) EXPECT_EQ(t->balance_ok, true) << name << ' ' << t->idx;
  EXPECT_EQ(placeholders(st), 0) << name;
  EXPECT_TRUE(printed_issues(st).isEmpty()) << name << ' ' << printed_issues(st).join(u'\n').toStdString();
  for (const auto& c : validate::compare_printed(st)) EXPECT_TRUE(c.agrees) << name << ' ' << c.figure.toStdString();
}

// A closing row that prints the period's totals before the closing balance,
// sometimes with the grand totals on the row under it: the closing is the
// balance column's figure, and neither row is a line.
TEST_F(PrintedFigures, ClosingRowWithTotalsGivesTheBalanceColumnsFigure) {
  struct Case {
    const char* name;
    std::vector<PrintedRow> rows;
  };
  const Case cases[] = {
      {"totals then closing", {{"", "Closing Balance", "3,500.00", "5,000.00", "11,500.00 Cr"}}},
      {"side mark joined", {{"", "Closing Balance", "3,500.00", "5,000.00", "11,500.00Cr"}}},
      {"grand totals under it",
       {{"", "Closing Balance", "1,500.00", "0.00", "11,500.00Cr"}, {"", "", "", "3,500.00", "5,000.00"}}},
  };
  for (const Case& c : cases) {
    const models::Statement st = read({fixtures::plain_statement_page(with(three_lines(), c.rows))});
    EXPECT_EQ(st.printed.closing, dec("11500.00")) << c.name;
    expect_read_as_printed(st, c.name);
  }
}

// A closing balance printed as a last dated row with nothing but the balance,
// and the page's footer under it in the narration column: no line.
TEST_F(PrintedFigures, DatedClosingRowUnderWhichTheFooterRunsIsNoLine) {
  const models::Statement st = read({fixtures::plain_statement_page(
      with(three_lines(), {{"05/04/2024", "", "", "", "11,500.00"},
                           {"", "For any queries on our products please call our phone banking", "", "", ""},
                           {"", "Any discrepancy may be brought to the notice of the branch", "", "", ""}}))});
  expect_read_as_printed(st, "dated closing row");
}

fixtures::Page holdings_page() {
  fixtures::Page page;
  page.texts.push_back({QStringLiteral("Net Worth"), 250, 60, 12});
  page.texts.push_back({QStringLiteral("Deposit Accounts-INR"), 40, 100});
  page.texts.push_back({QStringLiteral("Asset Class"), 300, 100});
  page.texts.push_back({QStringLiteral("Total Balance"), 480, 100});
  page.texts.push_back({QStringLiteral("Savings Account (s)"), 40, 116});
  page.texts.push_back({QStringLiteral("Liquid"), 300, 116});
  page.texts.push_back({QStringLiteral("11,500.00"), 500, 116});
  page.texts.push_back({QStringLiteral("Total Deposits"), 40, 132});
  page.texts.push_back({QStringLiteral("11,500.00"), 500, 132});
  page.texts.push_back({QStringLiteral("Grand Total Assets"), 40, 148});
  page.texts.push_back({QStringLiteral("INR"), 420, 148});
  page.texts.push_back({QStringLiteral("11,500.00"), 500, 148});
  return page;
}

// The account's holdings printed after the statement's end are no summary of
// its period: their "Total Deposits" is not the period's deposits. A summary
// that prints each total's count between its label and its amount is read,
// counts and all.
TEST_F(PrintedFigures, HoldingsAfterTheStatementAreNoSummaryOfIt) {
  const QStringList summary = {
      QStringLiteral("Statement Summary"),
      QStringLiteral("Opening Balance 10,000.00(Cr)"),
      QStringLiteral("Total Withdrawal Amount 2 No. of Transactions 3,500.00(Dr)"),
      QStringLiteral("Total Deposit Amount 1 No. of Transactions 5,000.00(Cr)"),
      QStringLiteral("Closing Balance 11,500.00(Cr)"),
  };
  const QStringList end = {QStringLiteral("End of Statement")};
  {
    const models::Statement st =
        read({fixtures::plain_statement_page(three_lines(), summary + end), holdings_page()});
    EXPECT_EQ(st.printed.opening, dec("10000.00"));
    EXPECT_EQ(st.printed.debits, dec("3500.00"));
    EXPECT_EQ(st.printed.credits, dec("5000.00"));
    EXPECT_EQ(st.printed.debit_count, 2);
    EXPECT_EQ(st.printed.credit_count, 1);
    EXPECT_EQ(st.printed.closing, dec("11500.00"));
    expect_read_as_printed(st, "summary and holdings");
  }
  {
    const models::Statement st = read({fixtures::plain_statement_page(three_lines(), end), holdings_page()});
    EXPECT_FALSE(st.printed.credits.has_value());
    expect_read_as_printed(st, "holdings alone");
  }
}

// A statement whose last page gave no line: the printed closing locates what
// was not read after the last line read.
TEST_F(PrintedFigures, AClosingPastAnUnreadLastPageLocatesTheLostLines) {
  fixtures::Layout layout;
  layout.pages = 2;
  layout.lines = 20;
  fixtures::GeneratedStatement gen = fixtures::make_statement(layout, 8);
  const Decimal closing = gen.truth.back().balance;
  gen.pages[0].texts.push_back(
      {QStringLiteral("Closing Balance : ") + closing.to_string(), 330, 30});
  gen.pages[1] = fixtures::glyph_numbers_page(gen.pages[1]);
  const models::Statement st = read(gen.pages);
  EXPECT_EQ(st.pages_unread, std::set<int>{2});
  ASSERT_EQ(placeholders(st), 1);
  EXPECT_TRUE(gaps::is_gap(*st.txns.back()));
  EXPECT_EQ(st.txns.back()->balance, closing);
}

// Six lines over two pages, each page under the same figures printed above
// its column titles: a summary band (opening, total debit, total credit,
// closing) or the account's limits.
std::vector<fixtures::Page> pages_under(const std::vector<fixtures::Text>& above) {
  std::vector<fixtures::Page> pages = {
      fixtures::plain_statement_page({
          {"01/04/2024", "UPI/RENT/APRIL", "2,000.00", "", "8,000.00"},
          {"04/04/2024", "NEFT ACME TRADERS", "", "5,000.00", "13,000.00"},
          {"05/04/2024", "ATM CASH", "1,500.00", "", "11,500.00"},
      }),
      fixtures::plain_statement_page({
          {"08/04/2024", "CHQ 104512 SUPPLIER", "3,000.00", "", "8,500.00"},
          {"09/04/2024", "NEFT BETA STORES", "", "2,250.00", "10,750.00"},
          {"12/04/2024", "SMS CHARGES", "17.70", "", "10,732.30"},
      }),
  };
  for (fixtures::Page& page : pages) page.texts.insert(page.texts.end(), above.begin(), above.end());
  return pages;
}

// Figures above the column titles of every page are no line's balance and
// put no missing line at the start of a page.
TEST_F(PrintedFigures, FiguresAboveTheColumnTitlesAreNoLinesBalance) {
  struct Case {
    const char* name;
    std::vector<fixtures::Text> above;
  };
  const Case cases[] = {
      {"summary band",
       {{QStringLiteral("Opening Balance"), 40, 82}, {QStringLiteral("Total Debit"), 190, 82},
        {QStringLiteral("Total Credit"), 330, 82}, {QStringLiteral("Closing Balance"), 470, 82},
        {QStringLiteral("10,000.00"), 40, 93}, {QStringLiteral("6,517.70"), 190, 93},
        {QStringLiteral("7,250.00"), 330, 93}, {QStringLiteral("10,732.30"), 470, 93}}},
      {"account limits",
       {{QStringLiteral("Sanction Limit : 5,00,000.00"), 40, 86}, {QStringLiteral("Drawing Power : 4,50,000.00"), 330, 86}}},
  };
  for (const Case& c : cases) {
    const models::Statement st = read(pages_under(c.above));
    ASSERT_EQ(st.txns.size() - placeholders(st), 6u) << c.name;
    EXPECT_EQ(placeholders(st), 0) << c.name;
    for (const auto& t : st.txns) EXPECT_EQ(t->balance_ok, true) << c.name << ' ' << t->idx;
    EXPECT_TRUE(printed_issues(st).isEmpty()) << c.name << ' ' << printed_issues(st).join(u'\n').toStdString();
  }
}

// Each page totals its own withdrawals and deposits under its table, and the
// statement's totals stand once at its end; a line of the middle of a day is
// printed without a balance, one balance standing for it and the line after
// it. The page totals are no statement totals, and the line is proven by the
// balance after it.
TEST_F(PrintedFigures, PageTotalsAreThePagesOwnAndALineUnderOneBalanceWithTheNextIsProven) {
  const std::vector<fixtures::Page> pages = {
      fixtures::plain_statement_page({{"02/04/2024", "UPI/RENT/APRIL", "2,000.00", "", "8,000.00"},
                                      {"04/04/2024", "NEFT ACME TRADERS", "", "5,000.00", ""},
                                      {"04/04/2024", "ATM CASH", "1,500.00", "", "11,500.00"}},
                                     {QStringLiteral("Page Total Credit : 5,000.00"),
                                      QStringLiteral("Page Total Debit : 3,500.00")}),
      fixtures::plain_statement_page({{"08/04/2024", "CHQ 104512 SUPPLIER", "3,000.00", "", "8,500.00"},
                                      {"09/04/2024", "NEFT BETA STORES", "", "2,250.00", "10,750.00"}},
                                     {QStringLiteral("Page Total Credit : 2,250.00"),
                                      QStringLiteral("Page Total Debit : 3,000.00"),
                                      QStringLiteral("Closing Balance : 10,750.00"),
                                      QStringLiteral("Total Credit : 7,250.00"),
                                      QStringLiteral("Total Debit : 6,500.00")}),
  };
  const models::Statement st = read(pages);
  ASSERT_EQ(st.txns.size(), 5u);
  EXPECT_FALSE(st.txns[1]->balance.has_value());
  for (const auto& t : st.txns) {
    EXPECT_EQ(t->balance_ok, true) << t->idx;
    EXPECT_EQ(t->status, QStringLiteral("ok")) << t->idx << ' ' << t->issues->join(u';').toStdString();
  }
  EXPECT_EQ(st.printed.debits, dec("6500.00"));
  EXPECT_EQ(st.printed.credits, dec("7250.00"));
  EXPECT_TRUE(printed_issues(st).isEmpty()) << printed_issues(st).join(u'\n').toStdString();
}

}  // namespace
}  // namespace zel::extractor

namespace zel::extractor {
namespace {

// A page's summary counts and totals that page's lines, not the statement's.
TEST(PrintedFiguresText, APagesOwnFiguresAreNoneOfTheStatements) {
  models::Statement st;
  _read_printed_figures(st, QStringLiteral("Page Summary Dr. Count 12 Cr. Count 7 2,77,25,370.03 2,46,08,219.00\n"
                                           "Page Total Debit : 500.00\n"
                                           "Total Withdrawals 1,234.00\n"
                                           "No. of Credits 3"));
  EXPECT_EQ(st.printed.debits, Decimal::from_text(QStringLiteral("1234.00")));
  EXPECT_FALSE(st.printed.credits);
  EXPECT_FALSE(st.printed.debit_count);
  EXPECT_EQ(st.printed.credit_count, 3);
}

}  // namespace
}  // namespace zel::extractor
