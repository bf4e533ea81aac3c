// Which strips of a scanned page are read again, and how a strip of a
// photographed page is cleaned of its own borders.
#include <gtest/gtest.h>

#include <memory>

#include "zel/extractor/ocr/strip_ocr.h"
#include "zel/extractor/ocr/strip_rules.h"

namespace zel::extractor {
namespace {

constexpr double PAGE_HEIGHT = 842;

// A line on page, top to bottom (points), whose balance checks out or not.
struct LineAt {
  int page;
  double top, bottom;
  bool ok;
};

models::Statement statement_of(const std::vector<LineAt>& lines) {
  models::Statement st;
  for (const LineAt& l : lines) {
    auto t = std::make_shared<models::StatementTxn>();
    t->page = l.page;
    t->bbox = models::Box{30, l.top, 560, l.bottom};
    t->balance_ok = l.ok;
    st.txns.push_back(t);
  }
  return st;
}

struct StripsCase {
  const char* name;
  std::vector<LineAt> lines;
  int page;
  std::vector<Strip> strips;
};

class FailingStrips : public testing::TestWithParam<StripsCase> {};

// Lines 20 points high: where the balance fails across a page break, or at
// the statement's last line, the strips reach 40 points past the lines beside
// it, where the first reading may have lost whole rows; a failing line
// reaches the line before it; 4 points of margin round each strip.
TEST_P(FailingStrips, CoverTheRowsTheBalanceShowsWrongOrLost) {
  EXPECT_EQ(_failing_strips(statement_of(GetParam().lines), GetParam().page, PAGE_HEIGHT), GetParam().strips);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, FailingStrips,
    testing::Values(
        StripsCase{"all_proven", {{1, 100, 120, true}, {1, 120, 140, true}, {1, 140, 160, true}}, 1, {}},
        StripsCase{"middle_line", {{1, 100, 120, true}, {1, 120, 140, false}, {1, 140, 160, true}}, 1, {{96, 144}}},
        StripsCase{"first_line_of_page",
                   {{1, 700, 720, true}, {2, 200, 220, false}, {2, 220, 240, true}, {2, 240, 260, true}},
                   2,
                   {{156, 224}}},
        StripsCase{"statement_first_line", {{1, 200, 220, false}, {1, 220, 240, true}}, 1, {{196, 224}}},
        StripsCase{"last_line_of_page",
                   {{1, 100, 120, true}, {1, 120, 140, true}, {1, 140, 160, false}, {2, 100, 120, true}},
                   1,
                   {{116, 164}}},
        StripsCase{"statement_last_line", {{1, 100, 120, true}, {1, 120, 140, true}, {1, 140, 160, false}}, 1,
                   {{116, 204}}},
        StripsCase{"next_page_first_line",
                   {{1, 100, 120, true}, {1, 120, 140, true}, {2, 300, 320, false}, {2, 320, 340, true}},
                   1,
                   {{116, 184}}}),
    [](const testing::TestParamInfo<StripsCase>& info) { return std::string(info.param.name); });

QImage blank(int w, int h) {
  QImage img(w, h, QImage::Format_Grayscale8);
  img.fill(255);
  return img;
}

void paint(QImage& img, int x0, int y0, int x1, int y1) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) img.scanLine(y)[x] = 0;
}

bool inked(const QImage& img, int x0, int y0, int x1, int y1) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (img.constScanLine(y)[x] < 140) return true;
  return false;
}

// A strip of two rows: a border down all of it, and a digit's stroke a row
// high, which the page's own search (an eighth of its height) takes for a rule.
TEST(StripWithoutRules, WhitesOutBordersAndKeepsPrint) {
  QImage strip = blank(600, 100);
  paint(strip, 100, 0, 103, 100);
  paint(strip, 250, 10, 253, 40);
  const QImage out = _strip_without_rules(strip);
  EXPECT_FALSE(inked(out, 95, 0, 108, 100));
  EXPECT_TRUE(inked(out, 250, 10, 253, 40));
  // With no border the strip is as it was.
  QImage print = blank(600, 100);
  paint(print, 250, 10, 253, 40);
  EXPECT_EQ(_strip_without_rules(print), print);
}

}  // namespace
}  // namespace zel::extractor
