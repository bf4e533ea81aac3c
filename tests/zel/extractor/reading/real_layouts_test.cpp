// Layouts of real statements the reader once missed, generated and read end to
// end: every line's date, amounts and balance, every balance checked, and
// the closing balance.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <functional>

#include "tests/support/dated_layouts.h"
#include "tests/support/newest_first_layouts.h"
#include "tests/support/qt_print.h"
#include "tests/support/real_layouts.h"
#include "tests/support/retyped_layouts.h"
#include "tests/support/row_layouts.h"
#include "tests/support/table_finding_layouts.h"
#include "zel/extractor/extract.h"
#include "zel/extractor/images/render.h"
#include "zel/extractor/lines/printed_period.h"
#include "zel/extractor/lines/yearless_dates.h"
#include "zel/extractor/pass/account_sections.h"
#include "zel/pdf/pdfcheck.h"
#include "zel/statement/parse_utils.h"

namespace zel::extractor {
namespace {

using fixtures::GeneratedStatement;

struct RealLayout {
  const char* name;
  std::function<GeneratedStatement(unsigned seed, int pages, int lines)> make;
};

std::vector<RealLayout> real_layouts() {
  return {
      {"yearless_dates", fixtures::yearless_dates_statement},
      {"untitled_columns", fixtures::untitled_columns_statement},
      {"narrow_columns", fixtures::narrow_columns_statement},
      {"browser_print", fixtures::browser_print_statement},
      {"reprinted_row", fixtures::reprinted_row_statement},
      {"linked_account", fixtures::linked_account_statement},
      {"accounts_under_summary", fixtures::accounts_under_summary_statement},
      {"narration_last", fixtures::narration_last_statement},
      {"month_first_dates", fixtures::month_first_statement},
      {"month_first_dates_bare_period", fixtures::statement_date_period_statement},
      {"wrapped_years", fixtures::wrapped_year_statement},
      {"two_date_columns", fixtures::two_date_columns_statement},
      {"two_periods", fixtures::two_periods_statement},
      {"named_month_period", fixtures::named_month_period_statement},
      {"wrapped_title", fixtures::wrapped_title_statement},
      {"squeezed_titles", fixtures::squeezed_titles_statement},
      {"year_cut", fixtures::year_cut_statement},
      {"short_last_page", fixtures::short_last_page_statement},
      {"balance_forward", fixtures::balance_forward_statement},
      {"page_number_over_balance", fixtures::page_number_over_balance_statement},
      {"whole_rupees", fixtures::whole_rupee_statement},
      {"reprinted_tail", fixtures::reprinted_tail_statement},
      {"shifted_amounts", fixtures::shifted_amounts_statement},
      {"wrapped_balance", fixtures::wrapped_balance_statement},
      {"fixed_width_report", fixtures::fixed_width_report_statement},
      {"wrapped_report", fixtures::wrapped_report_statement},
      {"newest_first_value_date_after",
       [](unsigned seed, int pages, int lines) {
         return fixtures::newest_first_statement(seed, pages + 1, 2 * lines, fixtures::ValueDate::After);
       }},
      {"newest_first_value_date_before",
       [](unsigned seed, int pages, int lines) {
         return fixtures::newest_first_statement(seed, pages + 1, 2 * lines, fixtures::ValueDate::Before);
       }},
      {"newest_first_web_payments",
       [](unsigned seed, int pages, int lines) {
         return fixtures::newest_first_statement(seed, pages + 1, 2 * lines, fixtures::ValueDate::After, false, true);
       }},
      {"serial_before_date",
       [](unsigned seed, int pages, int lines) { return fixtures::serial_signed_statement(seed, pages, lines); }},
      {"untitled_serial_before_date",
       [](unsigned seed, int pages, int lines) {
         return fixtures::serial_signed_statement(seed, pages, lines, false);
       }},
      {"far_split_titles", fixtures::far_split_titles_statement},
      {"one_sided_untitled", fixtures::one_sided_untitled_statement},
      {"account_block", fixtures::account_block_statement},
      {"titles_from_second_page", fixtures::titles_from_second_page_statement},
      {"unnamed_amount_titles", fixtures::unnamed_amount_titles_statement},
      {"unnamed_balance_title", fixtures::unnamed_balance_title_statement},
  };
}

QString describe(const models::StatementTxn& t) {
  return QStringLiteral("%1 | %2 | %3 | %4 | %5")
      .arg(t.date.toString(Qt::ISODate), t.narration, t.debit.to_string(), t.credit.to_string(),
           t.balance ? t.balance->to_string() : QStringLiteral("-"));
}

QString describe(const fixtures::TrueLine& t) {
  return QStringLiteral("%1 | %2 | %3 | %4 | %5")
      .arg(t.date.toString(Qt::ISODate), t.narration, t.debit.to_string(), t.credit.to_string(), t.balance.to_string());
}

// The reading holds the statement's lines, each as booked and checked, and its
// closing. A scan's line may still ask for review where the engine was unsure
// of a word it read right.
void expect_read_exactly(const models::Statement& st, const GeneratedStatement& gen, bool scanned = false) {
  SCOPED_TRACE("warnings: " + st.warnings.join(QStringLiteral("\n")).toStdString());
  QStringList read;
  for (const auto& t : st.txns) read << describe(*t);
  ASSERT_EQ(st.txns.size(), gen.truth.size()) << read.join(QLatin1Char('\n')).toStdString();
  for (std::size_t i = 0; i < gen.truth.size(); ++i) {
    const models::StatementTxn& t = *st.txns[i];
    EXPECT_EQ(describe(t).toStdString(), describe(gen.truth[i]).toStdString()) << "line " << i + 1 << ": " << t.note->toStdString();
    EXPECT_EQ(t.balance_ok, true) << "line " << i + 1;
    if (!scanned) {
      EXPECT_NE(t.status, QStringLiteral("review"))
          << "line " << i + 1 << ": " << t.issues->join(QStringLiteral("; ")).toStdString();
    }
  }
  EXPECT_EQ(st.closing_balance, gen.truth.back().balance);
}

// The statement written as a text PDF, read.
models::Statement read_as_text(const GeneratedStatement& gen) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("statement.pdf"));
  fixtures::write_text_pdf(path, gen.pages);
  return extract(path);
}

