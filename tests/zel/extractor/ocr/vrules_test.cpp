#include <gtest/gtest.h>

#include "zel/extractor/ocr/vrules.h"

using namespace zel::extractor;

namespace {

QImage blank(int w, int h) {
  QImage img(w, h, QImage::Format_Grayscale8);
  img.fill(255);
  return img;
}

void paint(QImage& img, int x0, int y0, int x1, int y1, int value = 0) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) img.scanLine(y)[x] = uchar(value);
}

TEST(MergeRules, JoinsByXOnly) {
  EXPECT_TRUE(_merge_rules({}).empty());
  const std::vector<VRule> pieces{{102, 0, 10}, {100, 5, 20}, {101, 50, 60}};
  EXPECT_EQ(_merge_rules(pieces), (std::vector<VRule>{{101.25, 0, 60}}));
  EXPECT_EQ(pieces.front().x, 102) << "input unchanged";
  EXPECT_EQ(_merge_rules({{10, 0, 5}, {11.5, 100, 200}, {20, 0, 1}}),
            (std::vector<VRule>{{10.75, 0, 200}, {20, 0, 1}}));
  EXPECT_EQ(_merge_rules({{10, 0, 5}, {11.6, 0, 5}}).size(), 2u);
}

TEST(ImageVRules, FindsBordersInPoints) {
  EXPECT_TRUE(_image_vrules(blank(200, 300), 0.24).empty());

  QImage img = blank(2000, 1000);
  paint(img, 1000, 100, 1003, 900);  // a border three pixels thick
  auto rules = _image_vrules(img, 72.0 / 300);
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_GE(rules[0].x, 240.0);
  EXPECT_LE(rules[0].x, 1002 * 0.24);
  EXPECT_DOUBLE_EQ(rules[0].top, 100 * 0.24);
  EXPECT_DOUBLE_EQ(rules[0].bottom, 900 * 0.24);
}

TEST(ImageVRules, LongestRunAndStrictCandidates) {
  QImage img = blank(100, 100);
  paint(img, 10, 0, 11, 12);  // exactly 0.12 x h: not a candidate
  paint(img, 20, 0, 21, 13);  // just above: a rule
  paint(img, 30, 0, 31, 20);  // two runs: only the longer one counts
  paint(img, 30, 50, 31, 90);
  for (int y = 0; y < 100; y += 4) paint(img, 40, y, 41, y + 2);  // dashed: 50 dark, no long run
  const auto rules = _image_vrules(img, 1.0);
  EXPECT_EQ(rules, (std::vector<VRule>{{20, 0, 13}, {30, 50, 90}}));
}

TEST(ImageVRules, NeighbouringTablesMerge) {
  QImage img = blank(100, 200);
  paint(img, 50, 10, 51, 80);
  paint(img, 51, 120, 52, 190);
  EXPECT_EQ(_image_vrules(img, 1.0), (std::vector<VRule>{{50.5, 10, 190}}));
}

TEST(EraseRules, NothingWithoutVerticalRules) {
  QImage img = blank(100, 50);
  paint(img, 0, 20, 100, 21);
  const QImage out = _erase_rules(img, {});
  EXPECT_EQ(out, img);
}

TEST(EraseRules, HorizontalRowsAndVerticalStrips) {
  QImage img = blank(100, 50);
  paint(img, 0, 0, 100, 1);       // rule in the first row
  paint(img, 0, 49, 100, 50);     // rule in the last row
  paint(img, 0, 1, 100, 2, 100);  // dark row just below the top rule: erased with the band
  paint(img, 0, 20, 45, 21);      // 45 % dark: no candidate
  for (int x = 0; x < 100; x += 4) paint(img, x, 30, x + 2, 31);  // 50 % dark, short runs: kept
  paint(img, 0, 10, 10, 12, 160);                                 // grey in the strip: whitened (below 170)
  paint(img, 60, 10, 70, 12, 160);                                // grey far from the strip: untouched
  paint(img, 0, 40, 10, 41, 180);                                 // lighter than 170 inside the strip: kept
  const QImage out = _erase_rules(img, {{2.7, 5, 45}});
  auto row_min = [&](int y) {
    int m = 255;
    for (int x = 0; x < 100; ++x) m = std::min(m, int(out.constScanLine(y)[x]));
    return m;
  };
  EXPECT_EQ(row_min(0), 255);
  EXPECT_EQ(row_min(1), 255);
  EXPECT_EQ(row_min(49), 255);
  EXPECT_EQ(row_min(48), 255);
  EXPECT_EQ(out.constScanLine(20)[44], 0);
  EXPECT_EQ(out.constScanLine(30)[8], 0);
  EXPECT_EQ(out.constScanLine(30)[0], 255);  // inside the vertical strip (columns 0..5)
  for (int x = 0; x <= 5; ++x) EXPECT_EQ(out.constScanLine(10)[x], 255) << x;
  EXPECT_EQ(out.constScanLine(10)[6], 160);
  EXPECT_EQ(out.constScanLine(10)[65], 160);
  EXPECT_EQ(out.constScanLine(40)[3], 180);
  EXPECT_EQ(out.size(), img.size());
  EXPECT_EQ(img.constScanLine(0)[0], 0) << "input unchanged";
}

}  // namespace
