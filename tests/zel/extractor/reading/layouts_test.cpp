// Generated statements in the layouts Indian banks print, read end to end and
// compared with the lines each one was made from.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>

#include "tests/support/qt_print.h"
#include "tests/support/reading_faults.h"
#include "tests/support/statement_layouts.h"
#include "zel/checks/validate.h"
#include "zel/extractor/extract.h"

namespace zel::extractor {
namespace {

using fixtures::GeneratedStatement;
using fixtures::Layout;

QString describe(const models::StatementTxn& t) {
  return QStringLiteral("%1 | %2 | %3 | %4 | %5 | %6")
      .arg(t.date.toString(Qt::ISODate), t.narration, t.ref, t.debit.to_string(), t.credit.to_string(),
           t.balance ? t.balance->to_string() : QStringLiteral("-"));
}

QString describe(const fixtures::TrueLine& t) {
  return QStringLiteral("%1 | %2 | %3 | %4 | %5 | %6")
      .arg(t.date.toString(Qt::ISODate), t.narration, t.ref, t.debit.to_string(), t.credit.to_string(),
           t.balance.to_string());
}

// Every line read as the statement was made from, its balance proven and
// none in review.
void expect_lines_as_made(const models::Statement& st, const GeneratedStatement& gen) {
  ASSERT_EQ(st.txns.size(), gen.truth.size());
  for (std::size_t i = 0; i < gen.truth.size(); ++i) {
    const models::StatementTxn& t = *st.txns[i];
    EXPECT_EQ(describe(t).toStdString(), describe(gen.truth[i]).toStdString()) << "line " << i + 1;
    EXPECT_EQ(t.balance_ok, true) << "line " << i + 1;
    EXPECT_NE(t.status, QStringLiteral("review"))
        << "line " << i + 1 << ": " << t.issues->join(QStringLiteral("; ")).toStdString();
  }
}

class TextLayouts : public testing::TestWithParam<Layout> {};

TEST_P(TextLayouts, ReadEveryLineExactlyWithNoLineInReview) {
  const Layout layout = GetParam();
  const GeneratedStatement gen = fixtures::make_statement(layout, 11);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("statement.pdf"));
  fixtures::write_text_pdf(path, gen.pages);

  const models::Statement st = extract(path);
  SCOPED_TRACE(layout.name.toStdString() + "\nwarnings: " + st.warnings.join(QStringLiteral("\n")).toStdString());
  ASSERT_NO_FATAL_FAILURE(expect_lines_as_made(st, gen));
  if (!layout.opening_row.isEmpty()) {
    EXPECT_EQ(st.opening_balance, gen.opening);
  }
  EXPECT_EQ(st.closing_balance, gen.truth.back().balance);
  // The bank's own numbers for its lines are kept as printed: the user finds a line by them.
  if (!layout.serial_heading.isEmpty())
    for (std::size_t i = 1; i < st.txns.size(); ++i) {
      const auto serial = [&](std::size_t k) {
        return st.txns[k]->raw.text("serial").value_or(QString()).toInt();
      };
      EXPECT_GT(serial(i - 1), 0) << "line " << i;
      EXPECT_EQ(serial(i), serial(i - 1) + 1) << "line " << i + 1;
    }
}

// Narrations name the banks money came from, by name and by IFSC; the
// statement's bank is the one its own heading prints, or none.
TEST(StatementBank, ComesFromTheStatementsHeadingNeverFromANarration) {
  const std::pair<QString, const char*> headings[] = {
      {QStringLiteral("Account No : 50100123456789"), "UNKNOWN"},
      {QStringLiteral("Account No : 50100123456789   IFSC : UCBA0001234"), "UCO Bank"},
      {QStringLiteral("Account No : 50100123456789   IFSC : HDFC0001234"), "HDFC Bank"},
  };
  for (const auto& [heading, bank] : headings) {
    GeneratedStatement gen = fixtures::make_statement(fixtures::bank_layouts().front(), 3);
    int narrations = 0;
    for (fixtures::Page& page : gen.pages)
      for (fixtures::Text& text : page.texts) {
        if (text.text.startsWith(QStringLiteral("Account No :"))) text.text = heading;
        if (text.text.startsWith(QStringLiteral("UPI/"))) {
          text.text = narrations % 2 ? QStringLiteral("UPI/SBIN0004321/PAID") : QStringLiteral("STATE BANK OF INDIA");
          ++narrations;
        }
      }
    ASSERT_GE(narrations, 2);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("statement.pdf"));
    fixtures::write_text_pdf(path, gen.pages);
    const models::Statement st = extract(path);
    ASSERT_EQ(st.txns.size(), gen.truth.size()) << heading.toStdString();
    EXPECT_EQ(st.bank, QString::fromLatin1(bank)) << heading.toStdString();
    EXPECT_EQ(st.account_no, QStringLiteral("50100123456789"));
  }
}

INSTANTIATE_TEST_SUITE_P(BankPrints, TextLayouts, testing::ValuesIn(fixtures::bank_layouts()),
                         [](const testing::TestParamInfo<Layout>& info) { return std::to_string(info.index); });
INSTANTIATE_TEST_SUITE_P(OnceMisread, TextLayouts, testing::ValuesIn(fixtures::misread_layouts()),
                         [](const testing::TestParamInfo<Layout>& info) { return std::to_string(info.index); });

