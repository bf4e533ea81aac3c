/*
 * Checks how the edges drawn on a page become vertical rules and row borders, and how a text line
 * is then placed between the borders. The first tests pass hand-made edges to _vrules_of_edges and
 * _hrules_of_edges, where lengths, gaps and spacing can be set exactly. _band takes the row
 * borders and counts those above a line. The last tests draw PDFs and reopen them, so _page_vrules
 * and _page_hrules work on edges listed from a page, or on a page that cannot be read.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "tests/support/pdf_fixtures.h"
#include "zel/extractor/layout/rules.h"

using namespace zel::extractor;
using zel::textlayer::Box;
using zel::textlayer::Edge;

namespace {

// Box takes x0, x1, top, bottom. A drawn line has no thickness, so both x are equal here and both
// y in the next helper.
Edge vertical(double x, double top, double bottom) { return {'v', Box{x, x, top, bottom}}; }
Edge horizontal(double x0, double x1, double y) { return {'h', Box{x0, x1, y, y}}; }

// The second word lies 1 pt inside the first at both ends, so the line's centre stays (top +
// bottom) / 2.
Line line_between(double top, double bottom) {
  return {Word{"a", 10, 20, top, bottom}, Word{"b", 30, 40, top + 1, bottom - 1}};
}

}  // namespace

TEST(PageVRules, TallVerticalEdgesMerged) {
  const std::vector<Edge> edges = {
      vertical(50, 100, 108),       // exactly 8 pt: not a rule
      vertical(60, 100, 108.01),    // just taller
      horizontal(0, 300, 200),      // not vertical
      {std::nullopt, Box{70, 90, 100, 200}},  // slanted piece
      // a thin filled rectangle: two edges a fraction apart
      vertical(200.0, 100, 400),
      vertical(200.4, 100, 400),
      // a border drawn per row, gaps between the pieces
      vertical(300, 100, 120),
      vertical(300, 150, 170),
      vertical(300, 500, 520),
  };
  // Pieces close in x become one rule at their mean x, from the smallest top to the largest
  // bottom: 200.0 and 200.4 give 200.2, and the three pieces at 300 give 100 to 520 with the gaps
  // ignored.
  const std::vector<VRule> rules = _vrules_of_edges(edges);
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_EQ(rules[0], (VRule{60, 100, 108.01}));
  EXPECT_NEAR(rules[1].x, 200.2, 1e-9);
  EXPECT_EQ(rules[1].top, 100);
  EXPECT_EQ(rules[1].bottom, 400);
  EXPECT_EQ(rules[2], (VRule{300, 100, 520}));
  EXPECT_TRUE(_vrules_of_edges({}).empty());
}

TEST(PageHRules, LengthCoverAndSpacing) {
  // A row counts when its pieces cover 40 % of this width, 200 pt. Pieces over 0-150 and 300-350
  // make exactly 200 and count; overlapping ones from 0 to 199 make 199 and do not. A row that
  // fails can leave just two borders, and then the whole result is empty.
  const double width = 500;
  struct Case {
    const char* what;
    std::vector<Edge> edges;
    HRules expected;
  };
  // Tops are rounded to half points before pieces are added up: 100.25 doubled is 200.5, goes to
  // the even 200 and gives 100.0. So 100.24 and 100.26 land on 100.0 and 100.5, and their 150 pt
  // each are not added. Spacing is measured from the last border kept: 102 is dropped after 100,
  // 104 is kept, and 106 is dropped against 104.
  const std::vector<Case> cases = {
      {"three full rows", {horizontal(0, 300, 100), horizontal(0, 300, 200), horizontal(0, 300, 300)}, {100, 200, 300}},
      {"two rows are no row borders", {horizontal(0, 300, 100), horizontal(0, 300, 200)}, {}},
      {"a 20 pt edge is ignored",
       {horizontal(0, 300, 100), horizontal(0, 300, 200), horizontal(0, 20, 300), horizontal(20, 40, 300),
        horizontal(40, 60, 300)},
       {}},
      {"one line of 39 % does not count",
       {horizontal(0, 300, 100), horizontal(0, 300, 200), horizontal(0, 195, 300)}, {}},
      {"cell pieces joined, gaps not counted",
       {horizontal(0, 300, 100), horizontal(0, 300, 200), horizontal(0, 100, 300), horizontal(100, 150, 300),
        horizontal(300, 350, 300)},
       {100, 200, 300}},
      {"overlapping pieces counted once",
       {horizontal(0, 300, 100), horizontal(0, 300, 200), horizontal(0, 150, 300), horizontal(30, 180, 300),
        horizontal(100, 199, 300)},
       {}},
      {"half-point rows, half to even",
       {horizontal(0, 300, 100.25), horizontal(0, 300, 200.75), horizontal(0, 300, 300.3)}, {100.0, 201.0, 300.5}},
      {"tops a hair apart are measured apart",
       {horizontal(0, 150, 100.24), horizontal(150, 300, 100.26), horizontal(0, 300, 200), horizontal(0, 300, 300),
        horizontal(0, 300, 400)},
       {200, 300, 400}},
      {"a filled rectangle's two sides keep the upper one",
       {horizontal(0, 300, 100), horizontal(0, 300, 102.5), horizontal(0, 300, 200), horizontal(0, 300, 300)},
       {100, 200, 300}},
      {"each compared with the last taken",
       {horizontal(0, 300, 100), horizontal(0, 300, 102), horizontal(0, 300, 104), horizontal(0, 300, 106),
        horizontal(0, 300, 108)},
       {100, 104, 108}},
      {"vertical edges play no part",
       {vertical(0, 0, 300), horizontal(0, 300, 100), horizontal(0, 300, 200), horizontal(0, 300, 300)},
       {100, 200, 300}},
  };
  for (const Case& c : cases) EXPECT_EQ(_hrules_of_edges(c.edges, width), c.expected) << c.what;
}

TEST(PageHRules, ZeroWidthLetsEveryLongRowQualify) {
  // 40 % of a width of 0 is 0, so only the minimum piece length is left, and 21 pt passes it. With
  // a width of 100 the same rows fall short of 40 pt.
  const std::vector<Edge> edges = {horizontal(0, 21, 100), horizontal(0, 21, 200), horizontal(0, 21, 300)};
  EXPECT_EQ(_hrules_of_edges(edges, 0), (HRules{100, 200, 300}));
  EXPECT_TRUE(_hrules_of_edges(edges, 100).empty());
}

TEST(Band, CountsRulesAboveTheLineCentre) {
  const HRules rules = {100, 200, 300};
  EXPECT_EQ(_band(line_between(140, 160), rules), 1);
  EXPECT_EQ(_band(line_between(90, 110), rules), 0);      // centre on a rule: the box above
  EXPECT_EQ(_band(line_between(90.5, 110.5), rules), 1);  // centre 100.5
  EXPECT_EQ(_band(line_between(340, 360), rules), 3);
  EXPECT_EQ(_band(line_between(10, 20), rules), 0);
  // Without any borders the answer is nullopt, not 0, which means a line above the first border.
  EXPECT_EQ(_band(line_between(140, 160), {}), std::nullopt);
  // The centre is half way between the smallest top and the largest bottom.
  const Line uneven = {Word{"a", 0, 5, 190, 196}, Word{"b", 6, 9, 198, 212}};
  EXPECT_EQ(_band(uneven, rules), 2);  // (190 + 212) / 2 = 201
}

TEST(PrintedRulesOfAPdf, GridOfDrawnLines) {
  QTemporaryDir dir;
  const QString path = dir.filePath("ruled.pdf");
  fixtures::Page grid;
  for (double y : {100.0, 140.0, 180.0, 220.0}) grid.lines.push_back(QLineF(40, y, 560, y));
  for (double x : {40.0, 120.0, 400.0, 560.0}) {
    grid.lines.push_back(QLineF(x, 100, x, 160));  // each border in two pieces
    grid.lines.push_back(QLineF(x, 160, x, 220));
  }
  grid.lines.push_back(QLineF(300, 20, 300, 27));  // a short tick: no rule
  grid.rects.push_back(QRectF(40, 300, 200, 30));  // a box below: its sides are short rows
  grid.texts.push_back({"Row", 50, 125, 9});
  fixtures::write_text_pdf(path, {grid});
  fixtures::Page empty;
  empty.texts.push_back({"Nothing drawn", 50, 125, 9});
  fixtures::write_text_pdf(dir.filePath("plain.pdf"), {empty});

  auto doc = zel::textlayer::Document::open(path);
  const zel::textlayer::Page page{doc.get(), 0};
  const std::vector<VRule> vrules = _page_vrules(page);
  ASSERT_EQ(vrules.size(), 5u);  // four grid borders and the box's right side; the tick is too short
  EXPECT_NEAR(vrules[0].x, 40, 0.5);
  EXPECT_NEAR(vrules[0].top, 100, 0.5);
  EXPECT_NEAR(vrules[0].bottom, 330, 0.5);  // the box's left side at the same x joins it
  EXPECT_NEAR(vrules[1].x, 120, 0.5);
  EXPECT_NEAR(vrules[1].top, 100, 0.5);
  EXPECT_NEAR(vrules[1].bottom, 220, 0.5);
  EXPECT_NEAR(vrules[2].x, 240, 0.5);
  EXPECT_NEAR(vrules[3].x, 400, 0.5);
  EXPECT_NEAR(vrules[4].x, 560, 0.5);

  const HRules hrules = _page_hrules(page);
  // The box's top and bottom at 300 and 330 are 200 pt long and do not appear, so only the grid's
  // four lines remain.
  EXPECT_EQ(hrules, (HRules{100, 140, 180, 220}));

  const std::vector<Word> words = _text_page_words(page);
  ASSERT_FALSE(words.empty());
  // The word sits on baseline 125, between the borders at 100 and 140, so one border is above its
  // centre.
  EXPECT_EQ(_band(Line{words.front()}, hrules), 1);

  auto plain = zel::textlayer::Document::open(dir.filePath("plain.pdf"));
  const zel::textlayer::Page plain_page{plain.get(), 0};
  EXPECT_TRUE(_page_vrules(plain_page).empty());
  EXPECT_TRUE(_page_hrules(plain_page).empty());
  EXPECT_EQ(_band(Line{_text_page_words(plain_page).front()}, _page_hrules(plain_page)), std::nullopt);
}

TEST(PrintedRulesOfAPdf, UnreadableEdgesGiveNoRules) {
  QTemporaryDir dir;
  fixtures::Page grid;
  // These lines would give three row borders on page 0, so the empty results below come from the
  // failed reading.
  for (double y : {100.0, 140.0, 180.0}) grid.lines.push_back(QLineF(40, y, 560, y));
  fixtures::write_text_pdf(dir.filePath("g.pdf"), {grid});
  auto doc = zel::textlayer::Document::open(dir.filePath("g.pdf"));
  const zel::textlayer::Page missing{doc.get(), 5};  // no such page: listing its edges fails
  EXPECT_TRUE(_page_vrules(missing).empty());
  EXPECT_TRUE(_page_hrules(missing).empty());
}
