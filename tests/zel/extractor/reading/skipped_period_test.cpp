// A print of an account over several years that holds none of one year's
// lines: the dates jump from one spring to the next but one, and the balance
// does not carry over the jump. Generated and read end to end.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "tests/support/pdf_fixtures.h"
#include "tests/support/qt_print.h"
#include "tests/support/reading_faults.h"
#include "zel/checks/gaps.h"
#include "zel/extractor/extract.h"

namespace zel::extractor {
namespace {

// Eight rows from `first`, nine days apart, withdrawals and deposits in turn,
// from a balance of `balance` paise.
std::vector<fixtures::PrintedRow> rows_from(QDate first, long long balance) {
  static const char* narrations[] = {"UPI/RENT", "NEFT ACME TRADERS", "ATM CASH", "SALARY CREDIT"};
  std::vector<fixtures::PrintedRow> rows;
  for (int k = 0; k < 8; ++k) {
    const long long amount = 125000 + 37050 * k;
    const bool deposit = k % 2 == 1;
    balance += deposit ? amount : -amount;
    const QString money = fixtures::money(amount);
    rows.push_back({first.addDays(9 * k).toString(QStringLiteral("dd/MM/yyyy")), QString::fromLatin1(narrations[k % 4]),
                    deposit ? QString() : money, deposit ? money : QString(), fixtures::money(balance)});
  }
  return rows;
}

TEST(SkippedPeriod, AYearTheStatementDoesNotPrintLosesNoLineAndPutsNoneInReview) {
  const auto before = rows_from(QDate(2023, 1, 5), 5000000);
  const auto after = rows_from(QDate(2024, 4, 2), 8123456);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("statement.pdf"));
  fixtures::write_text_pdf(path,
                           {fixtures::plain_statement_page(before), fixtures::plain_statement_page(after)});
  models::Statement st = extract(path);
  gaps::insert_gaps(st);

  ASSERT_EQ(st.txns.size(), 16u);
  EXPECT_EQ(gaps::summary(st).first, 0);
  for (const auto& t : st.txns)
    EXPECT_EQ(t->status, QStringLiteral("ok")) << t->idx << ' ' << t->issues->join(u';').toStdString();
  QStringList skips;
  for (const auto& issue : st.issues)
    if (issue.message.startsWith(QLatin1String("The statement skips"))) skips << issue.message;
  ASSERT_EQ(skips.size(), 1) << skips.join(u'\n').toStdString();
  EXPECT_TRUE(skips.front().startsWith(QStringLiteral("The statement skips from 09-03-2023 to 02-04-2024")))
      << skips.front().toStdString();
  EXPECT_FALSE(st.warnings.join(u'\n').contains(QLatin1String("failed the running-balance check")));
}

}  // namespace
}  // namespace zel::extractor
