// What a page prints under its table's last row (the bank's notices, its
// registration and address, a legend) is no line's narration, while a
// narration wrapped under its row keeps every line, on a page's last row and
// across a page break.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>

#include "tests/support/pdf_fixtures.h"
#include "tests/support/qt_print.h"
#include "zel/extractor/extract.h"

namespace zel::extractor {
namespace {

using fixtures::Page;

constexpr double ROW_TYPE = 8;
constexpr double WRAP = 11;  // baseline to baseline of a narration's lines
constexpr double ROW = 15;   // baseline to baseline of a row's last line and the next row

struct Row {
  const char* date;
  QStringList narration;  // as printed, one text line each
  const char* withdrawal;
  const char* deposit;
  const char* balance;
};

// The foot printed under a page's last row, its last narration line's
// baseline at `y`.
using Foot = std::function<void(Page&, double y)>;

Page table_page(int number) {
  Page page;
  page.texts.push_back({QStringLiteral("MARROW BANK LTD"), 40, 50, 14});
  page.texts.push_back({QStringLiteral("Statement of Account  Page %1").arg(number), 40, 70, 9});
  for (const auto& [title, x] : {std::pair(QStringLiteral("Date"), fixtures::COL_DATE),
                                 {QStringLiteral("Narration"), fixtures::COL_NARRATION},
                                 {QStringLiteral("Withdrawal"), fixtures::COL_WITHDRAWAL},
                                 {QStringLiteral("Deposit"), fixtures::COL_DEPOSIT},
                                 {QStringLiteral("Balance"), fixtures::COL_BALANCE}})
    page.texts.push_back({title, x, 105});
  return page;
}

// The rows from `y` on, each narration line under the one before; gives the
// baseline of the last line printed.
double print_rows(Page& page, const std::vector<Row>& rows, double y) {
  for (const Row& row : rows) {
    page.texts.push_back({QString::fromLatin1(row.date), fixtures::COL_DATE, y, ROW_TYPE});
    page.texts.push_back({QString::fromLatin1(row.withdrawal), fixtures::COL_WITHDRAWAL, y, ROW_TYPE});
    page.texts.push_back({QString::fromLatin1(row.deposit), fixtures::COL_DEPOSIT, y, ROW_TYPE});
    page.texts.push_back({QString::fromLatin1(row.balance), fixtures::COL_BALANCE, y, ROW_TYPE});
    for (qsizetype k = 0; k < row.narration.size(); ++k)
      page.texts.push_back({row.narration[k], fixtures::COL_NARRATION, y + WRAP * double(k), ROW_TYPE});
    y += WRAP * double(row.narration.size() - 1) + ROW;
  }
  return y - ROW;
}

// Two pages: the first's last row wraps under it and on over the page break,
// its tail printed above the second page's first row; each page ends in `foot`.
std::vector<Page> statement(const Foot& foot) {
  Page first = table_page(1);
  double y =
      print_rows(first,
                 {{"01/04/2025", {"NEFT IN ASHA", "ENTERPRISES LTD"}, "", "5,000.00", "15,000.00"},
                  {"03/04/2025", {"UPI OUT GROCER MART"}, "1,250.00", "", "13,750.00"},
                  {"05/04/2025", {"IMPS OUT 4412 RENT", "FOR APRIL FLAT 3", "GANDHI ROAD"}, "9,000.00", "", "4,750.00"},
                  {"07/04/2025", {"NEFT IN SALARY MARCH", "MARROWFINCH TRADERS"}, "", "40,000.00", "44,750.00"}},
                 125);
  foot(first, y);
  Page second = table_page(2);
  second.texts.push_back({QStringLiteral("PVT LTD PAYROLL"), fixtures::COL_NARRATION, 125, ROW_TYPE});
  y = print_rows(second,
                 {{"09/04/2025", {"ATM CASH 0912 STATION", "ROAD"}, "2,000.00", "", "42,750.00"},
                  {"11/04/2025", {"UPI IN REFUND", "BOOK HOUSE"}, "", "350.00", "43,100.00"}},
                 125 + ROW);
  foot(second, y);
  return {first, second};
}

const QStringList NARRATIONS = {
    "NEFT IN ASHA ENTERPRISES LTD",
    "UPI OUT GROCER MART",
    "IMPS OUT 4412 RENT FOR APRIL FLAT 3 GANDHI ROAD",
    "NEFT IN SALARY MARCH MARROWFINCH TRADERS PVT LTD PAYROLL",
    "ATM CASH 0912 STATION ROAD",
    "UPI IN REFUND BOOK HOUSE",
};

models::Statement read(const std::vector<Page>& pages) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("statement.pdf"));
  fixtures::write_text_pdf(path, pages);
  return extract(path);
}

void expect_narrations(const models::Statement& st) {
  QStringList read;
  for (const auto& t : st.txns) read << t->narration;
  EXPECT_EQ(read.join(QLatin1Char('\n')).toStdString(), NARRATIONS.join(QLatin1Char('\n')).toStdString());
  for (const auto& t : st.txns) EXPECT_TRUE(t->balance_ok) << t->narration.toStdString();
}