class RealLayoutsText : public testing::TestWithParam<RealLayout> {};

TEST_P(RealLayoutsText, ReadEveryLineExactly) {
  const GeneratedStatement gen = GetParam().make(7, 3, 36);
  expect_read_exactly(read_as_text(gen), gen);
}

INSTANTIATE_TEST_SUITE_P(RealLayouts, RealLayoutsText, testing::ValuesIn(real_layouts()),
                         [](const testing::TestParamInfo<RealLayout>& info) { return std::string(info.param.name); });

class RealLayoutsScanned : public testing::TestWithParam<RealLayout> {};

TEST_P(RealLayoutsScanned, ReadEveryLineExactlyFromTheScan) {
  const GeneratedStatement gen = GetParam().make(3, 1, 14);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("scan.pdf"));
  fixtures::write_scanned_pdf(path, gen.pages, 0.4, 3);
  const models::Statement st = extract(path);
  EXPECT_EQ(st.ocr_pages, std::vector<int>{1});
  expect_read_exactly(st, gen, true);
}

INSTANTIATE_TEST_SUITE_P(RealLayouts, RealLayoutsScanned,
                         testing::Values(real_layouts()[0], real_layouts()[1], real_layouts()[2]),
                         [](const testing::TestParamInfo<RealLayout>& info) { return std::string(info.param.name); });

// The statement written plainly into dir, and a copy marked encrypted with
// identity filters: (plain, marked).
std::pair<QString, QString> plain_and_identity_copy(const QTemporaryDir& dir, const GeneratedStatement& gen) {
  const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
  const QString path = dir.filePath(QStringLiteral("identity.pdf"));
  fixtures::write_text_pdf(plain, gen.pages);
  fixtures::write_identity_encrypted_copy(plain, path);
  return {plain, path};
}

TEST(RealLayoutsEncryption, IdentityFiltersOpenWithoutAPasswordAndRead) {
  const GeneratedStatement gen = fixtures::narration_last_statement(3, 2, 20);
  QTemporaryDir dir;
  const auto [plain, path] = plain_and_identity_copy(dir, gen);

  EXPECT_EQ(pdfcheck::pdf_status(path).first, QStringLiteral("ok"));
  expect_read_exactly(extract(path), gen);
}

