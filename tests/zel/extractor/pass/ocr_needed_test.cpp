#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "tests/support/pdf_fixtures.h"
#include "tests/support/reading_faults.h"
#include "zel/extractor/basics/words.h"
#include "zel/extractor/images/page_images.h"
#include "zel/extractor/pass/ocr_needed.h"

using namespace zel::extractor;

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

class OcrNeeded : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString path(const char* name) { return dir.filePath(QString::fromLatin1(name)); }
};

TEST_F(OcrNeeded, PagesThatNeedOcr) {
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

  // A page that draws its table's rules alone, level and upright, holds
  // nothing to read; one that strokes a slanted line may stroke letters.
  fixtures::Page ruled;
  for (double y = 100; y <= 400; y += 20) ruled.lines.push_back(QLineF(40, y, 560, y));
  for (double x : {40.0, 110.0, 330.0, 420.0, 560.0}) ruled.lines.push_back(QLineF(x, 100, x, 400));
  ruled.rects.push_back(QRectF(30, 90, 540, 320));
  fixtures::Page stroked = ruled;
  stroked.lines.push_back(QLineF(300, 500, 306, 488));
  fixtures::write_text_pdf(path("ruled.pdf"), {ruled, stroked});
  EXPECT_EQ(ocr_needed_pages(path("ruled.pdf"), std::nullopt, QStringLiteral("auto")), (std::vector<int>{1}));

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

// The pages OCR must read are told to the reading from the run that read
// their text layer: whether each is drawn as shapes and the share its
// pictures cover are there before anything else asks, and pages of text are
// not told.
TEST_F(OcrNeeded, TheReadingIsToldWhatItAsksOfEachPageToOcr) {
  const fixtures::Page page = fixtures::statement_page(0, 10);
  fixtures::write_vector_text_pdf(path("vector.pdf"), page);
  fixtures::write_scanned_pdf(path("scan.pdf"), {page});
  fixtures::write_text_pdf(path("text.pdf"), {page});
  struct Case {
    const char* file;
    std::optional<bool> drawn;
    std::optional<double> pictures;
  };
  for (const Case& c : {Case{"vector.pdf", true, 0.0}, Case{"scan.pdf", false, 1.0}, Case{"text.pdf", {}, {}}}) {
    SCOPED_TRACE(c.file);
    StretchedPages stretched(path(c.file), std::nullopt);
    ocr_needed_pages(path(c.file), std::nullopt, QStringLiteral("auto"), nullptr, nullptr, &stretched);
    bool asked = false;
    const bool drawn = stretched.drawn_as_shapes(0, [&] { return asked = true; });
    const double pictures = stretched.picture_share(0, [&] {
      asked = true;
      return -1.0;
    });
    EXPECT_EQ(asked, !c.drawn.has_value());
    if (!c.drawn) continue;
    EXPECT_EQ(drawn, *c.drawn);
    EXPECT_NEAR(pictures, *c.pictures, 0.01);
  }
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

}  // namespace
