// Accounts whose balance is what the holder owes (an overdraft, a loan, cash
// credit), printed with and without "Dr": the printed columns give each
// line's side, and the balance is read as owed where every line moves it
// against them, or where the statement's heading names such an account and
// no column tells. Without either, the balance is a deposit account's.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "tests/support/qt_print.h"
#include "tests/support/statement_layouts.h"
#include "zel/extractor/extract.h"
#include "zel/extractor/lines/owed_balance.h"
#include "zel/sheet_import/read_sheet.h"

namespace zel::extractor {
namespace {

using fixtures::Amounts;
using fixtures::Layout;
using fixtures::TrueLine;

QString describe(const QDate& date, const Decimal& debit, const Decimal& credit, const std::optional<Decimal>& balance) {
  return QStringLiteral("%1 | %2 | %3 | %4")
      .arg(date.toString(Qt::ISODate), debit.to_string(), credit.to_string(),
           balance ? balance->to_string() : QStringLiteral("-"));
}

QString describe(const models::StatementTxn& t) { return describe(t.date, t.debit, t.credit, t.balance); }

// The line as a deposit account's reading takes it: the balance as printed,
// the amount on the side its movement shows.
QString as_deposit_account(const TrueLine& t) { return describe(t.date, t.credit, t.debit, -t.balance); }

bool owed_note(const models::Statement& st) {
  return !st.warnings.filter(QLatin1String(OWED_BALANCE_NOTE)).isEmpty();
}

Layout owed(Amounts amounts, bool dr_printed = false) {
  Layout l;
  l.amounts = amounts;
  l.overdraft = true;
  l.balance_side = dr_printed;
  l.wrap = 2;
  return l;
}

struct Case {
  const char* what;
  Layout layout;
  bool read_owed;  // else the balance is a deposit account's, as printed
};

// One amount column without a side: the opening row gives the first line's side.
Layout one_column(bool overdraft, const QString& title = {}) {
  Layout l = owed(Amounts::Plain);
  l.overdraft = overdraft;
  l.title = title;
  l.opening_row = QStringLiteral("OPENING BALANCE");
  return l;
}

std::vector<Case> cases() {
  std::vector<Case> out;
  out.push_back({"split columns, no Dr", owed(Amounts::Split), true});
  Layout newest = owed(Amounts::Split);
  newest.newest_first = true;
  out.push_back({"split columns, no Dr, newest first", newest, true});
  out.push_back({"an amount with a Dr/Cr column, no Dr on the balance", owed(Amounts::DrCrColumn), true});
  out.push_back({"amounts marked Dr and Cr, no Dr on the balance", owed(Amounts::DrCrSuffix), true});
  Layout opening = owed(Amounts::Split);
  opening.opening_row = QStringLiteral("OPENING BALANCE");
  opening.opening_side = true;
  out.push_back({"the opening printed Dr, the lines' balances without", opening, true});
  out.push_back({"one amount column under a cash-credit heading",
                 one_column(true, QStringLiteral("Cash Credit Account Statement")), true});
  out.push_back({"one amount column under a loan heading",
                 one_column(true, QStringLiteral("Housing Loan Account - Statement")), true});
  out.push_back({"balances printed Dr, as read before", owed(Amounts::Split, true), true});
  out.push_back({"one amount column, a deposit account", one_column(false), false});
  out.push_back({"one amount column, nothing telling the balance is owed", one_column(true), false});
  return out;
}

// The statement of the first seed whose balance never crosses zero: an owed
// balance printed without a side cannot show where it does.
fixtures::GeneratedStatement stays_on_its_side(const Layout& layout) {
  for (unsigned seed = 1;; ++seed) {
    fixtures::GeneratedStatement gen = fixtures::make_statement(layout, seed);
    if (std::all_of(gen.truth.begin(), gen.truth.end(),
                    [&](const TrueLine& t) { return (t.balance.sign() < 0) == layout.overdraft; }))
      return gen;
  }
}

TEST(OwedBalance, TheColumnsOrTheHeadingTellAnOwedBalanceNothingElse) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    const fixtures::GeneratedStatement gen = stays_on_its_side(c.layout);
    const bool overdrawn = c.layout.overdraft;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("statement.pdf"));
    fixtures::write_text_pdf(path, gen.pages);
    const models::Statement st = extract(path);
    ASSERT_EQ(st.txns.size(), gen.truth.size()) << st.warnings.join(u'\n').toStdString();
    const bool deposit_reading = overdrawn && !c.read_owed;
    for (std::size_t i = 0; i < gen.truth.size(); ++i) {
      const TrueLine& truth = gen.truth[i];
      const models::StatementTxn& t = *st.txns[i];
      EXPECT_EQ(describe(t), deposit_reading ? as_deposit_account(truth)
                                             : describe(truth.date, truth.debit, truth.credit, truth.balance))
          << "line " << i + 1;
      EXPECT_EQ(t.balance_ok, true) << "line " << i + 1;
      EXPECT_NE(t.status, QStringLiteral("review")) << "line " << i + 1;
    }
    EXPECT_EQ(st.closing_balance, deposit_reading ? -gen.truth.back().balance : gen.truth.back().balance);
    if (!c.layout.opening_row.isEmpty()) {
      EXPECT_EQ(st.opening_balance, deposit_reading ? -gen.opening : gen.opening);
    }
    // Where the print says "Dr" itself, or nothing tells, there is nothing to say.
    EXPECT_EQ(owed_note(st), c.read_owed && !c.layout.balance_side) << st.warnings.join(u'\n').toStdString();
  }
}

