// Layouts of real statements the reader once missed, generated and read end to
// end: every line's date, amounts and balance, every balance checked, and
// the closing balance.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <functional>

#include "tests/support/dated_layouts.h"
#include "tests/support/qt_print.h"
#include "tests/support/real_layouts.h"
#include "zel/extractor/extract.h"
#include "zel/extractor/images/render.h"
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
      {"narration_last", fixtures::narration_last_statement},
      {"month_first_dates", fixtures::month_first_statement},
      {"wrapped_years", fixtures::wrapped_year_statement},
      {"two_date_columns", fixtures::two_date_columns_statement},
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
    EXPECT_EQ(describe(t), describe(gen.truth[i])) << "line " << i + 1 << ": " << t.note.toStdString();
    EXPECT_EQ(t.balance_ok, true) << "line " << i + 1;
    if (!scanned) {
      EXPECT_NE(t.status, QStringLiteral("review"))
          << "line " << i + 1 << ": " << t.issues.join(QStringLiteral("; ")).toStdString();
    }
  }
  EXPECT_EQ(st.closing_balance, gen.truth.back().balance);
}

class RealLayoutsText : public testing::TestWithParam<RealLayout> {};

TEST_P(RealLayoutsText, ReadEveryLineExactly) {
  const GeneratedStatement gen = GetParam().make(7, 3, 36);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("statement.pdf"));
  fixtures::write_text_pdf(path, gen.pages);
  expect_read_exactly(extract(path), gen);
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
