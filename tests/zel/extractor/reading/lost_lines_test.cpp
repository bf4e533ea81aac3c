// Layouts of real statements whose lines the reader once lost or left
// unchecked, generated and read end to end.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "tests/support/lost_line_layouts.h"
#include "tests/support/qt_print.h"
#include "zel/checks/gaps.h"
#include "zel/extractor/extract.h"

namespace zel::extractor {
namespace {

using fixtures::GeneratedStatement;

QString describe(const models::StatementTxn& t) {
  return QStringLiteral("%1 | %2 | %3 | %4 | %5")
      .arg(t.date.toString(Qt::ISODate), t.narration, t.debit.to_string(), t.credit.to_string(),
           t.balance ? t.balance->to_string() : QStringLiteral("-"));
}

QString describe(const fixtures::TrueLine& t) {
  return QStringLiteral("%1 | %2 | %3 | %4 | %5")
      .arg(t.date.toString(Qt::ISODate), t.narration, t.debit.to_string(), t.credit.to_string(), t.balance.to_string());
}

models::Statement read(const GeneratedStatement& gen) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("statement.pdf"));
  fixtures::write_text_pdf(path, gen.pages);
  return extract(path);
}

QString listing(const models::Statement& st) {
  QStringList read;
  for (const auto& t : st.txns) read << describe(*t) + QStringLiteral("  [") + t->note + QLatin1Char(']');
  return read.join(QLatin1Char('\n')) + QStringLiteral("\nwarnings: ") + st.warnings.join(QStringLiteral("\n"));
}

// Every line as booked, checked and out of review, and nothing invented.
void expect_read_exactly(const models::Statement& st, const GeneratedStatement& gen) {
  ASSERT_EQ(st.txns.size(), gen.truth.size()) << listing(st).toStdString();
  for (std::size_t i = 0; i < gen.truth.size(); ++i) {
    const models::StatementTxn& t = *st.txns[i];
    EXPECT_EQ(describe(t), describe(gen.truth[i])) << "line " << i + 1 << ": " << t.note->toStdString();
    EXPECT_EQ(t.balance_ok, true) << "line " << i + 1;
    EXPECT_EQ(t.status, QStringLiteral("ok")) << "line " << i + 1 << ": " << t.issues->join(QStringLiteral("; ")).toStdString();
  }
  EXPECT_EQ(st.closing_balance, gen.truth.back().balance);
  for (const validate::Issue& issue : st.issues)
    EXPECT_NE(issue.severity, QStringLiteral("error")) << issue.message.toStdString();
}

TEST(LostLines, AmountsOnTheTextLineAfterTheDateLineReadAsOneLineEach) {
  for (unsigned seed : {1u, 5u}) {
    SCOPED_TRACE(seed);
    const GeneratedStatement gen = fixtures::amounts_below_date_statement(seed, 3, 36);
    const models::Statement st = read(gen);
    expect_read_exactly(st, gen);
    EXPECT_TRUE(st.warnings.filter(QStringLiteral("row without amount")).isEmpty()) << listing(st).toStdString();
  }
}

// The value date that starts the amounts' line is that line's value date, not
// a line of its own, and a balance whose side wrapped is read whole.
TEST(LostLines, AmountsOnTheLineAfterAPostDateStartingWithTheValueDateReadAsOneLineEach) {
  for (unsigned seed : {1u, 2u, 7u}) {
    SCOPED_TRACE(seed);
    const GeneratedStatement gen = fixtures::post_and_value_dates_statement(seed, 3, 36);
    const models::Statement st = read(gen);
    expect_read_exactly(st, gen);
    EXPECT_TRUE(st.warnings.filter(QStringLiteral("row without amount")).isEmpty()) << listing(st).toStdString();
  }
}

TEST(LostLines, LinesUnderAnAccountSummaryWithoutColumnTitlesAreRead) {
  for (unsigned seed : {1u, 3u}) {
    SCOPED_TRACE(seed);
    const GeneratedStatement gen = fixtures::summary_above_untitled_statement(seed, 2, 20);
    expect_read_exactly(read(gen), gen);
  }
}

// The brought-forward figure of the closing summary stands before the first
// line printed: what lies between is a line not read, placed at the start.
TEST(LostLines, ABroughtForwardFigureLocatesLinesMissingAtTheStart) {
  const GeneratedStatement gen = fixtures::summary_above_untitled_statement(3, 2, 20, 1);
  models::Statement st = read(gen);
  gaps::insert_gaps(st);
  ASSERT_EQ(st.txns.size(), gen.truth.size() + 1) << listing(st).toStdString();
  const models::StatementTxn& gap = *st.txns.front();
  EXPECT_EQ(gap.origin, QStringLiteral("gap"));
  const Decimal first_read_opening = gen.truth.front().balance - gen.truth.front().credit + gen.truth.front().debit;
  EXPECT_EQ(gap.credit - gap.debit, first_read_opening - gen.opening);
  EXPECT_EQ(gap.balance, first_read_opening);
  EXPECT_EQ(gaps::summary(st).first, 1);
}

// A line whose balance went unread (printed beneath the footer) is left
// unproven, whatever the lines around it show; every other line reads exactly.
TEST(LostLines, ALineWhoseBalanceWasNotReadIsInReview) {
  const GeneratedStatement gen = fixtures::balance_under_footer_statement(2, 3, 30);
  const models::Statement st = read(gen);
  ASSERT_EQ(st.txns.size(), gen.truth.size()) << listing(st).toStdString();
  int unread = 0;
  for (std::size_t i = 0; i < gen.truth.size(); ++i) {
    const models::StatementTxn& t = *st.txns[i];
    if (!t.balance) {
      ++unread;
      EXPECT_NE(t.balance_ok, true) << "line " << i + 1;
      EXPECT_EQ(t.status, QStringLiteral("review")) << "line " << i + 1;
      continue;
    }
    EXPECT_EQ(describe(t), describe(gen.truth[i])) << "line " << i + 1;
    EXPECT_EQ(t.status, QStringLiteral("ok")) << "line " << i + 1 << ": " << t.issues->join(QStringLiteral("; ")).toStdString();
  }
  EXPECT_EQ(unread, 2) << listing(st).toStdString();
}

}  // namespace
}  // namespace zel::extractor
