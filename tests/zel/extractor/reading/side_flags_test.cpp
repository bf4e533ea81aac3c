// One amount column beside a column of side flags ("D", "C") titled "Debit /"
// over "Credit", no running balance, the opening and closing ledger balances
// printed above the table: the flag gives each line its side, and the lines
// together must move the printed opening to the printed closing.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "tests/support/pdf_fixtures.h"
#include "tests/support/qt_print.h"
#include "tests/support/statement_layouts.h"
#include "zel/checks/validate.h"
#include "zel/extractor/extract.h"

namespace zel::extractor {
namespace {

struct Row {
  const char* date;
  const char* narration;
  bool debit;
  long long paise;
};

const Row ROWS[] = {
    {"02/05/2024", "STS BOOK TRANSFER DEBIT", true, 39317547},   {"02/05/2024", "NEFT INWARD CREDIT", false, 8067700},
    {"03/05/2024", "RTGS INWARD CREDIT", false, 50000000},        {"03/05/2024", "CLG CHQ WITHDRAWAL 508", true, 5000000},
    {"04/05/2024", "CHEQUE DEPOSIT MICR", false, 95000000},       {"06/05/2024", "STS BOOK TRANSFER DEBIT", true, 1263000},
    {"07/05/2024", "CASH WITHDRAWAL SELF", true, 15000000},       {"08/05/2024", "NEFT INWARD CREDIT", false, 22018100},
    {"09/05/2024", "INTEREST GENERAL POSTING", true, 19454383},  {"10/05/2024", "CHEQUE DEPOSIT MICR", false, 15475200},
};
constexpr long long OPENING = -1323593140;  // an overdrawn account, printed with its minus

// The statement's page; `flipped`: the row whose flag is misprinted, -1 for none.
fixtures::Page flagged_page(int flipped) {
  fixtures::Page page;
  page.texts.push_back({QStringLiteral("MARROW BANK LTD"), 40, 40, 14});
  page.texts.push_back({QStringLiteral("Operating Account Consolidated Statement"), 40, 58});
  long long closing = OPENING;
  for (const Row& r : ROWS) closing += r.debit ? -r.paise : r.paise;
  const auto signed_money = [](long long paise) {
    return (paise < 0 ? QStringLiteral("-") : QString()) + fixtures::money(std::llabs(paise));
  };
  page.texts.push_back({QStringLiteral("Opening Ledger Balance : ") + signed_money(OPENING), 40, 76});
  page.texts.push_back({QStringLiteral("Closing Ledger Balance : ") + signed_money(closing), 300, 76});
  // Titles over two lines: the flags' title and the transaction type's.
  page.texts.push_back({QStringLiteral("Debit /"), 250, 104});
  page.texts.push_back({QStringLiteral("Transaction"), 470, 104});
  page.texts.push_back({QStringLiteral("Date"), 40, 114});
  page.texts.push_back({QStringLiteral("Narration"), 110, 114});
  page.texts.push_back({QStringLiteral("Credit"), 250, 114});
  page.texts.push_back({QStringLiteral("Transaction Amount"), 330, 114});
  page.texts.push_back({QStringLiteral("Type"), 470, 114});
  double y = 140;
  int n = 0;
  for (const Row& r : ROWS) {
    const bool debit = r.debit != (n++ == flipped);
    page.texts.push_back({QString::fromLatin1(r.date), 40, y});
    page.texts.push_back({QString::fromLatin1(r.narration), 110, y});
    page.texts.push_back({debit ? QStringLiteral("D") : QStringLiteral("C"), 262, y});
    const QString amount = fixtures::money(r.paise);
    page.texts.push_back({amount, 430 - amount.size() * 5.0, y});
    page.texts.push_back({debit ? QStringLiteral("896") : QStringLiteral("716"), 476, y});
    y += 22;
  }
  return page;
}

TEST(SideFlags, TheFlagGivesTheSideAndThePrintedBalancesProveTheLines) {
  struct Case {
    const char* what;
    bool scanned;
    int flipped;
  };
  const Case cases[] = {{"text", false, -1}, {"scanned", true, -1}, {"one flag misprinted", false, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("flags.pdf"));
    if (c.scanned)
      fixtures::write_scanned_pdf(path, {flagged_page(c.flipped)}, 0.3, 5);
    else
      fixtures::write_text_pdf(path, {flagged_page(c.flipped)});
    const models::Statement st = extract(path);
    ASSERT_EQ(st.txns.size(), std::size(ROWS)) << st.warnings.join(u'\n').toStdString();
    long long closing = OPENING;
    for (std::size_t i = 0; i < std::size(ROWS); ++i) {
      const Row& r = ROWS[i];
      const bool debit = r.debit != (int(i) == c.flipped);
      closing += debit ? -r.paise : r.paise;
      const models::StatementTxn& t = *st.txns[i];
      EXPECT_EQ(t.debit, debit ? fixtures::rupees(r.paise) : Decimal(0)) << "line " << i + 1;
      EXPECT_EQ(t.credit, debit ? Decimal(0) : fixtures::rupees(r.paise)) << "line " << i + 1;
      if (c.flipped < 0) EXPECT_NE(t.status, QStringLiteral("review")) << "line " << i + 1;
    }
    EXPECT_EQ(st.opening_balance, fixtures::rupees(OPENING));
    EXPECT_EQ(st.closing_balance, fixtures::rupees(closing));
    // A flag misprinted or misread leaves the lines short of the printed closing.
    bool closing_differs = false;
    for (const auto& issue : st.issues) closing_differs |= issue.code == QLatin1String("printed");
    EXPECT_EQ(closing_differs, c.flipped >= 0);
    EXPECT_EQ(validate::totals_prove_lines(st), c.flipped < 0);
  }
}

}  // namespace
}  // namespace zel::extractor
