/*
 * Checks how words are taken from a PDF page's text layer, grouped into lines and joined to text.
 * The page tests write a small PDF into a temporary folder, open it and compare the words found
 * with what was drawn. They share one horizontal tolerance, set through static calls on TEXT, so a
 * test that widens it affects later reads until it is put back. The line tests need no PDF and
 * build their words by hand.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "tests/support/pdf_fixtures.h"
#include "zel/extractor/basics/words.h"
#include "zel/extractor/pass/ocr_needed.h"

using namespace zel::extractor;
using zel::textlayer::Document;
using zel::textlayer::Page;

namespace {

// The box is centred on yc and always 10 wide: word("b", 105.5, 20) spans 20 to 30 across and
// 100.5 to 110.5 down.
Word word(const QString& text, double yc, double x0 = 0, double height = 10) {
  return Word{text, x0, x0 + 10, yc - height / 2, yc + height / 2};
}

class PageWords : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString path(const char* name) { return dir.filePath(QString::fromLatin1(name)); }
  // Runs even after a failed ASSERT, so the next test starts at 1.5, which both page tests expect
  // for their first read.
  void TearDown() override { TEXT::set_xtol(1.5); }
};

TEST_F(PageWords, StatementWordsSitWhereTheyWereDrawn) {
  fixtures::write_statement_pdf(path("st.pdf"), 1, 10);
  auto doc = Document::open(path("st.pdf"));
  const std::vector<Word> words = _text_page_words(Page{doc.get(), 0});
  for (const fixtures::StatementRow& row : fixtures::statement_rows(0, 10)) {
    for (const QString& text : {row.date, row.amount, row.balance}) {
      auto it = std::find_if(words.begin(), words.end(), [&](const Word& w) {
        // Text alone could match an equal amount in another row, so the word's bottom must also
        // lie 2.124 below this row's baseline.
        return w.text == text && std::abs(w.bottom - row.baseline - 2.124) < 0.05;
      });
      ASSERT_NE(it, words.end()) << text.toStdString();
      EXPECT_DOUBLE_EQ(it->conf, 100.0);
      EXPECT_NEAR(it->top, row.baseline + 2.124 - 9, 0.05);
    }
    // Needs no check against end(), as the loop above has already asserted that this date is
    // present.
    auto date = std::find_if(words.begin(), words.end(), [&](const Word& w) { return w.text == row.date; });
    EXPECT_NEAR(date->x0, fixtures::COL_DATE, 1.0);
  }
  EXPECT_TRUE(_usable_text(words));
  EXPECT_FALSE(_needs_ocr(Page{doc.get(), 0}, words));
  // Real blanks separate the words, so the wider tolerance finds the same ones.
  TEXT::set_xtol(3.5);
  const std::vector<Word> wide = _text_page_words(Page{doc.get(), 0});
  ASSERT_EQ(wide.size(), words.size());
  for (size_t i = 0; i < words.size(); ++i) EXPECT_EQ(wide[i].text, words[i].text);
  EXPECT_EQ(std::count_if(words.begin(), words.end(), [](const Word& w) { return w.text == "STATION"; }), 2);
}

TEST_F(PageWords, LetterSpacingNeedsTheWiderTolerance) {
  // Monospaced letters 5.42 pt wide every 8 pt: gaps of 2.58 pt.
  fixtures::Page page;
  const QString spaced = QStringLiteral("DEBIT");
  for (int i = 0; i < spaced.size(); ++i) page.texts.push_back({spaced.mid(i, 1), 300 + i * 8.0, 200, 9, true});
  page.texts.push_back({QStringLiteral("CREDIT"), 300, 230, 9, true});
  fixtures::write_text_pdf(path("sp.pdf"), {page});
  auto doc = Document::open(path("sp.pdf"));
  // Reads the page afresh on each call, so the tolerance set in between takes effect.
  auto texts = [&] {
    QStringList out;
    for (const Word& w : _text_page_words(Page{doc.get(), 0})) out << w.text;
    return out;
  };
  EXPECT_EQ(texts(), (QStringList{"D", "E", "B", "I", "T", "CREDIT"}));
  TEXT::set_xtol(3.5);
  EXPECT_EQ(texts(), (QStringList{"DEBIT", "CREDIT"}));
}

TEST(GroupLines, ToleranceAndOrder) {
  struct Case {
    std::vector<Word> words;
    std::vector<QStringList> lines;
    const char* why;
  };
  // In the zero-height case b is 4 from a and joins; c is then 6 from the mean of 102, over 4.4,
  // though only 4 from b.
  const Case cases[] = {
      {{word("a", 100.0), word("b", 105.5, 20)}, {{"a", "b"}}, "difference equal to 0.55 x 10 joins"},
      {{word("a", 100.0), word("b", 105.6, 20)}, {{"a"}, {"b"}}, "just over the tolerance splits"},
      {{word("a", 100, 0, 0), word("b", 104, 20, 0), word("c", 108, 40, 0)},
       {{"a", "b"}, {"c"}},
       "zero heights use 4.4; the line mean moves to 102"},
      {{word("right", 100, 50), word("left", 100, 10)}, {{"left", "right"}}, "same height comes left to right"},
      {{word("upper", 100, 50), word("lower-left", 101, 10)}, {{"lower-left", "upper"}}, "x order within a line"},
      {{}, {}, "no words"},
  };
  for (const Case& c : cases) {
    std::vector<QStringList> got;
    for (const Line& line : _group_lines(c.words)) {
      QStringList texts;
      for (const Word& w : line) texts << w.text;
      got.push_back(texts);
    }
    EXPECT_EQ(got, c.lines) << c.why;
  }
}

TEST(LineOperations, MeanCentreAndJoinedText) {
  const Line line{word("Opening", 100), word("Balance", 104, 30)};
  EXPECT_DOUBLE_EQ(_line_y(line), 102.0);
  EXPECT_EQ(_line_text(line), "Opening Balance");
  EXPECT_DOUBLE_EQ(line[0].xc(), 5.0);
}

}  // namespace
