// One reading pass over generated PDFs: pages taken from advance OCR, failed
// pages, headings and table segments.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "tests/support/pdf_fixtures.h"
#include "tests/support/qt_print.h"
#include "tests/support/statement_layouts.h"
#include "zel/errors.h"
#include "zel/extractor/basics/events.h"
#include "zel/extractor/basics/words.h"
#include "zel/extractor/ocr/ocr_engine.h"
#include "zel/extractor/pass/reading_pass.h"
#include "zel/pdf/textlayer.h"

namespace zel::extractor {
namespace {

class Pass : public testing::Test {
 protected:
  void SetUp() override {
    EVENTS::set([this](const QString& e) { events << e; });
  }
  void TearDown() override { EVENTS::clear(); }
  QString write(const std::vector<fixtures::Page>& pages) {
    const QString path = dir.filePath(QStringLiteral("p%1.pdf").arg(++files));
    fixtures::write_text_pdf(path, pages);
    return path;
  }
  // Every page's text-layer words as if OCR had read them, with the given confidence.
  static PreOcr as_ocr(const QString& path, double conf) {
    PreOcr pre;
    auto doc = textlayer::Document::open(path);
    for (int i = 0; i < doc->page_count(); ++i) {
      PageOcrResult r;
      r.page.words = _text_page_words({doc.get(), i});
      for (Word& w : r.page.words) w.conf = conf;
      r.page.rules = {{100, 10, 20}};
      pre[i] = r;
    }
    return pre;
  }
  QTemporaryDir dir;
  int files = 0;
  QStringList events;
};

TEST_F(Pass, AFailedPageIsSkippedAndTheNextContinuesItsTable) {
  fixtures::Layout layout;
  layout.pages = 3;
  layout.lines = 12;
  layout.repeat_heading = false;
  const fixtures::GeneratedStatement gen = fixtures::make_statement(layout);
  const QString path = write(gen.pages);
  PreOcr pre = as_ocr(path, 69);
  pre[1] = PageOcrResult{{}, std::make_exception_ptr(RuntimeError(QStringLiteral("render broke"))), {}};
  pre[2].page.dropped = {Word{"ab", 150, 158, 300, 308, 12}};

  const models::Statement st =
      _extract_pass(path, std::nullopt, QStringLiteral("always"), 300, 3, std::nullopt, QStringLiteral("eng"), &pre);
  EXPECT_EQ(events, (QStringList{"§total|3", "§page|1|3|ocr", "§page|3|3|ocr", "§step|2", "§step|3"}));
  EXPECT_EQ(st.ocr_pages, (std::vector<int>{1, 3}));
  EXPECT_EQ(st.ocr_confidence, (std::map<int, int>{{1, 69}, {3, 69}}));
  EXPECT_EQ(st.vector_pages, (std::set<int>{1, 3})) << "no pictures on these pages";
  ASSERT_GE(st.warnings.size(), 2);
  EXPECT_EQ(st.warnings[0], "Page 2: OCR failed (render broke). ");
  EXPECT_EQ(st.warnings[1],
            "Low OCR confidence on page(s) 1 (69%), 3 (69%) - check the amounts on those pages; lines that fail the "
            "balance check are marked Review.");
  ASSERT_EQ(st.txns.size(), 8u) << "pages 1 and 3, four lines each";
  EXPECT_EQ(st.txns[0]->date, gen.truth[0].date);
  EXPECT_EQ(st.txns[4]->balance, gen.truth[8].balance) << "page 3 read with page 1's columns";
  EXPECT_EQ(st.txns[4]->page, 3);
  EXPECT_EQ(st.page_cols.count(1), 1u);
  EXPECT_EQ(st.page_cols.count(3), 1u) << "carried columns are recorded for the page too";
  EXPECT_EQ(st.page_vr.at(3), (std::vector<models::VerticalRule>{{100, 10, 20}}));
  EXPECT_EQ(st.ocr_dropped, (std::map<int, std::vector<models::DroppedWord>>{{3, {{"ab", {150, 300, 158, 308}}}}}))
      << "where the page's reading dropped a word, for the narration re-read";
}

// A page drawn as shapes is read on its own, as the first page of a file
// that held no other, from what OCR read of it, without a word of progress
// to the window; a page that is a picture, which holds no strips of its own
// to read ahead, is not read so.
TEST_F(Pass, APageDrawnAsShapesIsReadOnItsOwnWithoutProgress) {
  const fixtures::Page page = fixtures::statement_page(0, 10);
  const PageOcrResult read = as_ocr(write({page}), 90).at(0);
  const QString shapes = dir.filePath(QStringLiteral("shapes.pdf"));
  fixtures::write_vector_text_pdf(shapes, page);
  const QString scan = dir.filePath(QStringLiteral("scan.pdf"));
  fixtures::write_scanned_pdf(scan, {page}, 0.0, 0, 100);
  for (const bool drawn_as_shapes : {true, false}) {
    SCOPED_TRACE(drawn_as_shapes);
    events.clear();
    const std::optional<models::Statement> alone =
        _shapes_page_alone(drawn_as_shapes ? shapes : scan, std::nullopt, QStringLiteral("auto"), 300, 3, std::nullopt,
                           QStringLiteral("eng"), 0, read, nullptr);
    EXPECT_TRUE(events.isEmpty()) << events.join(u'\n');
    ASSERT_EQ(alone.has_value(), drawn_as_shapes);
    if (!alone) continue;
    EXPECT_EQ(alone->txns.size(), 10u);
    EXPECT_EQ(alone->ocr_pages, std::vector<int>{1});
    EXPECT_TRUE(alone->vector_pages.count(1));
  }
}

// A later page read on its own finds its columns by its own heading; one
// without a heading, or whose heading stands under rows dated as lines are
// (the page before's table going on), would take them from the page before
// in the statement's reading, so what it gives alone (and the strips cut
// from it) is not what the reading asks for: it is not read so.
TEST_F(Pass, ALaterPageWithoutAHeadingOfItsOwnColumnsIsNotReadOnItsOwn) {
  const auto heading = [](const fixtures::Text& t) {
    return t.text == u"Narration" || t.text == u"Balance" || t.text == u"Date" || t.text == u"Deposit" ||
           t.text == u"Withdrawal";
  };
  fixtures::Page headless = fixtures::statement_page(1, 10);
  std::erase_if(headless.texts, heading);
  // The heading moved under the first two rows, the rows after it a row lower.
  fixtures::Page under_rows = fixtures::statement_page(1, 10);
  const double second_row = 152;
  for (fixtures::Text& t : under_rows.texts)
    if (heading(t))
      t.baseline = second_row + 22;
    else if (t.baseline > second_row)
      t.baseline += 22;
  for (const auto& [second, read_alone] : std::vector<std::pair<fixtures::Page, bool>>{
           {fixtures::statement_page(1, 10), true}, {headless, false}, {under_rows, false}}) {
    SCOPED_TRACE(read_alone);
    const QString path = write({fixtures::statement_page(0, 10), second});
    const std::optional<models::Statement> alone =
        _shapes_page_alone(path, std::nullopt, QStringLiteral("auto"), 300, 3, std::nullopt, QStringLiteral("eng"), 1,
                           as_ocr(path, 90).at(1), nullptr);
    EXPECT_EQ(alone.has_value(), read_alone);
  }
}

TEST_F(Pass, ConfidenceIsRoundedHalfToEven) {
  fixtures::Layout layout;
  layout.pages = 1;
  layout.lines = 4;
  const QString path = write(fixtures::make_statement(layout).pages);
  for (const auto& [conf, percent] : std::vector<std::pair<double, int>>{{69.5, 70}, {70.5, 70}, {71.5, 72}}) {
    const PreOcr pre = as_ocr(path, conf);
    const models::Statement st =
        _extract_pass(path, std::nullopt, QStringLiteral("always"), 300, 3, std::nullopt, QStringLiteral("eng"), &pre);
    EXPECT_EQ(st.ocr_confidence.at(1), percent) << conf;
  }
}

TEST_F(Pass, TextPagesRecordNoColumnsAndAreNeverVectorPages) {
  fixtures::Layout layout;
  layout.pages = 1;
  const models::Statement st = _extract_pass(write(fixtures::make_statement(layout).pages));
  EXPECT_FALSE(st.txns.empty());
  EXPECT_TRUE(st.page_cols.empty());
  EXPECT_TRUE(st.page_vr.empty());
  EXPECT_TRUE(st.vector_pages.empty());
  EXPECT_TRUE(st.ocr_confidence.empty());
}

TEST(OcrFailureWarning, TheInstallHintFollowsOnlyAnEngineFailure) {
  struct Case {
    const char* error;
    const char* warning;
  };
  const QString hint = engine_install_hint();
  const Case cases[] = {
      {"render broke", "Page 2: OCR failed (render broke). "},
      {"Tesseract did not start", "Page 2: OCR failed (Tesseract did not start). "},
      {"TESSERACT exited with 1", "Page 2: OCR failed (TESSERACT exited with 1). "},
      {"50% done, then %1 failed", "Page 2: OCR failed (50% done, then %1 failed). "},
  };
  for (const Case& c : cases) {
    const bool engine_failed = QString::fromUtf8(c.error).contains("tesseract", Qt::CaseInsensitive);
    EXPECT_EQ(ocr_failure_warning(2, QString::fromUtf8(c.error)),
              QString::fromUtf8(c.warning) + (engine_failed ? hint : QString()))
        << c.error;
  }
}

// A page of the generated statement whose table starts lower, under a second heading.
fixtures::Page with_second_heading(fixtures::Page page) {
  double lowest = 0;
  for (const fixtures::Text& t : page.texts) lowest = std::max(lowest, t.baseline);
  for (const char* label : {"Date", "Narration", "Withdrawal", "Deposit", "Balance"}) {
    static const std::map<QString, double> x = {
        {"Date", 28}, {"Narration", 82}, {"Withdrawal", 349}, {"Deposit", 436}, {"Balance", 530}};
    page.texts.push_back({QString::fromLatin1(label), x.at(QString::fromLatin1(label)), lowest + 30});
  }
  page.texts.push_back({QStringLiteral("30/04/2024"), 28, lowest + 50});
  page.texts.push_back({QStringLiteral("LATE ENTRY"), 82, lowest + 50});
  page.texts.push_back({QStringLiteral("1.00"), 380, lowest + 50, 8, true});
  return page;
}

TEST_F(Pass, HeadingsCutThePageIntoSegments) {
  fixtures::Layout layout;
  layout.pages = 2;
  layout.lines = 8;
  const fixtures::GeneratedStatement gen = fixtures::make_statement(layout);
  std::vector<fixtures::Page> pages = gen.pages;
  pages[1] = with_second_heading(pages[1]);
  const models::Statement st = _extract_pass(write(pages));
  ASSERT_EQ(st.txns.size(), 9u);
  EXPECT_EQ(st.txns.back()->narration, "LATE ENTRY");
  EXPECT_EQ(st.txns.back()->debit, Decimal::from_text(QStringLiteral("1.00")));
  EXPECT_EQ(st.txns[7]->balance, gen.truth[7].balance);
}

TEST_F(Pass, AHeadingPrintedOnlyOnALaterPage) {
  fixtures::Layout layout;
  layout.pages = 3;
  layout.lines = 9;
  layout.repeat_heading = false;
  fixtures::GeneratedStatement gen = fixtures::make_statement(layout);
  // Page 1 becomes a cover letter: nothing before page 2's heading is a table.
  fixtures::Page cover;
  cover.texts.push_back({QStringLiteral("Dear Customer, your statement follows."), 40, 100});
  std::vector<fixtures::Page> pages = {cover, gen.pages[0], gen.pages[1], gen.pages[2]};
  const models::Statement st = _extract_pass(write(pages));
  ASSERT_EQ(st.txns.size(), 9u);
  EXPECT_EQ(st.txns.front()->page, 2);
  EXPECT_EQ(st.txns.back()->page, 4);
  EXPECT_EQ(st.txns.back()->balance, gen.truth.back().balance);
}

// A scan's pages the file holds out of order (its first page last) are
// walked in the order their dates run, each line keeping its page of the file.
TEST_F(Pass, PagesOutOfTheirOrderAreWalkedInTheOrderTheyPrint) {
  fixtures::Layout layout;
  layout.pages = 3;
  layout.lines = 15;
  const fixtures::GeneratedStatement gen = fixtures::make_statement(layout);
  const QString path = write({gen.pages[1], gen.pages[2], gen.pages[0]});
  const PreOcr pre = as_ocr(path, 90);

  const models::Statement st =
      _extract_pass(path, std::nullopt, QStringLiteral("always"), 300, 3, std::nullopt, QStringLiteral("eng"), &pre);
  ASSERT_EQ(st.txns.size(), gen.truth.size());
  const int file_page_of[] = {3, 1, 2};  // of each printed page
  const std::size_t per_page = gen.truth.size() / 3;
  for (std::size_t i = 0; i < st.txns.size(); ++i) {
    EXPECT_EQ(st.txns[i]->date, gen.truth[i].date) << i;
    EXPECT_EQ(st.txns[i]->balance, gen.truth[i].balance) << i;
    EXPECT_EQ(st.txns[i]->page, file_page_of[i / per_page]) << i;
  }
  EXPECT_EQ(st.warnings.filter(QStringLiteral("read in the order they print (pages 3, 1, 2)")).size(), 1)
      << st.warnings.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace zel::extractor