TEST(PageFoot, TextUnderTheLastRowPrintedApartFromTheTableIsNoNarration) {
  struct Case {
    const char* name;
    Foot foot;
  };
  const std::vector<Case> cases = {
      {"notices in smaller type from left of the table, across its columns, a little below the rows",
       [](Page& page, double y) {
         page.texts.push_back({QStringLiteral("MARROW BANK LTD"), 30, y + 22, 9});
         page.texts.push_back(
             {QStringLiteral("Contents of this statement will be taken as correct if no error is reported within 30 "
                             "days of its receipt."),
              30, y + 31, 6});
         page.texts.push_back({QStringLiteral("State branch tax number 24AAAAA0000A1Z5"), 30, y + 39, 6});
       }},
      {"a notice's heading and lines in larger type inside the narration column",
       [](Page& page, double y) {
         page.texts.push_back({QStringLiteral("Important notice to customers"), fixtures::COL_NARRATION, y + 24, 11});
         page.texts.push_back({QStringLiteral("Keep your mobile number and mail address with us up to date"),
                               fixtures::COL_NARRATION, y + 37, 11});
       }},
      {"a page number, then the bank's lines in the rows' type from left of the table",
       [](Page& page, double y) {
         page.texts.push_back({QStringLiteral("Page 1 of 2"), 30, y + 24, ROW_TYPE});
         page.texts.push_back(
             {QStringLiteral("Registration Number 27AAAAA0000A1Z5 for any query on our products and services"), 30,
              y + 35, ROW_TYPE});
         page.texts.push_back(
             {QStringLiteral("Report irregularities in your statement within 30 days"), 30, y + 45, ROW_TYPE});
       }},
      {"a notice in the rows' type centred under the table, across its amount columns",
       [](Page& page, double y) {
         page.texts.push_back({QStringLiteral("Category of service: banking and financial services, registered"), 180,
                               y + 22, ROW_TYPE});
       }},
      {"a small table of the account's limits: its label heading across the amount columns, its figures under the "
       "labels inside the narration column",
       [](Page& page, double y) {
         page.texts.push_back({QStringLiteral("Sanctioned limit"), 150, y + 24, ROW_TYPE});
         page.texts.push_back({QStringLiteral("Drawing power"), 240, y + 24, ROW_TYPE});
         page.texts.push_back({QStringLiteral("Rate of interest"), 340, y + 24, ROW_TYPE});
         page.texts.push_back({QStringLiteral("0.00"), 170, y + 35, ROW_TYPE});
         page.texts.push_back({QStringLiteral("0.00"), 260, y + 35, ROW_TYPE});
         page.texts.push_back({QStringLiteral("9.5 %"), 350, y + 35, ROW_TYPE});
       }},
      {"a dated summary in smaller type from left of the table, its figures under its labels",
       [](Page& page, double y) {
         page.texts.push_back({QStringLiteral("As on"), 30, y + 24, 6});
         page.texts.push_back({QStringLiteral("Drawing power"), 120, y + 24, 6});
         page.texts.push_back({QStringLiteral("Uncleared funds"), 220, y + 24, 6});
         page.texts.push_back({QStringLiteral("30/04/2025"), 30, y + 32, 6});
         page.texts.push_back({QStringLiteral("0.00"), 130, y + 32, 6});
         page.texts.push_back({QStringLiteral("1,500.00"), 230, y + 32, 6});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_narrations(read(statement(c.foot)));
  }
}

// Without a foot, and with one far below, every wrapped line stays its row's.
TEST(PageFoot, ANarrationWrappedUnderAPagesLastRowKeepsEveryLine) {
  expect_narrations(read(statement([](Page&, double) {})));
  expect_narrations(read(statement([](Page& page, double) {
    page.texts.push_back({QStringLiteral("Customer care and branch details overleaf"), 30, 800, ROW_TYPE});
  })));
}

// A last row whose narration wraps over a reference code and an amount in
// words and figures, inside its column, with a table of the account's
// limits under it; then the same label line standing over a dated row.
TEST(PageFoot, ASmallTableUnderTheRowsLeavesWrappedNarrationsAndDatedRowsBelowIt) {
  const auto limits = [](Page& page, double y) {
    page.texts.push_back({QStringLiteral("Sanctioned limit"), 150, y, ROW_TYPE});
    page.texts.push_back({QStringLiteral("Rate of interest"), 340, y, ROW_TYPE});
  };
  Page page = table_page(1);
  double y = print_rows(page,
                        {{"01/04/2025", {"NEFT IN ASHA", "ENTERPRISES LTD"}, "", "5,000.00", "15,000.00"},
                         {"03/04/2025", {"CHQ DEP 004512 CLEARING", "REF 88120 FOR 1,250.00", "ONE THOUSAND TWO FIFTY"},
                          "", "1,250.00", "16,250.00"}},
                        125);
  Page summary = page;
  limits(summary, y + 24);
  summary.texts.push_back({QStringLiteral("0.00"), 170, y + 35, ROW_TYPE});
  summary.texts.push_back({QStringLiteral("9.5 %"), 350, y + 35, ROW_TYPE});
  const models::Statement read_summary = read({summary});
  ASSERT_EQ(read_summary.txns.size(), 2U);
  EXPECT_EQ(read_summary.txns[1]->narration.toStdString(),
            "CHQ DEP 004512 CLEARING REF 88120 FOR 1,250.00 ONE THOUSAND TWO FIFTY");

  limits(page, y + 24);
  print_rows(page, {{"20/04/2025", {"SMS CHARGES"}, "100.00", "", "16,150.00"}}, y + 35);
  const models::Statement read_row = read({page});
  ASSERT_EQ(read_row.txns.size(), 3U);
  EXPECT_EQ(read_row.txns[2]->date, QDate(2025, 4, 20));
  for (const auto& t : read_row.txns) EXPECT_TRUE(t->balance_ok) << t->narration.toStdString();
}

}  // namespace
}  // namespace zel::extractor
