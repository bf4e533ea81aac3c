#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>

#include "zel/extractor/images/page_measure.h"

namespace zel::extractor {
namespace {

// The share of light print as it is defined, pixel by pixel: of the pixels
// darker than paper (below 200), those between ink and paper (90 to 199) with
// no ink (below 90) within two pixels across and down, whose right and lower
// neighbours are such pixels too; but where the page's print is blurred
// (pixels between ink and paper with ink within two pixels at least three
// fifths as many as those of ink), for those in a run of such pixels across
// or down at least a stroke long (16 points, the short side taken for the
// page's 595) that is a rule (its run the other way under 3 points) or
// starts at the page's border.
double defined_share(const QImage& img) {
  const int w = img.width(), h = img.height();
  const double per_point = std::min(w, h) / 595.0;
  const int thin = std::max(1, int(std::lround(3 * per_point)));
  const int longest = std::max(thin + 1, int(std::lround(16 * per_point)));
  auto at = [&](int x, int y) { return int(img.constScanLine(y)[x]); };
  auto near_ink = [&](int x, int y) {
    for (int yy = std::max(0, y - 2); yy <= std::min(h - 1, y + 2); ++yy)
      for (int xx = std::max(0, x - 2); xx <= std::min(w - 1, x + 2); ++xx)
        if (at(xx, yy) < 90) return true;
    return false;
  };
  auto light = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < w && y < h && at(x, y) >= 90 && at(x, y) < 200 && !near_ink(x, y);
  };
  struct Run {
    int length;
    bool from_border;
  };
  auto run = [&](int x, int y, int dx, int dy) {
    int a = 0, b = 0;
    while (light(x - (a + 1) * dx, y - (a + 1) * dy)) ++a;
    while (light(x + (b + 1) * dx, y + (b + 1) * dy)) ++b;
    const int first = dx ? x - a : y - a, last = dx ? x + b : y + b, size = dx ? w : h;
    return Run{a + b + 1, first == 0 || last == size - 1};
  };
  long long ink = 0, soft = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      ink += at(x, y) < 90;
      soft += at(x, y) >= 90 && at(x, y) < 200 && near_ink(x, y);
    }
  const bool blurred = double(soft) >= 0.6 * double(ink);
  long long inked = 0, lit = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      inked += at(x, y) < 200;
      if (!(y + 1 < h && x + 1 < w && light(x, y) && light(x + 1, y) && light(x, y + 1))) continue;
      const Run across = run(x, y, 1, 0), down = run(x, y, 0, 1);
      const bool rule_or_edge = (across.length >= longest && (down.length < thin || across.from_border)) ||
                                (down.length >= longest && (across.length < thin || down.from_border));
      lit += !(blurred && rule_or_edge);
    }
  return inked ? double(lit) / double(inked) : 0.0;
}

TEST(GreyPrintShare, CountsEveryPixelAsDefined) {
  // Small pages of every height around the reach of ink, and wider ones, in
  // paper with grey print and a little ink, whose print the grey around the
  // ink makes blurred: the edges of the page count as its middle does. The
  // largest hold light rules across and down, crossing, a light band from
  // the border and a light block as long as a rule but thicker: only the
  // rules and the band are no print, and only while the print is blurred,
  // not beside a block of ink that makes it sharp.
  std::mt19937 random(7);
  for (const auto [size, sharp] : {std::pair{QSize(2, 2), false}, {QSize(9, 3), false}, {QSize(7, 4), false},
                                   {QSize(5, 5), false}, {QSize(11, 6), false}, {QSize(3, 9), false},
                                   {QSize(301, 40), false}, {QSize(620, 640), false}, {QSize(620, 640), true}}) {
    SCOPED_TRACE(size.width() * 10000 + size.height() * 10 + sharp);
    QImage img(size, QImage::Format_Grayscale8);
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x) {
        const unsigned r = random() % 100;
        img.scanLine(y)[x] = uchar(r < 3 ? 20 : r < 60 ? 150 : 245);
      }
    if (size.width() >= 600) {
      auto light_rect = [&](int left, int top, int width, int height) {
        for (int y = top; y < top + height; ++y) std::fill_n(img.scanLine(y) + left, width, uchar(170));
      };
      light_rect(40, 300, 500, 2);   // a rule across
      light_rect(300, 100, 2, 450);  // a rule down, crossing it
      light_rect(0, 50, 200, 12);    // a band from the border
      light_rect(100, 580, 40, 20);  // a block
      light_rect(500, 0, 6, 15);     // a stroke from the border, shorter than a stroke is long
      // Ink over most of the right half, clear of the rules: the grey beside
      // the ink is then little against it, and the print sharp.
      if (sharp)
        for (int y = 0; y < 640; ++y)
          if (y < 290 || y >= 310) std::fill_n(img.scanLine(y) + 310, 310, uchar(0));
    }
    EXPECT_EQ(_grey_print_share(img), defined_share(img));
  }
}

}  // namespace
}  // namespace zel::extractor
