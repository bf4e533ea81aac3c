#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "tests/support/pdf_fixtures.h"
#include "tests/support/reading_faults.h"
#include "zel/extractor/basics/words.h"
#include "zel/extractor/pass/ocr_needed.h"

using namespace zel::extractor;
using zel::textlayer::Document;
using zel::textlayer::Page;

namespace {

Word word(const QString& text, double yc, double x0 = 0, double height = 10) {
  return Word{text, x0, x0 + 10, yc - height / 2, yc + height / 2};
}

std::vector<Word> words_of(const QStringList& texts) {
  std::vector<Word> out;
  for (int i = 0; i < texts.size(); ++i) out.push_back(word(texts[i], 100, i * 20.0));
  return out;
}

QStringList filler(int n) {
  QStringList out;
  for (int i = 0; i < n; ++i) out << QStringLiteral("word%1").arg(i);
  return out;
}

// What a font without a Unicode map gives: control characters and symbols.
QStringList garbage(int n) {
  QStringList out;
  for (int i = 0; i < n; ++i) out << QString::fromUtf8("\x01\x03\xc2\xa7") + QChar(0x2020 + i % 8);
  return out;
}

class PageWords : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString path(const char* name) { return dir.filePath(QString::fromLatin1(name)); }
  void TearDown() override { TEXT::set_xtol(1.5); }
};

