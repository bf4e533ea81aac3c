// A scan under a text layer (the scanner's own OCR): a layer that misreads
// its picture is read by OCR page by page, judged by the running balance
// where the statement prints one and by what its lines hold where it prints
// none, and a sound one is kept without any OCR.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "tests/support/qt_print.h"
#include "tests/support/reading_faults.h"
#include "tests/support/statement_layouts.h"
#include "zel/extractor/extract.h"
#include "zel/extractor/pass/layer_judge.h"

namespace zel::extractor {
namespace {

// A statement with a running balance, or one amount and its Dr/Cr and none.
fixtures::GeneratedStatement two_pages(bool balances, int lines) {
  fixtures::Layout layout;
  if (!balances) {
    layout.amounts = fixtures::Amounts::DrCrColumn;
    layout.balance_column = false;
  }
  layout.pages = 2;
  layout.lines = lines;
  return fixtures::make_statement(layout, 5);
}

struct MisreadLayer {
  const char* name;
  bool balances;
  fixtures::Page (*misread)(const fixtures::Page&);
  const char* warning;
};

const MisreadLayer MISREAD_LAYERS[] = {
    {"no running balance, digits read as letters and lines lost", false, fixtures::misread_page,
     "Page(s) 2: the PDF's text under the page's picture misreads it"},
    {"a running balance, the figures' separators misread", true, fixtures::mangled_figures_page,
     "Page(s) 2: the PDF's text under the page's picture does not agree with its running balance"},
};

// Page 1's layer as printed, page 2's misread.
TEST(LayerJudge, AMisreadLayerIsReadByOcrOnlyOnItsOwnPage) {
  for (const MisreadLayer& c : MISREAD_LAYERS) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("scan.pdf"));
    const fixtures::GeneratedStatement gen = two_pages(c.balances, 30);
    fixtures::write_scan_over_layer(path, gen.pages, {gen.pages[0], c.misread(gen.pages[1])});

    const models::Statement st = extract(path);
    SCOPED_TRACE(st.warnings.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(st.ocr_pages, std::vector<int>{2});
    ASSERT_EQ(st.txns.size(), gen.truth.size());
    for (std::size_t i = 0; i < st.txns.size(); ++i) {
      EXPECT_EQ(st.txns[i]->date, gen.truth[i].date) << i;
      EXPECT_EQ(st.txns[i]->debit, gen.truth[i].debit) << i;
      EXPECT_EQ(st.txns[i]->credit, gen.truth[i].credit) << i;
      if (c.balances) {
        EXPECT_EQ(st.txns[i]->balance, gen.truth[i].balance) << i;
        EXPECT_EQ(st.txns[i]->balance_ok, true) << i;
      }
      EXPECT_EQ(st.txns[i]->source, st.txns[i]->page == 2 ? QStringLiteral("ocr") : QStringLiteral("text")) << i;
    }
    EXPECT_EQ(st.warnings.filter(QString::fromLatin1(c.warning)).size(), 1);
  }
}

TEST(LayerJudge, ASoundLayerOverPicturesIsReadWithoutOcr) {
  for (const bool balances : {false, true}) {
    SCOPED_TRACE(balances ? "a running balance" : "no running balance");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("scan.pdf"));
    const fixtures::GeneratedStatement gen = two_pages(balances, 20);
    fixtures::write_scan_over_layer(path, gen.pages, gen.pages);
    const models::Statement st = extract(path);
    EXPECT_TRUE(st.ocr_pages.empty());
    EXPECT_EQ(st.txns.size(), gen.truth.size());
  }
}

std::shared_ptr<models::StatementTxn> line(int page, const char* debit, const char* credit, const QString& note = {}) {
  auto t = std::make_shared<models::StatementTxn>();
  t->date = QDate(2024, 4, 1);
  t->page = page;
  t->debit = Decimal::from_text(QString::fromLatin1(debit));
  t->credit = Decimal::from_text(QString::fromLatin1(credit));
  t->note = note;
  return t;
}

models::Statement reading(std::vector<std::shared_ptr<models::StatementTxn>> lines,
                          std::optional<const char*> printed_debits = std::nullopt) {
  models::Statement st;
  st.txns = std::move(lines);
  if (printed_debits) st.printed.debits = Decimal::from_text(QString::fromLatin1(*printed_debits));
  return st;
}

TEST(LayerJudge, OcrReadsAPageBetterWhenMoreOfItsLinesHoldOrItMakesThePrintedTotals) {
  EXPECT_TRUE(_line_holds(*line(1, "10.00", "0")));
  EXPECT_FALSE(_line_holds(*line(1, "0", "0")));
  EXPECT_FALSE(_line_holds(*line(1, "10.00", "0", QStringLiteral("direction unknown"))));

  const auto layer = reading({line(1, "10.00", "0"), line(2, "5.00", "0", QStringLiteral("direction unknown"))});
  const auto ocr = reading({line(1, "10.00", "0"), line(2, "5.00", "0"), line(2, "7.00", "0")});
  EXPECT_EQ(_pages_ocr_reads_better(layer, ocr, {0, 1}), (std::set<int>{1}));
  // A layer holding as many lines keeps its page.
  EXPECT_EQ(_pages_ocr_reads_better(ocr, ocr, {0, 1}), (std::set<int>{}));
  // The printed totals outweigh the count of lines: the reading that makes them wins every page.
  const auto layer_wrong = reading({line(1, "12.00", "0"), line(2, "5.00", "0")}, "15.00");
  const auto ocr_right = reading({line(1, "10.00", "0"), line(2, "5.00", "0")}, "15.00");
  EXPECT_EQ(_pages_ocr_reads_better(layer_wrong, ocr_right, {0, 1}), (std::set<int>{0, 1}));
  EXPECT_EQ(_pages_ocr_reads_better(ocr_right, layer_wrong, {0, 1}), (std::set<int>{}));
}

// A line with a balance, checked out by it or not.
std::shared_ptr<models::StatementTxn> balanced(int page, bool proven, const QString& note = {}) {
  auto t = line(page, "10.00", "0", note);
  t->balance = Decimal::from_text(QStringLiteral("90.00"));
  t->balance_ok = proven;
  return t;
}

// Where the statement prints a running balance, the lines it proves tell,
// whatever lines merely hold a date and an amount; an amount taken from the
// balance change proves nothing.
TEST(LayerJudge, WithARunningBalanceOcrReadsAPageBetterWhereItProvesMoreOfItsLines) {
  const QString taken = QStringLiteral("AMOUNT NOT READ - taken from balance change, please verify");
  const auto layer = reading({balanced(1, true), balanced(1, false), balanced(2, false), balanced(2, true)});
  const auto ocr = reading({balanced(1, true), balanced(1, true), balanced(2, true, taken), balanced(2, true)});
  EXPECT_EQ(_pages_ocr_reads_better(layer, ocr, {0, 1}), (std::set<int>{0}));
  EXPECT_EQ(_pages_ocr_reads_better(ocr, layer, {0, 1}), (std::set<int>{}));
}

}  // namespace
}  // namespace zel::extractor
