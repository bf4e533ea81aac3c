#include <gtest/gtest.h>

#include <random>

#include "zel/extractor/images/page_measure.h"

namespace zel::extractor {
namespace {

// The share of light print as it is defined, pixel by pixel: of the pixels
// darker than paper (below 200), those between ink and paper (90 to 199) with
// no ink (below 90) within two pixels across and down, whose right and lower
// neighbours are such pixels too.
double defined_share(const QImage& img) {
  const int w = img.width(), h = img.height();
  auto at = [&](int x, int y) { return int(img.constScanLine(y)[x]); };
  auto near_ink = [&](int x, int y) {
    for (int yy = std::max(0, y - 2); yy <= std::min(h - 1, y + 2); ++yy)
      for (int xx = std::max(0, x - 2); xx <= std::min(w - 1, x + 2); ++xx)
        if (at(xx, yy) < 90) return true;
    return false;
  };
  auto light = [&](int x, int y) { return at(x, y) >= 90 && at(x, y) < 200 && !near_ink(x, y); };
  long long inked = 0, lit = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      inked += at(x, y) < 200;
      lit += y + 1 < h && x + 1 < w && light(x, y) && light(x + 1, y) && light(x, y + 1);
    }
  return inked ? double(lit) / double(inked) : 0.0;
}

TEST(GreyPrintShare, CountsEveryPixelAsDefined) {
  // Small pages of every height around the reach of ink, and a wider one, in
  // paper with grey print and a little ink: the edges of the page count as
  // its middle does.
  std::mt19937 random(7);
  for (const QSize size : {QSize(2, 2), QSize(9, 3), QSize(7, 4), QSize(5, 5), QSize(11, 6), QSize(3, 9),
                           QSize(301, 40)}) {
    SCOPED_TRACE(size.width() * 100 + size.height());
    QImage img(size, QImage::Format_Grayscale8);
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x) {
        const unsigned r = random() % 100;
        img.scanLine(y)[x] = uchar(r < 3 ? 20 : r < 60 ? 150 : 245);
      }
    EXPECT_EQ(_grey_print_share(img), defined_share(img));
  }
}

}  // namespace
}  // namespace zel::extractor