// A year wrapped onto the next text line is read whole, in the value date
// cell too, never from the two digits above the wrap.
TEST(RealLayoutsDates, AWrappedYearIsReadWhole) {
  const GeneratedStatement gen = fixtures::wrapped_year_statement(5, 2, 20);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("statement.pdf"));
  fixtures::write_text_pdf(path, gen.pages);
  const models::Statement st = extract(path);
  expect_read_exactly(st, gen);
  EXPECT_EQ(st.period_from, QDate(2025, 3, 1));
  for (const auto& t : st.txns) EXPECT_EQ(t->value_date, t->date) << describe(*t);
}

// The periods a statement prints are read from its heading, never from a
// narration; its lines are held to the one they fit, and a last line dated
// the day after the period keeps a note.
TEST(RealLayoutsDates, TheLinesAreHeldToTheirPrintedPeriod) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("statement.pdf"));
  const GeneratedStatement two = fixtures::two_periods_statement(5, 2, 20);
  fixtures::write_text_pdf(path, two.pages);
  const models::Statement both = extract(path);
  expect_read_exactly(both, two);
  EXPECT_EQ(both.period_to, two.truth.back().date);
  ASSERT_EQ(both.other_periods.size(), 1u);
  EXPECT_EQ(both.other_periods[0].from, QDate(2024, 4, 1));

  const GeneratedStatement named = fixtures::named_month_period_statement(5, 2, 20);
  fixtures::write_text_pdf(path, named.pages);
  const models::Statement st = extract(path);
  expect_read_exactly(st, named);
  EXPECT_EQ(st.period_from, QDate(2024, 4, 1));
  EXPECT_TRUE(st.other_periods.empty());
  ASSERT_FALSE(st.txns.empty());
  EXPECT_EQ(st.txns.back()->issues->filter(QStringLiteral("dated after the printed period")).size(), 1)
      << st.txns.back()->issues->join(u';').toStdString();
}

// Titles in bold faked by overprinting are read as printed once, and the
// period printed without a word before it dates the days printed without a
// year; each line's amount takes its side from how the balance moves, and
// its narration is the lines printed around its amounts, the first above
// them, never the end of the line before.
TEST(RealLayoutsDates, OverprintedTitlesAndABarePeriodGiveEveryLine) {
  const GeneratedStatement gen = fixtures::overprinted_titles_statement(7, 3, 36);
  const models::Statement st = read_as_text(gen);
  EXPECT_EQ(st.period_from, QDate(2025, 3, 1));
  expect_read_exactly(st, gen);
}

// Newest first over pages that carry their balance from one to the next,
// the value date a column after or before the transaction date's, or
// stacked above or below it in the same cell: every line as booked with its
// own value date, and no warning but the one about the order.
TEST(RealLayoutsDates, NewestFirstPagesGiveEveryLineItsValueDate) {
  using fixtures::ValueDate;
  for (const ValueDate where : {ValueDate::After, ValueDate::Before, ValueDate::Above, ValueDate::Below}) {
    SCOPED_TRACE(static_cast<int>(where));
    const GeneratedStatement gen = fixtures::newest_first_statement(7, 4, 72, where, true);
    const models::Statement st = read_as_text(gen);
    expect_read_exactly(st, gen);
    EXPECT_EQ(st.warnings, QStringList{QStringLiteral("Statement was in newest-first order; re-ordered oldest-first.")});
    int off_the_day = 0;
    for (const auto& t : st.txns) {
      ASSERT_TRUE(t->value_date) << describe(*t).toStdString();
      off_the_day += *t->value_date != t->date;
    }
    EXPECT_GT(off_the_day, int(st.txns.size()) / 2);
  }
}

// A net-banking print of one day's lines, newest first over two pages, each
// line with its own value date: the dates cannot tell the order, the
// balances do. No line is put in review and none is invented as missing.
TEST(RealLayoutsDates, NewestFirstLinesOfOneDayAreOrderedByTheirBalances) {
  using fixtures::ValueDate;
  for (const ValueDate where : {ValueDate::After, ValueDate::Before, ValueDate::Above, ValueDate::Below})
    for (const bool carried : {false, true}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(where)) + (carried ? " carried" : ""));
      const GeneratedStatement gen = fixtures::newest_first_statement(7, 2, 10, where, carried, false, 0);
      const models::Statement st = read_as_text(gen);
      expect_read_exactly(st, gen);
      EXPECT_EQ(st.warnings,
                QStringList{QStringLiteral("Statement was in newest-first order; re-ordered oldest-first.")});
    }
}