// A spreadsheet download is read the same way.
TEST(OwedBalance, ASpreadsheetDownloadOfALoan) {
  struct Sheet {
    const char* what;
    QByteArray text;
    bool read_owed;
  };
  const Sheet sheets[] = {
      {"debit and credit columns",
       "Date,Narration,Debit,Credit,Balance\n"
       ",OPENING BALANCE,,,500000.00\n"
       "01/04/2024,INTEREST FOR MARCH,4500.00,,504500.00\n"
       "05/04/2024,EMI RECEIVED,,12000.00,492500.00\n"
       "30/04/2024,INSURANCE PREMIUM,800.00,,493300.00\n",
       true},
      {"one amount column under a loan heading",
       "Home Loan Account Statement\n"
       "Date,Narration,Amount,Balance\n"
       ",OPENING BALANCE,,500000.00\n"
       "01/04/2024,INTEREST FOR MARCH,4500.00,504500.00\n"
       "05/04/2024,EMI RECEIVED,12000.00,492500.00\n"
       "30/04/2024,INSURANCE PREMIUM,800.00,493300.00\n",
       true},
      {"one amount column, nothing telling",
       "Statement of Account\n"
       "Date,Narration,Amount,Balance\n"
       ",OPENING BALANCE,,500000.00\n"
       "01/04/2024,SALARY,4500.00,504500.00\n"
       "05/04/2024,RENT,12000.00,492500.00\n"
       "30/04/2024,INTEREST,800.00,493300.00\n",
       false},
  };
  for (const Sheet& s : sheets) {
    SCOPED_TRACE(s.what);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("statement.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(s.text);
    file.close();
    const models::Statement st = sheet_import::read_sheet(path);
    ASSERT_EQ(st.txns.size(), 3u) << st.warnings.join(u'\n').toStdString();
    const std::vector<std::pair<const char*, const char*>> sides = {{"4500.00", "0"}, {"0", "12000.00"}, {"800.00", "0"}};
    for (std::size_t i = 0; i < 3; ++i) {
      const models::StatementTxn& t = *st.txns[i];
      // A deposit account's balance rises by a deposit.
      const auto [debit, credit] = s.read_owed ? sides[i] : std::pair{sides[i].second, sides[i].first};
      EXPECT_EQ(t.debit.to_string(), QString::fromLatin1(debit)) << i;
      EXPECT_EQ(t.credit.to_string(), QString::fromLatin1(credit)) << i;
      EXPECT_EQ(t.balance_ok, true) << i;
      EXPECT_NE(t.status, QStringLiteral("review")) << i;
    }
    const Decimal closing = *Decimal::parse("493300.00");
    EXPECT_EQ(st.closing_balance, s.read_owed ? -closing : closing);
    EXPECT_EQ(owed_note(st), s.read_owed) << st.warnings.join(u'\n').toStdString();
  }
}

}  // namespace
}  // namespace zel::extractor