// The statement made in each layout, written as `write` writes a form of it
// that banks or their customers produce: every line read as it was made.
void expect_form_reads_as_made(const std::vector<Layout>& layouts,
                               const std::function<void(const QString&, std::vector<fixtures::Page>)>& write) {
  for (const Layout& layout : layouts) {
    const GeneratedStatement gen = fixtures::make_statement(layout, 11);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("statement.pdf"));
    write(path, gen.pages);
    const models::Statement st = extract(path);
    SCOPED_TRACE(layout.name.toStdString() + "\nwarnings: " + st.warnings.join(QStringLiteral("\n")).toStdString());
    expect_lines_as_made(st, gen);
  }
}

// Some exports and word processors' PDFs hold invisible format characters
// (zero-width ones, the byte-order mark, the soft hyphen) around every text:
// they are no part of the dates, the amounts or the narrations. The writer
// of such files draws no rules and no rupee sign: the layouts that need
// neither.
TEST(TextLayerFormatCharacters, EveryTextWrappedInThemReadsAsPrinted) {
  std::vector<Layout> layouts = fixtures::bank_layouts();
  for (const Layout& layout : fixtures::misread_layouts()) layouts.push_back(layout);
  std::erase_if(layouts, [](const Layout& l) { return l.wrap_above || l.amounts == fixtures::Amounts::Signed; });
  expect_form_reads_as_made(layouts, [](const QString& path, const std::vector<fixtures::Page>& pages) {
    fixtures::write_pdf_with_cells_in_format_characters(path, pages);
  });
}

// A word processor's re-save sets a blank after each separator of every
// figure ("2, 50, 000. 00 Cr"): each amount and balance is still one figure.
TEST(SpacedFigures, AnAmountWhosePiecesStandApartIsOneAmount) {
  expect_form_reads_as_made(fixtures::bank_layouts(), [](const QString& path, std::vector<fixtures::Page> pages) {
    for (fixtures::Page& page : pages) page = fixtures::spaced_figures_page(page);
    fixtures::write_text_pdf(path, pages);
  });
}

}  // namespace
}  // namespace zel::extractor

namespace zel::extractor {
namespace {

class ScannedLayouts : public testing::TestWithParam<Layout> {};

TEST_P(ScannedLayouts, ReadWithEveryBalanceCheckingOut) {
  Layout layout = GetParam();
  layout.pages = 1;
  layout.lines = 14;
  const GeneratedStatement gen = fixtures::make_statement(layout, 5);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("scan.pdf"));
  fixtures::write_scanned_pdf(path, gen.pages, 0.4, 3);

  const models::Statement st = extract(path);
  SCOPED_TRACE(layout.name.toStdString() + "\nwarnings: " + st.warnings.join(QStringLiteral("\n")).toStdString());
  EXPECT_EQ(st.ocr_pages, std::vector<int>{1});
  ASSERT_EQ(st.txns.size(), gen.truth.size());
  for (std::size_t i = 0; i < gen.truth.size(); ++i) {
    const models::StatementTxn& t = *st.txns[i];
    EXPECT_EQ(t.balance_ok, true) << describe(t).toStdString();
    EXPECT_EQ(t.balance, gen.truth[i].balance) << describe(t).toStdString();
    EXPECT_EQ(t.date, gen.truth[i].date) << describe(t).toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(BankPrints, ScannedLayouts,
                         testing::Values(fixtures::bank_layouts()[1], fixtures::bank_layouts()[3],
                                         fixtures::bank_layouts()[5]),
                         [](const testing::TestParamInfo<Layout>& info) { return std::to_string(info.index); });

}  // namespace
}  // namespace zel::extractor

namespace zel::extractor {
namespace {

// A scan whose narrations are printed small and smudged while its dates and
// figures are clean: OCR is unsure of the words, and the balances prove
// every line's amount and balance all the same. The money is proven and the
// narration is no money: no line goes to review for the words.
TEST(ScannedNarrations, LinesTheBalancesProveStayOutOfReviewHoweverPoorTheirWords) {
  Layout layout = fixtures::bank_layouts()[0];
  layout.pages = 1;
  layout.lines = 14;
  GeneratedStatement gen = fixtures::make_statement(layout, 5);
  fixtures::Page& page = gen.pages.front();
  std::vector<fixtures::Text> smudges;
  for (fixtures::Text& t : page.texts) {
    if (t.x != 82 || t.text == QLatin1String("Narration")) continue;
    t.size = 5;
    smudges.push_back({t.text, t.x + 0.5, t.baseline + 0.4, t.size});
  }
  page.texts.insert(page.texts.end(), smudges.begin(), smudges.end());
  page.texts.push_back({QStringLiteral("Opening Balance : ") + gen.opening.fixed(2, true), 330, 62});
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("scan.pdf"));
  fixtures::write_scanned_pdf(path, gen.pages, 0.4, 3);

  const models::Statement st = extract(path);
  ASSERT_EQ(st.txns.size(), gen.truth.size());
  int doubted_words = 0;
  for (std::size_t i = 0; i < gen.truth.size(); ++i) {
    const models::StatementTxn& t = *st.txns[i];
    SCOPED_TRACE(describe(t).toStdString() + " ocr " + std::to_string(t.ocr_conf));
    EXPECT_EQ(t.balance_ok, true);
    EXPECT_EQ(t.balance, gen.truth[i].balance);
    EXPECT_EQ(t.date, gen.truth[i].date);
    EXPECT_EQ(t.status, QStringLiteral("ok")) << t.issues->join(QStringLiteral("; ")).toStdString();
    doubted_words += t.ocr_conf + 15 < validate::REVIEW_BELOW;
  }
  // Read by the words' confidence alone, lines would be in review.
  EXPECT_GT(doubted_words, 0);
}

}  // namespace
}  // namespace zel::extractor
