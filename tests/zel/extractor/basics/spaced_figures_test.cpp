/*
 * Checks that a figure set as several words with blanks between its pieces becomes one word, and
 * that text which only resembles one stays apart. set_line lays out the words from gaps and
 * strings, and _join_spaced_figures changes that vector in place. texts then writes the result
 * with bars, so each case is a single string comparison.
 */
#include "zel/extractor/basics/spaced_figures.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace zel::extractor;
using zel::textlayer::Box;
using zel::textlayer::TextWord;

namespace {

// Words of 8-point type on one line, each 5 points a character wide, set
// with the gap given before each ("" for the first); "|" starts a new line.
std::vector<TextWord> set_line(const std::vector<std::pair<double, const char*>>& pieces) {
  std::vector<TextWord> out;
  double x = 10, top = 100;
  for (const auto& [gap, text] : pieces) {
    // The gap given with a bar is not used; the next line starts at the left edge again.
    if (QLatin1String(text) == QLatin1String("|")) {
      top += 12;
      x = 10;
      continue;
    }
    x += gap;
    const QString t = QString::fromLatin1(text);
    out.push_back(TextWord{t, Box{x, x + 5.0 * double(t.size()), top, top + 8}});
    x += 5.0 * double(t.size());
  }
  return out;
}

QString texts(const std::vector<TextWord>& words) {
  QStringList out;
  for (const TextWord& w : words) out << w.text;
  return out.join(u'|');
}

}  // namespace

TEST(SpacedFigures, APiecedFigureIsOneWordAndNothingElseIs) {
  constexpr double BLANK = 4.8, COLUMN_GAP = 20;
  struct Case {
    const char* what;
    std::vector<std::pair<double, const char*>> pieces;
    const char* joined;
  };
  // Groups after a comma have two or three digits, and two decimals end the figure. Joining is all
  // or nothing: with three decimals even "1," and "000." stay apart, and a one-digit group also
  // keeps the valid pieces after it from joining. A side or bracket attached to the last piece
  // goes along with it, while a separate Cr remains its own word.
  const Case cases[] = {
      {"Indian grouping, a side after it", {{0, "2,"}, {BLANK, "50,"}, {BLANK, "000."}, {BLANK, "00"}, {BLANK, "Cr"}},
       "2,50,000.00|Cr"},
      {"western grouping, a minus", {{0, "-1,"}, {BLANK, "234,"}, {BLANK, "567."}, {BLANK, "89"}}, "-1,234,567.89"},
      {"no grouping", {{0, "12345."}, {BLANK, "67"}}, "12345.67"},
      {"brackets and a joined side", {{0, "(1,"}, {BLANK, "000."}, {BLANK, "00)"}, {COLUMN_GAP, "500."}, {3, "00Dr"}},
       "(1,000.00)|500.00Dr"},
      {"two figures side by side", {{0, "1,"}, {BLANK, "500."}, {BLANK, "00"}, {COLUMN_GAP, "12,"}, {BLANK, "345."},
                                    {BLANK, "67"}},
       "1,500.00|12,345.67"},
      {"a column's width apart", {{0, "2,"}, {BLANK, "000."}, {COLUMN_GAP, "00"}}, "2,|000.|00"},
      {"on two lines", {{0, "2,"}, {BLANK, "000."}, {0, "|"}, {0, "00"}}, "2,|000.|00"},
      {"a number after a comma is no group", {{0, "INV"}, {BLANK, "123,"}, {BLANK, "500.00"}}, "INV|123,|500.00"},
      {"a group of one digit", {{0, "1,"}, {BLANK, "2,"}, {BLANK, "000."}, {BLANK, "00"}}, "1,|2,|000.|00"},
      {"a date", {{0, "12."}, {BLANK, "04."}, {BLANK, "2024"}}, "12.|04.|2024"},
      {"three decimals", {{0, "1,"}, {BLANK, "000."}, {BLANK, "000"}}, "1,|000.|000"},
      {"words that end in a stop", {{0, "NO."}, {BLANK, "12"}, {BLANK, "LTD."}, {BLANK, "00"}}, "NO.|12|LTD.|00"},
  };
  for (const Case& c : cases) {
    std::vector<TextWord> words = set_line(c.pieces);
    _join_spaced_figures(words);
    EXPECT_EQ(texts(words), QString::fromLatin1(c.joined)) << c.what;
  }
}

TEST(SpacedFigures, TheJoinedWordSpansItsPieces) {
  std::vector<TextWord> words = set_line({{0, "UPI"}, {4.8, "2,"}, {4.8, "50,"}, {4.8, "000."}, {4.8, "00"}});
  // One piece is raised by half a point, so the joined box must take the highest top, 99.5, and
  // not that of the first piece.
  words[2].box.top -= 0.5;
  _join_spaced_figures(words);
  ASSERT_EQ(words.size(), 2u);
  // UPI covers 10 to 25, so the figure starts at 25 + 4.8 = 29.8. Its pieces of 10, 15, 20 and 10
  // points with three gaps of 4.8 end at 99.2.
  EXPECT_EQ(words[1].box, (Box{29.8, 29.8 + 10 + 4.8 + 15 + 4.8 + 20 + 4.8 + 10, 99.5, 108}));
}