// A first page read again with the columns found further on keeps its lines
// only where the running balance proves them: broken at its last line, the
// page stays unread and is named.
TEST(RealLayoutsPages, AnEarlierPageReadAgainKeepsOnlyLinesTheBalanceProves) {
  fixtures::GeneratedStatement gen = fixtures::titles_from_second_page_statement(7, 3, 30);
  // The first page's last text is its last line's balance: one rupee more.
  const long long paise = gen.truth[3].balance.to_string().remove(u'.').toLongLong();
  ASSERT_EQ(gen.pages[0].texts.back().text, fixtures::money(paise));
  gen.pages[0].texts.back().text = fixtures::money(paise + 100);
  const models::Statement st = read_as_text(gen);
  ASSERT_EQ(st.txns.size(), gen.truth.size() - 4);
  EXPECT_EQ(describe(*st.txns.front()), describe(gen.truth[4]));
  EXPECT_EQ(st.pages_unread, std::set<int>{1});
}

// The page pictures (source panel, correction dialog, OCR) of such a file are
// drawn as those of the same file unmarked, and no copy is left behind.
TEST(RealLayoutsEncryption, IdentityFiltersDrawWithoutAPassword) {
  const GeneratedStatement gen = fixtures::narration_last_statement(3, 1, 8);
  QTemporaryDir dir;
  const auto [plain, path] = plain_and_identity_copy(dir, gen);
  const QStringList before = QDir::temp().entryList({QStringLiteral("korvane-page-*")});

  const QImage drawn = _render_page(path, 0, 72, std::nullopt);
  EXPECT_FALSE(drawn.isNull());
  EXPECT_TRUE(drawn == _render_page(plain, 0, 72, std::nullopt));
  EXPECT_EQ(QDir::temp().entryList({QStringLiteral("korvane-page-*")}), before);
}

TEST(RealLayoutsEncryption, TrulyEncryptedContentStillAsksForThePassword) {
  const GeneratedStatement gen = fixtures::narration_last_statement(3, 1, 8);
  QTemporaryDir dir;
  const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
  const QString path = dir.filePath(QStringLiteral("locked.pdf"));
  fixtures::write_text_pdf(plain, gen.pages);
  fixtures::write_encrypted_copy(plain, path, QStringLiteral("s3cret"));

  EXPECT_EQ(pdfcheck::pdf_status(path).first, QStringLiteral("needs_password"));
  EXPECT_EQ(pdfcheck::pdf_status(path, QStringLiteral("wrong")).first, QStringLiteral("wrong_password"));
  EXPECT_EQ(pdfcheck::pdf_status(path, QStringLiteral("s3cret")).first, QStringLiteral("ok"));
  EXPECT_THROW(extract(path), std::exception);
  expect_read_exactly(extract(path, QStringLiteral("s3cret")), gen);
}

