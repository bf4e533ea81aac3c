#include <gtest/gtest.h>

#include <leptonica/allheaders.h>

#include <QPainter>
#include <cmath>
#include <numbers>

#include "zel/extractor/basics/events.h"
#include "zel/extractor/images/background.h"
#include "zel/extractor/images/contrast.h"
#include "zel/extractor/images/dark_bands.h"
#include "zel/extractor/images/deskew.h"
#include "zel/extractor/images/grey_image.h"
#include "zel/extractor/images/median_filter.h"
#include "zel/extractor/images/preprocess.h"

using namespace zel::extractor;

namespace {

QImage blank(int w, int h, int value = 255) {
  QImage img(w, h, QImage::Format_Grayscale8);
  img.fill(value);
  return img;
}

void paint(QImage& img, int x0, int y0, int x1, int y1, int value) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) img.scanLine(y)[x] = uchar(value);
}

// Lines of black bars like printed text rows, turned clockwise by degrees.
QImage text_rows(int w, int h, double degrees) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.translate(w / 2.0, h / 2.0);
  p.rotate(degrees);
  p.translate(-w / 2.0, -h / 2.0);
  for (int y = 80; y < h - 80; y += 40)
    for (int x = 60; x < w - 60; x += 70) p.fillRect(QRectF(x, y, 55, 14), Qt::black);
  p.end();
  return _to_grey(img);
}

class Cleanup : public ::testing::Test {};

TEST_F(Cleanup, GreyConversionUsesLumaWeights) {
  QImage rgb(1, 1, QImage::Format_RGB888);
  rgb.setPixel(0, 0, qRgb(255, 0, 0));
  EXPECT_EQ(_to_grey(rgb).constScanLine(0)[0], 76);
  rgb.setPixel(0, 0, qRgb(0, 255, 0));
  EXPECT_EQ(_to_grey(rgb).constScanLine(0)[0], 150);
}

TEST_F(Cleanup, FlatteningOnlyWhenSomeOfThePageIsShaded) {
  QImage clean = blank(600, 600);
  paint(clean, 100, 100, 110, 300, 0);
  EXPECT_EQ(_flatten_background(clean), clean);

  QImage shaded = blank(600, 600);
  paint(shaded, 0, 0, 600, 120, 128);   // 20 % grey band
  paint(shaded, 200, 50, 260, 62, 40);  // dark text on it
  const QImage out = _flatten_background(shaded);
  EXPECT_GE(out.constScanLine(20)[300], 250) << "shade becomes white";
  EXPECT_LE(out.constScanLine(55)[230], 100) << "text stays dark";
  EXPECT_EQ(out.constScanLine(400)[300], 255);

  QImage mostly = blank(600, 600);
  paint(mostly, 0, 0, 600, 300, 128);  // 50 % shaded: left alone
  EXPECT_EQ(_flatten_background(mostly), mostly);

  QImage dark = blank(600, 600);
  paint(dark, 0, 0, 600, 120, 20);  // background darker than 40 is divided by 40
  EXPECT_EQ(_flatten_background(dark).constScanLine(40)[300], 127);

  EXPECT_EQ(_flatten_background(blank(1, 1)).size(), QSize(1, 1));
}

// A table's heading printed white on a dark band is redrawn black on white;
// a band under dark print, a rule, and a block taller than a heading's band
// are left as they are.
TEST_F(Cleanup, LightPrintOnADarkBandIsRedrawnDarkOnWhite) {
  struct Case {
    const char* what;
    int top, bottom;  // the band's rows
    int band, print;  // their levels
    bool redrawn;
  };
  for (const Case& c : {Case{"white titles on a dark grey band", 300, 330, 90, 255, true},
                        Case{"light grey titles on a black band", 300, 330, 10, 190, true},
                        Case{"black titles on a light grey band", 300, 330, 200, 0, false},
                        Case{"black titles on a dark band", 300, 330, 110, 0, false},
                        Case{"a thick rule", 500, 504, 0, 0, false},
                        Case{"a scanner's dark border at the page's top", 0, 30, 90, 255, false},
                        Case{"a dark block taller than a heading", 300, 500, 90, 255, false}}) {
    QImage page = blank(1000, 1400);
    paint(page, 100, c.top, 900, c.bottom, c.band);
    const int mid = (c.top + c.bottom) / 2;
    for (int x = 200; x < 800; x += 150) paint(page, x, mid - 5, x + 60, mid + 5, c.print);  // the titles
    paint(page, 100, 700, 700, 712, 0);                // print on the paper below
    const QImage out = _light_print_on_dark_bands_redrawn(page);
    if (!c.redrawn) {
      EXPECT_EQ(out, page) << c.what;
      continue;
    }
    EXPECT_EQ(out.constScanLine(mid)[230], 0) << c.what << ": a title";
    EXPECT_EQ(out.constScanLine(c.top + 2)[500], 255) << c.what << ": the band";
    EXPECT_EQ(out.constScanLine(706)[300], 0) << c.what << ": the print below";
  }
}

