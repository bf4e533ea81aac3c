/*
 * Follows a page from the engine's table of words to words in points, then through the whole
 * reading of a scanned page with its vertical rules. The table tests feed hand-made rows to
 * _tsv_words; the PageOcr tests draw a statement page into a PDF and let a fake engine return a
 * fixed table for it, so the words are known beforehand while the rules come from the picture. The
 * last test uses the real engine where one is installed and compares its words with the text layer
 * of the same page.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "tests/support/pdf_fixtures.h"
#include "zel/errors.h"
#include "zel/extractor/basics/events.h"
#include "zel/extractor/ocr/ocr_engine.h"
#include "zel/extractor/ocr/page_ocr.h"
#include "zel/pdf/textlayer.h"
#include "zel/system/winproc.h"

using namespace zel::extractor;
namespace winproc = zel::winproc;

namespace {

// The column names of Tesseract's TSV output; the cells made by row() must keep to this order.
const QByteArray HEADER =
    "level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\ttext\n";

// Level 5 marks a word in Tesseract's table; the numbers of page, block, paragraph, line and word
// are all left at 1.
QByteArray row(int left, int top, int width, int height, const QByteArray& conf, const QByteArray& text) {
  return "5\t1\t1\t1\t1\t1\t" + QByteArray::number(left) + "\t" + QByteArray::number(top) + "\t" +
         QByteArray::number(width) + "\t" + QByteArray::number(height) + "\t" + conf + "\t" + text + "\n";
}

QStringList texts(const std::vector<Word>& words) {
  QStringList out;
  for (const Word& w : words) out << w.text;
  return out;
}

TEST(TsvWords, BoxesInPoints) {
  // At 300 dpi a pixel is 72/300 = 0.24 points: left 500 gives 120, right 600 gives 144, top 200
  // gives 48 and bottom 240 gives 57.6. The confidence 96.58 is cut to 96, not rounded up.
  const auto words = _tsv_words(HEADER + row(500, 200, 100, 40, "96.58", "Balance"), 300, {});
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].text, "Balance");
  EXPECT_DOUBLE_EQ(words[0].x0, 120);
  EXPECT_DOUBLE_EQ(words[0].x1, 144);
  EXPECT_DOUBLE_EQ(words[0].top, 48);
  EXPECT_DOUBLE_EQ(words[0].bottom, 57.6);
  EXPECT_EQ(words[0].conf, 96);
}

TEST(TsvWords, RowFilters) {
  // At 72 dpi a pixel is a point, so only the filters matter here. A two-letter word needs a
  // confidence of 25 (24 is dropped), while three letters pass at 10. Rows without a letter or
  // digit, with a negative or unreadable confidence, or without a text cell give no word, and
  // spaces around a word are trimmed.
  const QByteArray tsv = HEADER + "1\t1\t0\t0\t0\t0\t0\t0\t2480\t3509\t-1\t\n" + row(0, 0, 10, 10, "24", "ab") +
                         row(0, 0, 10, 10, "25", "cd") + row(0, 0, 10, 10, "10", "efg") +
                         row(0, 0, 10, 10, "90", "\xe2\x82\xb9") + row(0, 0, 10, 10, "90", "-") +
                         row(0, 0, 10, 10, "90", "Rs.") + row(0, 0, 10, 10, "-1", "ghost") +
                         row(0, 0, 10, 10, "x", "notanumber") + row(0, 0, 10, 10, "90", "  padded  ") +
                         "5\t1\t1\t1\t1\t1\t0\t0\t10\t10\t90";  // last row without its text cell
  EXPECT_EQ(texts(_tsv_words(tsv, 72, {})), (QStringList{"cd", "efg", "Rs.", "padded"}));
  // The short word read too unsure is kept aside, where it stood.
  std::vector<Word> dropped;
  // Only the word that failed for its low confidence lands in this list; the sign, the dash and
  // the ghost row are gone for good.
  _item_words(_engine_table(tsv), 72, {}, &dropped);
  EXPECT_EQ(texts(dropped), (QStringList{"ab"}));
}

// The engine may join what it read with zero-width characters, or keep a
// byte-order mark: no part of a word, and a word of nothing else is none.
TEST(TsvWords, InvisibleFormatCharactersAreNoPartOfAWord) {
  const QByteArray tsv = HEADER + row(0, 0, 10, 10, "90", "\u200B12/04/2024\u200B") +
                         row(20, 0, 10, 10, "90", "2,50,\u2060000.00") + row(40, 0, 10, 10, "90", "\uFEFF\u200D");
  EXPECT_EQ(texts(_tsv_words(tsv, 72, {})), (QStringList{"12/04/2024", "2,50,000.00"}));
}

TEST(TsvWords, BorderFragmentsNearRules) {
  // At 144 dpi a pixel is half a point: left 200 width 3 spans 100.0 .. 101.5 points.
  // (A lone "|" never gets this far: it holds no letter or digit.)
  const QByteArray bar = HEADER + row(200, 0, 3, 20, "80", "l");
  // The word ends at 101.5, so a rule at 105.5 is 4 points away and takes it for a piece of the
  // border. At 106.0, 4.5 points away, it stays.
  EXPECT_TRUE(_tsv_words(bar, 144, {{105.5, 0, 100}}).empty());
  EXPECT_EQ(_tsv_words(bar, 144, {{106.0, 0, 100}}).size(), 1u);
  // The same mark is kept on a page without rules: its shape alone does not condemn it.
  EXPECT_EQ(_tsv_words(bar, 144, {}).size(), 1u);
  // Up to three characters that can all be misread strokes are dropped too, here with the rule 2
  // points to the left.
  for (const char* text : {"Il", "(1", "1)", "[1]", "!I"}) {
    const QByteArray tsv = HEADER + row(200, 0, 3, 20, "80", text);
    EXPECT_TRUE(_tsv_words(tsv, 144, {{98.0, 0, 100}}).empty()) << text;
  }
  // Four such characters are kept even with the rule right at their left edge.
  EXPECT_EQ(_tsv_words(HEADER + row(200, 0, 3, 20, "80", "llll"), 144, {{100.0, 0, 100}}).size(), 1u);
}

TEST(OcrLanguage, OnlyTesseractNames) {
  // Lower-case names, with underscores and joined by plus signs, pass unchanged. The text ends up
  // behind -l on the engine's command line, so spaces, path parts, a leading dash and an empty
  // name are refused.
  for (const char* ok : {"eng", "eng+hin", "chi_sim", "eng+hin+mar"}) EXPECT_EQ(_checked_lang(ok), ok);
  for (const char* bad : {"", "../eng", "eng hin", "eng;rm", "ENG", "eng+", "-l"})
    EXPECT_THROW(_checked_lang(bad), zel::ValueError) << bad;
}

// The engine's table is the same whatever page is read; only the rules depend on the drawing.
class PageOcr : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString path(const char* name) { return dir.filePath(QString::fromLatin1(name)); }
  void SetUp() override {
    QFile tsv(path("words.tsv"));
    ASSERT_TRUE(tsv.open(QIODevice::WriteOnly));
    // At 150 dpi a pixel is 0.48 points. The l spans 670 to 680 pixels, or 321.6 to 326.4 points,
    // right across the ruled line at 324.
    tsv.write(HEADER + row(500, 200, 100, 40, "91", "01/04/2024") + row(670, 200, 10, 40, "80", "l"));
    tsv.close();
    winproc::set_env("FAKE_TESS_TSV", path("words.tsv").toLocal8Bit());
    winproc::set_env("FAKE_TESS_LOG", path("log").toLocal8Bit());
    fixtures::Page page = fixtures::statement_page(0, 5, /*ruled=*/true);
    fixtures::write_scanned_pdf(path("scan.pdf"), {page}, 0.0, 0, 150);
  }
  // Cleared here and not only in the tests, so that one stopped halfway by an ASSERT does not make
  // the engine fail in the next.
  void TearDown() override {
    qunsetenv("FAKE_TESS_FAIL");
    qunsetenv("FAKE_TESS_LOG");
  }
};