TEST(RealLayoutsRules, DatesWithoutAYearFallInThePrintedPeriod) {
  const std::optional<PrintedPeriod> period =
      _printed_period(QStringLiteral("Account No : 1234\nStatement Period : 01 Dec 2022 To 15 Feb 2023"));
  ASSERT_TRUE(period);
  EXPECT_EQ(*period, (PrintedPeriod{QDate(2022, 12, 1), QDate(2023, 2, 15)}));
  const struct {
    const char* cell;
    std::optional<QDate> date;
  } cases[] = {
      {"Dec 09", QDate(2022, 12, 9)},      {"Jan 03", QDate(2023, 1, 3)}, {"03 Jan", QDate(2023, 1, 3)},
      {"February 14", QDate(2023, 2, 14)}, {"Feb 30", std::nullopt},      {"Junk 5", std::nullopt},
      {"NEFT 12", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(_date_in_period(QString::fromLatin1(c.cell), *period), c.date) << c.cell;
  EXPECT_FALSE(_printed_period(QStringLiteral("Period : 15 Feb 2023 To 01 Dec 2022")));
}

TEST(RealLayoutsRules, EveryWayAPeriodIsPrintedIsRead) {
  const QDate apr1(2024, 4, 1), sep30(2024, 9, 30);
  const struct {
    const char* text;
    std::vector<PrintedPeriod> periods;
  } cases[] = {
      {"Statement From : 01/04/2024 To : 30/09/2024", {{apr1, sep30}}},
      {"Statement From : 01/04/24 TO : 30/09/24", {{apr1, sep30}}},
      {"Account Statement from 1 Apr 2024 to 30 Sep 2024", {{apr1, sep30}}},
      {"Account statement for: 1 April 2024 to 30 September 2024 OPENED ON: 5th May 2018", {{apr1, sep30}}},
      {"Statement For the Period of : 01-Apr-2024 To : 30-Sep-2024 Page No: 1", {{apr1, sep30}}},
      {"Statement For the Period of : 01/Apr/2024 To : 30/Sep/2024", {{apr1, sep30}}},
      {"Period 01-Apr-24 to 30-Sep-24", {{apr1, sep30}}},
      {"Statement of Account No :123456 for the period (From : 01-04-2024 To : 30-09-2024)", {{apr1, sep30}}},
      {"Statement of Account for the period 2024-04-01 to 2024-09-30", {{apr1, sep30}}},
      {"Transaction Date from: 01/04/2024 Branch Code: 12\nTransaction Period: From 01/04/2024 To 30/09/2024",
       {{apr1, sep30}}},
      {"Transaction Date From : 01/04/2024 to: 30/09/2024", {{apr1, sep30}}},
      {"Statement for account number 0012345 Between 01-04-2024 and 30-09-2024", {{apr1, sep30}}},
      {"Period : April 01, 2024 to September 30, 2024", {{apr1, sep30}}},
      {"Statement for A/c XXXX1528 for the period 01-Apr-2024 to 30-Sep-2024\nFROM01-APR-24 TO 30-JUN-24",
       {{apr1, sep30}, {apr1, QDate(2024, 6, 30)}}},
      {"Your Account Statement as on 02/10/2024 Statement Period from 16/09/2024 to 30/09/2024\n"
       "Statement of transactions in Current Account 0642 in INR for the period 01/04/2024 - 02/10/2024",
       {{QDate(2024, 9, 16), sep30}, {apr1, QDate(2024, 10, 2)}}},
      {"Statement From : 01/04/2024 To : 30/09/2024\nStatement From : 01/04/2024 To : 30/09/2024", {{apr1, sep30}}},
      {"Amount from: NA To NA\nPeriod : 30/09/2024 To 01/04/2024\nfor 3 months to 30/09/2024", {}},
      // No word before the period: two whole days joined by "to".
      {"STATEMENT DATE : 01 Apr 2024 To 30 Sep 2024", {{apr1, sep30}}},
      {"Account Statement - 1 April 2024 to 30 September 2024\n1 Jan 2025 to 2 Jan 2025", {{apr1, sep30},
       {QDate(2025, 1, 1), QDate(2025, 1, 2)}}},
      {"April 1, 2024 to September 30, 2024", {{apr1, sep30}}},
      {"Statement For the Period of : 01/04/2024 To : 30/09/2024\n01/05/2024 to 31/05/2024", {{apr1, sep30}}},
      {"01 Apr 24 to 30 Sep 24\n30/09/2024 to 01/04/2024\n01/04/2024 - 30/09/2024", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(_printed_periods(QString::fromUtf8(c.text)), c.periods) << c.text;
}

TEST(RealLayoutsRules, AMaskedAccountNumberIsTheSameAccount) {
  EXPECT_FALSE(_different_accounts(QStringLiteral("50100234567891"), QStringLiteral("XXXXXXXXXX7891")));
  EXPECT_FALSE(_different_accounts(QStringLiteral("50100234567891"), QStringLiteral("50100234567891")));
  EXPECT_TRUE(_different_accounts(QStringLiteral("50100234567891"), QStringLiteral("77001234567")));
}

TEST(RealLayoutsRules, AScannedMonthMissingItsFirstLetterIsReadOnlyWhenOneMonthFits) {
  EXPECT_EQ(parse_utils::parse_date(QStringLiteral("02/un/2025"), true), QDate(2025, 6, 2));
  EXPECT_FALSE(parse_utils::parse_date(QStringLiteral("02/ar/2025"), true));
  EXPECT_FALSE(parse_utils::parse_date(QStringLiteral("02/un/2025"), false));
}

}  // namespace
}  // namespace zel::extractor