TEST_F(Cleanup, ReductionAveragesTheAreaEachPixelCovers) {
  // Eight pixels brought down to three: the middle one covers four source
  // pixels, two of them in part, the outer ones three, one in part.
  QImage img = blank(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) img.scanLine(y)[x] = uchar(10 * x + 3 * y);
  // The level rises evenly, so the average is the level at the mean of the
  // covered positions, weighted by their overlaps.
  const double mean[] = {7.0 / 8, 3.5, 49.0 / 8};
  const Plane small = reduced_plane(img, 3, 3);
  const QImage rounded = _reduced(img, 3, 3);
  for (int ty = 0; ty < 3; ++ty)
    for (int tx = 0; tx < 3; ++tx) {
      const double expected = 10 * mean[tx] + 3 * mean[ty];
      EXPECT_NEAR(small.at(tx, ty), expected, 1e-4) << tx << "," << ty;
      EXPECT_EQ(rounded.constScanLine(ty)[tx], int(std::lround(expected))) << tx << "," << ty;
    }
  // Seven pixels whole to each target pixel, more than are summed together at once.
  QImage wide = blank(21, 21);
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 21; ++x) wide.scanLine(y)[x] = uchar(5 * x + 2 * y);
  const QImage sevenths = _reduced(wide, 3, 3);
  for (int ty = 0; ty < 3; ++ty)
    for (int tx = 0; tx < 3; ++tx)
      EXPECT_EQ(sevenths.constScanLine(ty)[tx], 5 * (7 * tx + 3) + 2 * (7 * ty + 3)) << tx << "," << ty;
}

TEST_F(Cleanup, ContrastStretchWithCutOff) {
  EXPECT_EQ(_autocontrast(blank(50, 50, 90), 1), blank(50, 50, 90));
  QImage img = blank(100, 100, 200);
  paint(img, 0, 0, 100, 50, 50);
  img.scanLine(99)[99] = 255;  // a single outlier inside the cut-off
  const QImage out = _autocontrast(img, 1);
  EXPECT_EQ(out.constScanLine(0)[0], 0);
  EXPECT_EQ(out.constScanLine(60)[0], 255);
  EXPECT_EQ(out.constScanLine(99)[99], 255);
}

TEST_F(Cleanup, MedianSizeIsTheOneAskedFor) {
  QImage img = blank(120, 120);
  paint(img, 20, 20, 22, 22, 0);  // 2x2 speck: gone with 3
  paint(img, 60, 60, 63, 63, 0);  // 3x3 speck: gone only with 5
  const QImage three = _median(img, 3);
  EXPECT_EQ(three.constScanLine(21)[21], 255);
  EXPECT_EQ(three.constScanLine(61)[61], 0);
  EXPECT_EQ(_median(img, 5).constScanLine(61)[61], 255);

  EXPECT_EQ(preprocess(img), preprocess(img, false, OCR_PASS::DEFAULT_MEDIAN));
  EXPECT_NE(preprocess(img, false, 3), preprocess(img, false, 5));
  EXPECT_EQ(preprocess(img, false, 5), _cleaned(_stretched(img), false, 5));
}

// A grey image in the image library's raster and back.
PIX* to_library(const QImage& img) {
  PIX* pix = pixCreate(img.width(), img.height(), 8);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) pixSetPixel(pix, x, y, img.constScanLine(y)[x]);
  return pix;
}

QImage from_library(PIX* pix) {
  QImage img(int(pixGetWidth(pix)), int(pixGetHeight(pix)), QImage::Format_Grayscale8);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      l_uint32 v = 0;
      pixGetPixel(pix, x, y, &v);
      img.scanLine(y)[x] = uchar(v);
    }
  return img;
}

// Noise over text rows: every grey level, lone specks and edges.
QImage noisy(int w, int h, unsigned seed) {
  QImage img = text_rows(w, h, 1.1);
  unsigned state = seed;
  for (int k = 0; k < w * h / 3; ++k) {
    state = state * 1103515245u + 12345u;
    img.scanLine(int((state >> 8) % unsigned(h)))[(state >> 4) % unsigned(w)] = uchar(state >> 16);
  }
  return img;
}