TEST_F(PageWords, StatementWordsSitWhereTheyWereDrawn) {
  fixtures::write_statement_pdf(path("st.pdf"), 1, 10);
  auto doc = Document::open(path("st.pdf"));
  const std::vector<Word> words = _text_page_words(Page{doc.get(), 0});
  for (const fixtures::StatementRow& row : fixtures::statement_rows(0, 10)) {
    for (const QString& text : {row.date, row.amount, row.balance}) {
      auto it = std::find_if(words.begin(), words.end(), [&](const Word& w) {
        return w.text == text && std::abs(w.bottom - row.baseline - 2.124) < 0.05;
      });
      ASSERT_NE(it, words.end()) << text.toStdString();
      EXPECT_DOUBLE_EQ(it->conf, 100.0);
      EXPECT_NEAR(it->top, row.baseline + 2.124 - 9, 0.05);
    }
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
  auto texts = [&] {
    QStringList out;
    for (const Word& w : _text_page_words(Page{doc.get(), 0})) out << w.text;
    return out;
  };
  EXPECT_EQ(texts(), (QStringList{"D", "E", "B", "I", "T", "CREDIT"}));
  TEXT::set_xtol(3.5);
  EXPECT_EQ(texts(), (QStringList{"DEBIT", "CREDIT"}));
}

TEST_F(PageWords, PagesThatNeedOcr) {
  fixtures::Page legend;
  legend.texts.push_back({QStringLiteral("End of statement"), 40, 100});
  fixtures::write_text_pdf(path("mixed.pdf"), {fixtures::statement_page(0, 10), legend, fixtures::Page{}});
  fixtures::write_scanned_pdf(path("scan.pdf"), {fixtures::statement_page(0, 3)});

  EXPECT_TRUE(ocr_needed_pages(path("nothing-here.pdf"), std::nullopt, QStringLiteral("never")).empty());
  EXPECT_EQ(ocr_needed_pages(path("mixed.pdf"), std::nullopt, QStringLiteral("always")), (std::vector<int>{0, 1, 2}));
  // A legend page has a few words and no image: no OCR. Nor has a blank page
  // anything to read.
  EXPECT_EQ(ocr_needed_pages(path("mixed.pdf"), QString(), QStringLiteral("auto")), (std::vector<int>{}));
  EXPECT_EQ(ocr_needed_pages(path("mixed.pdf"), std::nullopt, QStringLiteral("sometimes")), (std::vector<int>{}));
  EXPECT_EQ(ocr_needed_pages(path("scan.pdf"), std::nullopt, QStringLiteral("auto")), (std::vector<int>{0}));
  EXPECT_THROW(ocr_needed_pages(path("nothing-here.pdf"), std::nullopt, QStringLiteral("auto")), zel::Error);

  fixtures::write_encrypted_copy(path("scan.pdf"), path("locked.pdf"), QStringLiteral("pw"));
  EXPECT_THROW(ocr_needed_pages(path("locked.pdf"), std::nullopt, QStringLiteral("auto")), zel::Error);
  EXPECT_EQ(ocr_needed_pages(path("locked.pdf"), QStringLiteral("pw"), QStringLiteral("auto")), (std::vector<int>{0}));

  fixtures::write_vector_text_pdf(path("vector.pdf"), fixtures::statement_page(0, 3));
  EXPECT_EQ(ocr_needed_pages(path("vector.pdf"), std::nullopt, QStringLiteral("auto")), (std::vector<int>{0}));

  // A page whose text layer is symbols needs OCR, with a picture or without.
  fixtures::Page symbols;
  for (int i = 0; i < 80; ++i)
    symbols.texts.push_back({QString::fromUtf8("\xc2\xa7\xc2\xa4\xe2\x80\xa0"), 40.0 + (i % 8) * 60, 100.0 + (i / 8) * 20});
  fixtures::write_text_pdf(path("symbols.pdf"), {fixtures::statement_page(0, 10), symbols});
  EXPECT_EQ(ocr_needed_pages(path("symbols.pdf"), std::nullopt, QStringLiteral("auto")), (std::vector<int>{1}));

  // So does a layer of letters without meaning under a print drawn as outlines, without a picture.
  fixtures::write_outlines_over_unmapped_layer(path("unmapped.pdf"),
                                               {fixtures::statement_page(0, 10), fixtures::statement_page(1, 10)},
                                               {false, true});
  EXPECT_EQ(ocr_needed_pages(path("unmapped.pdf"), std::nullopt, QStringLiteral("auto")), (std::vector<int>{1}));
}

// Words of a page of plain text.
QStringList prose(int n) {
  static const QStringList words = {"Please", "examine", "this", "statement", "and", "report", "any", "error",
                                    "within", "thirty", "days", "of", "receipt", "to", "the", "branch"};
  QStringList out;
  for (int i = 0; i < n; ++i) out << words[i % words.size()];
  return out;
}

// What a font without a Unicode map gives when its glyph numbers pass for
// characters: mostly ASCII letters, digits and punctuation.
QStringList glyph_numbers(int n) {
  static const QStringList words = {"!\"#$%&'\"%()", "W1W", "A4", "*+,-", "B7", "./0", "K2L", "C", "9:;", "D5E"};
  QStringList out;
  for (int i = 0; i < n; ++i) out << words[i % words.size()];
  return out;
}

TEST(UsableText, JudgedByWhatAStatementPageHolds) {
  struct Case {
    QStringList words;
    bool usable;
    const char* why;
  };
  auto with = [](QStringList ws, int at, const QString& w) {
    ws[at] = w;
    return ws;
  };
  QStringList table;
  for (int row = 0; row < 10; ++row)
    table << QStringLiteral("%1/04/2024").arg(row + 1, 2, 10, QLatin1Char('0')) << "UPI/412345/ACME" << "TRADERS"
          << "1,250.00" << "48,310.50";
  const Case cases[] = {
      {prose(13) << "1,234.56", false, "14 words with an amount"},
      {prose(15), true, "15 words of plain text"},
      {table, true, "ten statement rows"},
      {filler(61), false, "61 words of letters run into digits"},
      {glyph_numbers(200), false, "200 glyph numbers"},
      {glyph_numbers(20) << "01/04/2024" << "1,234.56", true, "a date and an amount among 20 words"},
      {glyph_numbers(60) << "01/04/2024" << "1,234.56", false, "two figures among 62 glyph numbers"},
      {glyph_numbers(15) << "Date" << "Narration" << "Withdrawal" << "Deposit" << "Balance", true, "a heading line"},
      {glyph_numbers(20) << "12.345", false, "three decimals are no amount"},
      {glyph_numbers(20) << "5" << "Apr" << "2024" << "1,00,000.00", true, "a month-name date and Indian grouping"},
      {garbage(200), false, "200 words of symbols"},
      {with(garbage(20), 2, "1,234.56"), false, "symbols with an amount"},
      {garbage(30) + prose(31), true, "half the words readable, and those plain text"},
      {garbage(32) + prose(29), false, "under half the words readable"},
  };
  for (const Case& c : cases) EXPECT_EQ(_usable_text(words_of(c.words)), c.usable) << c.why;
}

TEST(GroupLines, ToleranceAndOrder) {
  struct Case {
    std::vector<Word> words;
    std::vector<QStringList> lines;
    const char* why;
  };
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
