// Words spelt from a page's letter shapes where OCR also read a picture
// drawn among the letters: an icon after each row's amount (an arrow, a sun).
#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>
#include <vector>

#include "tests/support/pdf_fixtures.h"
#include "zel/extractor/images/page_images.h"
#include "zel/extractor/ocr/shape_spelling.h"

namespace zel::extractor {
namespace {

using textlayer::Box;
using textlayer::Shape;

// A digit of the rows' amounts, drawn alike everywhere.
Shape digit(double x, double top) { return Shape{Box{x, x + 5, top, top + 9}, "mlllh", {0, 0, 5, 1, 4, 9, 0, 8}}; }
// An arrow, half a digit high, level with the digits' tops.
Shape arrow(double x, double top) {
  return Shape{Box{x, x + 4, top + 1, top + 5}, "mlllllll", {0.4f, 0, 1.8f, 1.4f, 0, 3.3f, 0.7f, 4, 2.5f, 2.2f, 4, 3.6f, 4, 0, 0.4f, 0}};
}
// A sun as high as a digit, drawn as one shape: a disc and six rays, each an outline of its own.
Shape sun(double x, double top) {
  std::string steps;
  std::vector<float> points;
  for (int k = 0; k < 7; ++k) {
    const float at = float(k) * 1.2f;
    steps += "mlllh";
    points.insert(points.end(), {at, 0, at + 1, 0, at + 1, 9, at, 9});
  }
  return Shape{Box{x, x + 9, top, top + 9}, steps, points};
}
// A dash drawn in an empty cell.
Shape dash(double x, double top) { return Shape{Box{x, x + 3, top + 5, top + 6}, "mlllh", {0, 0, 3, 0, 3, 1, 0, 1}}; }

struct Row {
  QString icon_read;  // what OCR read the icon as
  bool as_mark;       // among the marks (no letter or digit) rather than the words
  double conf;
  QString foot_read = {};  // what OCR also read, as a word of its own, along the icon's foot
};

// Three rows, each an amount "55", an icon, and a dash in the next column;
// OCR reads the amounts and dashes alike and the icons as given.
void spell(const std::vector<Row>& rows, std::vector<Word>& words, Shape (*icon)(double, double)) {
  std::vector<Shape> shapes;
  std::vector<Word> marks, dropped;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const double top = 100 + 20.0 * double(i);
    const Shape drawn = icon(118, top);
    shapes.insert(shapes.end(), {digit(100, top), digit(106, top), drawn, dash(160, top)});
    words.push_back(Word{QStringLiteral("55"), 100, 111, top, top + 9, 92});
    marks.push_back(Word{QStringLiteral("-"), 160, 163, top + 5, top + 6, 90});
    const Box& b = drawn.box;
    const Word read{rows[i].icon_read, b.x0, b.x1, b.top, b.bottom, rows[i].conf};
    (rows[i].as_mark ? marks : words).push_back(read);
    const double foot = b.bottom - (b.bottom - b.top) / 5;
    if (!rows[i].foot_read.isEmpty()) words.push_back(Word{rows[i].foot_read, b.x0, b.x1, foot, b.bottom, 52});
  }
  _spell_by_shapes(words, dropped, shapes, marks);
}

QStringList texts(const std::vector<Word>& words) {
  QStringList out;
  for (const Word& w : words) out << w.text;
  out.sort();
  return out;
}

TEST(ShapeSpelling, AnIconAmongTheLettersIsNoWordWhateverOcrReadsItAs) {
  const QStringList amounts_and_dashes{"-", "-", "-", "55", "55", "55"};
  struct Case {
    const char* name;
    std::vector<Row> rows;
    Shape (*icon)(double, double) = arrow;
  };
  const Case cases[] = {
      {"read a digit in one row, marks in the others", {{"7", false, 42}, {"*", true, 80}, {"\u201d", true, 40}}},
      {"read the same mark in every row", {{"*", true, 85}, {"*", true, 80}, {"*", true, 90}}},
      {"read the same digit in every row", {{"4", false, 73}, {"4", false, 70}, {"4", false, 75}}},
      {"read as more characters than it has shapes", {{"v4", false, 63}, {"v4", false, 60}, {"v4", false, 66}}},
      {"read as a mark, and as a digit along its foot", {{"*", true, 80, "7"}, {"*", true, 80}, {"*", true, 90}}},
      {"read as a mark unsure, and as a digit along its foot", {{"*", true, 0, "7"}, {"a", false, 53}, {"*", true, 0}}},
      {"a sun as high as the digits, read as a letter, a mark and a digit",
       {{"a", false, 53}, {"*", true, 0}, {"3", false, 40}},
       sun},
      {"a sun as high as the digits, read as marks, and as a digit along its foot",
       {{"*", true, 0, "7"}, {"=", true, 0}, {"&", true, 0}},
       sun},
  };
  for (const Case& c : cases) {
    std::vector<Word> words;
    spell(c.rows, words, c.icon);
    EXPECT_EQ(texts(words), amounts_and_dashes) << c.name;
  }
}

// A plain rectangle: a piece of a rule.
Shape rectangle(double x, double top, float width, float height) {
  return Shape{Box{x, x + width, top, top + height}, "mlllh", {0, 0, width, 0, width, height, 0, height}};
}

// Where rules cross above a cell, their pieces are short enough to pass for
// a letter's stroke; OCR reads them into the figure below ("55" as "45").
TEST(ShapeSpelling, PiecesOfARuleWhereRulesCrossAreNoPartOfTheWordUnderThem) {
  std::vector<Shape> shapes;
  std::vector<Word> words, dropped;
  for (int i = 0; i < 3; ++i) {
    const double top = 100 + 20.0 * i;
    shapes.insert(shapes.end(), {digit(100, top), digit(106, top)});
    words.push_back(Word{QStringLiteral("55"), 100, 111, top, top + 9, 92});
  }
  shapes.insert(shapes.end(), {rectangle(99.5, 95, 1.8f, 0.6f), rectangle(100.5, 95, 1.8f, 0.6f),
                               rectangle(99.9, 95.7, 0.24f, 2.3f)});
  words.front() = Word{QStringLiteral("45"), 99.5, 111, 95, 109, 72};
  _spell_by_shapes(words, dropped, shapes);
  EXPECT_EQ(texts(words), (QStringList{"55", "55", "55"}));
}

// The sides of a cell's box drawn each as four sides, their ends cut aslant
// where they meet (a mitre), beside a dash in the cell and a slash of the
// text drawn with four sides too: the sides are no letters, the dash and the
// slash are.
TEST(ShapeSpelling, TheSidesOfACellsBoxCutAslantAtTheirEndsAreNoLetters) {
  const Shape left_side{Box{120, 121, 96, 120}, "mlllh", {1, 0, 1, 24, 0, 23, 0, 1}};
  const Shape right_side{Box{120, 121, 96, 120}, "mlllh", {0, 24, 0, 0, 1, 1, 1, 23}};
  const Shape slash{Box{140, 144, 100, 109}, "mlllh", {3, 0, 4, 0, 1, 9, 0, 9}};
  std::vector<Shape> shapes{digit(100, 100), digit(106, 100), dash(114, 100), left_side, right_side, slash,
                            digit(146, 100)};
  for (int i = 1; i < 4; ++i) shapes.insert(shapes.end(), {digit(100, 100 + 20.0 * i), digit(106, 100 + 20.0 * i)});
  const std::vector<Shape> letters = _letters_of(shapes);
  EXPECT_EQ(letters.size(), shapes.size() - 2);
  for (const Shape& s : letters) EXPECT_LT(s.box.bottom - s.box.top, 10) << s.box.x0 << "," << s.box.top;
}

// A space some prints draw as a bare move stands at the edge of the letter
// beside it: that letter is no patch drawn behind letters, and stays one,
// while a cell's shading behind a digit still goes.
TEST(LettersOf, ALetterBesideASpaceDrawnAsABareMoveIsKept) {
  const Shape space{Box{100, 100, 109, 109}, "m", {0, 0}};
  const Shape shading{Box{90, 130, 98, 112}, "mlllh", {0, 0, 40, 0, 40, 14, 0, 14}};
  const std::vector<Shape> letters = _letters_of({digit(100, 100), space, digit(106, 100), shading});
  std::vector<double> lefts;
  for (const Shape& s : letters)
    if (s.box.x1 > s.box.x0) lefts.push_back(s.box.x0);
  EXPECT_EQ(lefts, (std::vector<double>{100, 106}));
}

// The letters a look at a page found, kept for its OCR, go to the next that
// asks for that page, once: the page after it, and a second ask, find them
// afresh.
TEST(DrawnLetters, KeptLettersGoOnceToTheirPage) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("drawn.pdf"));
  fixtures::write_vector_text_pdf(path, fixtures::statement_page(0, 5));
  StretchedPages stretched(path, std::nullopt);
  const std::vector<textlayer::Shape> found = _drawn_letters(path, std::nullopt, 0, &stretched, true);
  ASSERT_GT(found.size(), 20u);
  EXPECT_FALSE(stretched.take_letters(1));
  const std::optional<std::vector<textlayer::Shape>> kept = stretched.take_letters(0);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->size(), found.size());
  EXPECT_FALSE(stretched.take_letters(0));
  EXPECT_EQ(_drawn_letters(path, std::nullopt, 0, &stretched).size(), found.size());
}

}  // namespace
}  // namespace zel::extractor
