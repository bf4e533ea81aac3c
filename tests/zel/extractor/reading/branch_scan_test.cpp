// A branch's own print, scanned at 200 dpi and saved as a JPEG: its opening
// balance printed alone above the first line, the branch's round stamp
// pressed in the margin beside the dates, and the second page opening with
// the page totals and the balance brought forward. Every line reads as
// printed, out of review.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "tests/support/qt_print.h"
#include "tests/support/reading_faults.h"
#include "zel/checks/validate.h"
#include "zel/extractor/extract.h"

namespace zel::extractor {
namespace {

struct Booked {
  QDate date;
  Decimal debit, credit, balance;
};

QString money(const Decimal& d) { return d.is_zero() ? QString() : d.fixed(2, true); }

// Page 1 prints the opening and 14 lines, page 2 the totals brought forward
// and 8 lines more.
struct BranchPrint {
  std::vector<fixtures::Page> pages;
  std::vector<Booked> truth;
  Decimal opening = Decimal::from_text(QStringLiteral("1845000.00"));
};

BranchPrint branch_print() {
  BranchPrint out;
  std::vector<fixtures::PrintedRow> first{{QString(), QString(), QString(), QString(), money(out.opening)}}, second;
  Decimal balance = out.opening, debits, credits;
  for (int i = 0; i < 22; ++i) {
    const bool deposit = i % 3 == 1;
    const Decimal amount = Decimal::from_text(QString::number(120 + 37 * i) + QStringLiteral(".00"));
    balance = deposit ? balance + amount : balance - amount;
    const Booked line{QDate(2025, 4, 1).addDays(i / 2), deposit ? Decimal() : amount, deposit ? amount : Decimal(),
                      balance};
    out.truth.push_back(line);
    const fixtures::PrintedRow row{line.date.toString(QStringLiteral("dd-MM-yyyy")),
                                   QStringLiteral("NEFT/KORA%1/PAYEE").arg(i, 4, 10, QLatin1Char('0')),
                                   money(line.debit), money(line.credit), money(balance)};
    if (i == 14)
      second.push_back({QString(), QStringLiteral("B/F"), money(debits), money(credits), money(out.truth[13].balance)});
    (i < 14 ? first : second).push_back(row);
    if (i < 14) {
      debits = debits + line.debit;
      credits = credits + line.credit;
    }
  }
  out.pages = {fixtures::plain_statement_page(first), fixtures::plain_statement_page(second)};
  return out;
}

TEST(BranchScan, AStampBesideTheDatesAndThePagesBroughtForwardLeaveEveryLineAsPrinted) {
  const BranchPrint print = branch_print();
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("scan.pdf"));
  // Over the rows of the page's 9th to 13th lines (baselines 22 points apart from 130).
  fixtures::write_scan_with_margin_stamp(path, print.pages, 200, 0, 130 + 22 * 11);

  const models::Statement st = extract(path);
  QStringList listing;
  for (const auto& t : st.txns)
    listing << QStringLiteral("%1 %2 %3 %4 [%5]")
                   .arg(t->date.toString(Qt::ISODate), t->debit.to_string(), t->credit.to_string(),
                        t->balance ? t->balance->to_string() : QStringLiteral("-"), t->note);
  SCOPED_TRACE((listing.join(u'\n') + QStringLiteral("\nwarnings: ") + st.warnings.join(u'\n')).toStdString());
  ASSERT_EQ(st.txns.size(), print.truth.size());
  for (std::size_t i = 0; i < print.truth.size(); ++i) {
    const models::StatementTxn& t = *st.txns[i];
    EXPECT_EQ(t.date, print.truth[i].date) << i;
    EXPECT_EQ(t.debit, print.truth[i].debit) << i;
    EXPECT_EQ(t.credit, print.truth[i].credit) << i;
    EXPECT_EQ(t.balance, print.truth[i].balance) << i;
    EXPECT_FALSE(t.note->contains(QLatin1String(validate::DATE_NOT_READ))) << i;
    EXPECT_EQ(t.status, QStringLiteral("ok")) << i;
  }
  EXPECT_EQ(st.opening_balance, print.opening);
  EXPECT_FALSE(st.printed_opening.has_value()) << "no opening set aside for want of agreeing with the first line";
}

}  // namespace
}  // namespace zel::extractor