TEST_F(Cleanup, MedianFiltersEqualTheImageLibrarys) {
  // Odd, even and tiny sizes: the edges are where a hand-made filter goes wrong.
  for (const QSize size : {QSize(331, 242), QSize(300, 200), QSize(5, 4), QSize(1, 7), QSize(2, 1)}) {
    const QImage img = noisy(size.width(), size.height(), unsigned(size.width() * 7 + size.height()));
    for (const int n : {3, 5}) {
      if (n > size.width()) continue;  // the library itself refuses a filter wider than the image
      SCOPED_TRACE(QStringLiteral("%1x%2, size %3").arg(size.width()).arg(size.height()).arg(n).toStdString());
      PIX* pix = to_library(img);
      PIX* filtered = pixMedianFilter(pix, n, n);
      ASSERT_NE(filtered, nullptr);
      EXPECT_EQ(_median(img, n), from_library(filtered));
      pixDestroy(&filtered);
      pixDestroy(&pix);
    }
  }
}

TEST_F(Cleanup, StraighteningTurnsAsTheImageLibraryDoes) {
  const QImage page = noisy(331, 242, 3);
  for (const double angle : {0.3, -0.05, 2.75, -4.9}) {
    SCOPED_TRACE(angle);
    PIX* pix = to_library(page);
    PIX* turned = pixRotateAM(pix, l_float32(-angle * std::numbers::pi / 180.0), L_BRING_IN_WHITE);
    EXPECT_EQ(_turned(page, angle), from_library(turned));
    pixDestroy(&turned);
    pixDestroy(&pix);
  }
  EXPECT_EQ(_turned(page, 0.00001), page);
}

TEST_F(Cleanup, DeskewTurnsTextRowsLevel) {
  EXPECT_EQ(_deskew_angle(text_rows(800, 600, 0)), 0.0);
  const QImage straight = text_rows(800, 600, 0);
  EXPECT_EQ(_deskew(straight), straight);

  // Drawn turned 2 degrees clockwise: straightened by turning 2 degrees back.
  EXPECT_NEAR(_deskew_angle(text_rows(800, 600, 2)), 2.0, 0.05);
  EXPECT_NEAR(_deskew_angle(text_rows(800, 600, -1.5)), -1.5, 0.05);
  EXPECT_LE(std::abs(_deskew_angle(text_rows(800, 600, 8))), 5.5);
  const QImage turned = _deskew(text_rows(800, 600, 2));
  EXPECT_EQ(turned.size(), QSize(800, 600));
}

// The score as the image library's own turn draws it: the turned image made,
// then its dark pixels counted row by row.
double drawn_score(const QImage& work, double angle) {
  PIX* pix = to_library(work);
  PIX* turned = pixRotateAM(pix, l_float32(-angle * std::numbers::pi / 180.0), L_BRING_IN_WHITE);
  double prev = 0, total = 0;
  for (int y = 0; y < work.height(); ++y) {
    double count = 0;
    for (int x = 0; x < work.width(); ++x) {
      l_uint32 v = 0;
      pixGetPixel(turned, x, y, &v);
      count += v < 140;
    }
    if (y > 0) total += (count - prev) * (count - prev);
    prev = count;
  }
  pixDestroy(&turned);
  pixDestroy(&pix);
  return total;
}

TEST_F(Cleanup, DeskewScoresEqualTheDrawnTurn) {
  // Odd and even sizes, grey ink and speckle, every trial angle of a search
  // (tiny turns the library leaves undone among them): each score equals the
  // drawn turn's, so the angle chosen is the one the drawn turns choose.
  QImage page = text_rows(331, 242, 1.3);
  for (int k = 0; k < 400; ++k) page.scanLine((k * 37) % 242)[(k * 91) % 331] = uchar((k * 53) % 256);
  const QImage even = text_rows(300, 200, -0.7);
  for (const QImage* work : {static_cast<const QImage*>(&page), &even}) {
    for (int k = 0; k <= 20; ++k) {
      for (const double angle : {-5.0 + k * 0.5, 0.8 + k * 0.05, -0.5 + k * 0.05}) {
        SCOPED_TRACE(angle);
        EXPECT_EQ(_deskew_score(*work, angle), drawn_score(*work, angle));
      }
    }
  }
}

TEST_F(Cleanup, PreprocessKeepsTheSizeAndCanBinarise) {
  QImage rgb(300, 200, QImage::Format_RGB888);
  rgb.fill(QColor(230, 230, 230));
  const QImage out = preprocess(rgb);
  EXPECT_EQ(out.size(), QSize(300, 200));
  EXPECT_EQ(out.format(), QImage::Format_Grayscale8);
  const QImage rows = text_rows(400, 300, 0);
  const QImage binary = preprocess(rows, true);
  for (int y = 0; y < binary.height(); ++y)
    for (int x = 0; x < binary.width(); ++x)
      ASSERT_TRUE(binary.constScanLine(y)[x] == 0 || binary.constScanLine(y)[x] == 255);
  EXPECT_EQ(_otsu(blank(10, 10, 77)), 128);
}

}  // namespace