TEST_F(PageOcr, WordsAndRulesOfAScannedPage) {
  const OcrPage page =
      _ocr_page(path("scan.pdf"), 0, 150, fixtures::fake_tesseract(), std::nullopt, QStringLiteral("eng"));
  ASSERT_EQ(page.words.size(), 1u) << "the l read on the border at x 324 is dropped";
  EXPECT_EQ(page.words[0].text, "01/04/2024");
  EXPECT_DOUBLE_EQ(page.words[0].x0, 500 * 72.0 / 150);
  EXPECT_EQ(page.words[0].conf, 91);
  std::vector<double> xs;
  for (const VRule& r : page.rules) xs.push_back(r.x);
  // Must stop the test on another count, or the loop below would read past the end of expected.
  ASSERT_EQ(xs.size(), 6u);
  const double expected[] = {34, 104, 324, 414, 494, 570};
  // One point is about two pixels at 150 dpi.
  for (size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], expected[i], 1.0);

  QFile log(path("log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString args = QString::fromUtf8(log.readAll()).split('\n').filter("args:").first();
  // Only the end of the line is compared, since the arguments before it are paths that change with
  // each run.
  EXPECT_TRUE(args.endsWith(" -l eng -c tessedit_create_tsv=1 --oem 1 --psm 6 -c preserve_interword_spaces=1"))
      << args.toStdString();
}

TEST_F(PageOcr, PageWordsGiveTheRulesOnlyWhenThePageIsRead) {
  std::vector<VRule> rules;
  const auto words = _ocr_page_words(path("scan.pdf"), 0, 150, fixtures::fake_tesseract(), std::nullopt,
                                     QStringLiteral("eng"), false, 3, nullptr, nullptr, &rules);
  EXPECT_EQ(words.size(), 1u);
  EXPECT_EQ(rules.size(), 6u);
  // A copy to compare with after the failing call, which is given the same vector.
  const std::vector<VRule> read = rules;
  winproc::set_env("FAKE_TESS_FAIL", "1");
  EXPECT_THROW(_ocr_page_words(path("scan.pdf"), 0, 150, fixtures::fake_tesseract(), std::nullopt,
                               QStringLiteral("eng"), false, 3, nullptr, nullptr, &rules),
               zel::Error);
  // A reading that throws leaves the caller's rules as they were: neither emptied nor partly
  // filled.
  EXPECT_EQ(rules, read);
}

TEST_F(PageOcr, FailuresReachTheCaller) {
  winproc::set_env("FAKE_TESS_FAIL", "1");
  try {
    _ocr_page(path("scan.pdf"), 0, 150, fixtures::fake_tesseract(), std::nullopt, QStringLiteral("eng"));
    FAIL();
  } catch (const zel::Error& e) {
    // The message carries both the engine's exit status and what it printed.
    EXPECT_TRUE(e.message().contains("status 3")) << e.message().toStdString();
    EXPECT_TRUE(e.message().contains("engine broke"));
  }
  // The engine works again from here, so each failure below has its own cause: no engine, page
  // index 1 in a file of one page, and a language name that is refused.
  qunsetenv("FAKE_TESS_FAIL");
  EXPECT_THROW(_ocr_page(path("scan.pdf"), 0, 150, path("no-engine"), std::nullopt, QStringLiteral("eng")), zel::Error);
  EXPECT_THROW(_ocr_page(path("scan.pdf"), 1, 150, fixtures::fake_tesseract(), std::nullopt, QStringLiteral("eng")),
               zel::Error);
  EXPECT_THROW(_ocr_page(path("scan.pdf"), 0, 150, fixtures::fake_tesseract(), std::nullopt, QStringLiteral("../x")),
               zel::ValueError);
}

// The real engine on a clean scanned page: dates and amounts land within a
// few points of where the text layer has them.
TEST(RealEngine, ScannedStatementMatchesTheTextLayer) {
  if (QStandardPaths::findExecutable(QStringLiteral("tesseract")).isEmpty()) GTEST_SKIP() << "no tesseract";
  QTemporaryDir dir;
  // One page is written twice, as text and as a picture, so both have the same layout and
  // positions can be compared.
  const fixtures::Page page = fixtures::statement_page(0, 8);
  fixtures::write_text_pdf(dir.filePath("text.pdf"), {page});
  fixtures::write_scanned_pdf(dir.filePath("scan.pdf"), {page}, 0.4, 7);
  // The calls below pass no engine, so the reading uses the command set here.
  set_engine_cmd(QStringLiteral("tesseract"));
  const OcrPage ocr = _ocr_page(dir.filePath("scan.pdf"), 0, 300, std::nullopt, std::nullopt, QStringLiteral("eng"));
  auto doc = zel::textlayer::Document::open(dir.filePath("text.pdf"));
  const std::vector<Word> text = _text_page_words({doc.get(), 0});
  int checked = 0;
  for (const fixtures::StatementRow& row : fixtures::statement_rows(0, 8)) {
    for (const QString& t : {row.date, row.amount, row.balance}) {
      auto in_text = std::find_if(text.begin(), text.end(), [&](const Word& w) { return w.text == t; });
      ASSERT_NE(in_text, text.end());
      // The text alone is not enough, because the same date or amount may stand on several lines.
      // The word must also have its vertical centre within 4 points of the one in the text layer.
      auto in_ocr = std::find_if(ocr.words.begin(), ocr.words.end(),
                                 [&](const Word& w) { return w.text == t && std::abs(w.yc() - in_text->yc()) < 4; });
      ASSERT_NE(in_ocr, ocr.words.end()) << t.toStdString();
      EXPECT_NEAR(in_ocr->x0, in_text->x0, 3) << t.toStdString();
      EXPECT_NEAR(in_ocr->x1, in_text->x1, 3) << t.toStdString();
      EXPECT_GT(in_ocr->conf, 50);
      checked++;
    }
  }
  // Eight rows with a date, an amount and a balance each make 24; fewer would mean the loops had
  // skipped some.
  EXPECT_EQ(checked, 24);
}

}  // namespace
