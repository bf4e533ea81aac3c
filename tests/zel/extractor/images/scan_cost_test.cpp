// What a poor scan's further attempts need not do again: a page's turn is
// found once and kept for every later clean-up, at any median size and
// resolution, and cleaned pages kept for the re-reads are never handed out
// for another setting.
#include <gtest/gtest.h>

#include <QPainter>
#include <QPdfWriter>
#include <QPageSize>
#include <QTemporaryDir>
#include <cmath>

#include "tests/support/degraded_scans.h"
#include "tests/support/qt_print.h"
#include "zel/extractor/images/page_images.h"
#include "zel/extractor/images/page_measure.h"
#include "zel/extractor/images/preprocess.h"
#include "zel/extractor/images/render.h"

namespace zel::extractor {
namespace {

using fixtures::Degradation;

// Whether every pixel is black or white.
bool binarised(const QImage& grey) {
  for (int y = 0; y < grey.height(); ++y) {
    const uchar* row = grey.constScanLine(y);
    for (int x = 0; x < grey.width(); ++x)
      if (row[x] != 0 && row[x] != 255) return false;
  }
  return true;
}

// A two-page scan whose second page is upside down.
struct TwoPageScan {
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("scan.pdf"));
  std::size_t pages = 0;

  TwoPageScan() {
    fixtures::Layout layout = fixtures::bank_layouts()[0];
    layout.pages = 1;
    layout.lines = 24;
    const fixtures::GeneratedStatement gen = fixtures::degraded_statement(layout, Degradation::UpsideDown, 11);
    fixtures::write_degraded_scan(path, gen.pages, Degradation::UpsideDown, 11);
    pages = gen.pages.size();
  }
};

TEST(ScanCostTurn, APageUpsideDownStaysTurnedAtEveryCleanupAndResolution) {
  const TwoPageScan scan;
  ASSERT_EQ(scan.pages, 2u);
  StretchedPages pages(scan.path, std::nullopt);
  // The first clean-up finds the turn on its own; the later ones take it.
  const QImage first = pages.cleaned(1, 300, false, 3);
  EXPECT_EQ(first, _cleaned(pages.get(1, 300), false, 3));
  struct Request {
    int dpi, med;
    bool strong;
  };
  for (const Request r : {Request{300, 5, false}, Request{200, 3, false}, Request{300, 7, false},
                          Request{300, 7, true}, Request{300, 3, false}}) {
    SCOPED_TRACE(testing::Message() << r.dpi << " dpi, median " << r.med << (r.strong ? ", strong" : ""));
    const QImage image = pages.cleaned(1, r.dpi, r.strong, r.med);
    EXPECT_EQ(image.size(), pages.get(1, r.dpi).size());
    EXPECT_EQ(binarised(image), r.strong);
    EXPECT_FALSE(_upside_down(image));
  }
  // The upright page is not turned by the other page's finding.
  EXPECT_FALSE(_upside_down(pages.cleaned(0, 300, false, 5)));
  EXPECT_EQ(pages.cleaned(0, 300, false, 5), _cleaned(pages.get(0, 300), false, 5));
}

// The re-reads of a page take its cleaned image as it was made, for its own
// setting only; a binarised page is made for its read alone.
TEST(ScanCostTurn, CleanedPagesComeBackForTheirOwnSettingOnly) {
  const TwoPageScan scan;
  constexpr int DPI = 100;
  StretchedPages pages(scan.path, std::nullopt);
  const QImage first = pages.cleaned(1, DPI, false, 3);
  EXPECT_EQ(pages.cleaned(1, DPI, false, 3), first);
  EXPECT_EQ(pages.cleaned(1, DPI, false, 5), _cleaned(pages.get(1, DPI), false, 5));
  EXPECT_NE(pages.cleaned(1, DPI, false, 5), first);
  EXPECT_TRUE(binarised(pages.cleaned(1, DPI, true, 3)));
  EXPECT_EQ(pages.cleaned(1, DPI, false, 3), first) << "the binarised page did not take its place";
  EXPECT_DOUBLE_EQ(pages.height_points(1, DPI), first.height() * 72.0 / DPI);
  EXPECT_DOUBLE_EQ(StretchedPages(scan.path, std::nullopt).height_points(0, 300),
                   pages.get(0, 300).height() * 72.0 / 300)
      << "a page not drawn yet is measured without its pixels";
}

// A reading draws its pages from one opening of the file, in any order and
// at any resolution: each as a reading of that page alone draws it.
TEST(ScanCostDrawing, PagesDrawnInTurnFromOneOpeningAreEachAsDrawnAlone) {
  const TwoPageScan scan;
  StretchedPages pages(scan.path, std::nullopt);
  for (const auto& [page, dpi] : {std::pair{1, 100}, {0, 100}, {1, 300}, {0, 300}, {1, 300}}) {
    SCOPED_TRACE(testing::Message() << "page " << page << " at " << dpi << " dpi");
    EXPECT_EQ(pages.get(page, dpi), StretchedPages(scan.path, std::nullopt).get(page, dpi));
  }
}

// A photographed table as a scan of one page: its rules bowed across the
// page, too thin to be found drawn at a low resolution.
void write_bowed_table(const QString& path) {
  constexpr int W = 600, H = 800, DPI = 100;
  QImage img(W, H, QImage::Format_Grayscale8);
  img.fill(255);
  for (int r = 0; r < 8; ++r)
    for (int x = 40; x < W - 40; ++x) {
      const int top = 200 + r * 60 + int(std::lround(20.0 * std::sin(3.14159 * x / W)));
      for (int y = top; y < top + 3; ++y) img.scanLine(y)[x] = 0;
    }
  QPdfWriter writer(path);
  writer.setResolution(DPI);
  writer.setPageSize(QPageSize(QSizeF(double(W) / DPI, double(H) / DPI), QPageSize::Inch));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  QPainter painter(&writer);
  painter.drawImage(QRect(0, 0, W, H), img);
}

// A page cleaned ahead for a further attempt is the page that attempt would
// clean itself, and what the clean-up finds of it (a photographed page's
// bend) counts as found when the attempt takes it, not before. A page whose
// turn is not found yet is left to its first clean-up.
TEST(ScanCostTurn, APageCleanedAheadIsThePageItsAttemptCleans) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bowed.pdf"));
  write_bowed_table(path);
  StretchedPages itself(path, std::nullopt), ahead(path, std::nullopt);
  for (StretchedPages* pages : {&itself, &ahead}) pages->cleaned(0, 25, false, 3);
  ASSERT_FALSE(ahead.bend(0)) << "drawn too small for its rules to be found";
  ahead.clean_ahead(0, 100, 5);
  EXPECT_FALSE(ahead.bend(0)) << "found only when taken";
  EXPECT_EQ(ahead.cleaned(0, 100, false, 5), itself.cleaned(0, 100, false, 5));
  ASSERT_TRUE(itself.bend(0)) << "found drawn at full size";
  EXPECT_EQ(ahead.bend(0), itself.bend(0));

  StretchedPages unturned(path, std::nullopt);
  unturned.clean_ahead(0, 100, 5);
  EXPECT_EQ(unturned.cleaned(0, 100, false, 5), _cleaned(unturned.get(0, 100), false, 5));
}

// A page forgotten is as though it had never been drawn: what drawing it
// found (the quarter turn of a page lying sideways, its size as set upright)
// is gone until it is drawn again, which finds the same; the other pages
// keep what was found.
TEST(ScanCostTurn, AForgottenPageIsDrawnAfresh) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("sideways.pdf"));
  fixtures::Layout layout = fixtures::bank_layouts()[0];
  layout.pages = 1;
  layout.lines = 14;
  const fixtures::GeneratedStatement gen = fixtures::degraded_statement(layout, Degradation::Sideways, 11);
  fixtures::write_degraded_scan(path, gen.pages, Degradation::Sideways, 11);
  constexpr int DPI = 100;
  StretchedPages pages(path, std::nullopt);
  int across = -1;  // a page lying sideways
  for (int page = 0; page < int(gen.pages.size()) && across < 0; ++page)
    if (_render_pixels(path, page, DPI, std::nullopt).height() < _render_pixels(path, page, DPI, std::nullopt).width())
      across = page;
  ASSERT_GE(across, 0);
  const QImage upright = pages.get(across, DPI);
  const double drawn_height = _render_pixels(path, across, DPI, std::nullopt).height() * 72.0 / DPI;
  ASSERT_GT(upright.height(), upright.width()) << "set upright";
  const QImage other = pages.get(across == 0 ? 1 : 0, DPI);
  pages.forget(across, DPI, 3);
  EXPECT_DOUBLE_EQ(pages.height_points(across, DPI), drawn_height) << "measured as though never turned";
  EXPECT_EQ(pages.get(across, DPI), upright);
  EXPECT_DOUBLE_EQ(pages.height_points(across, DPI), upright.height() * 72.0 / DPI);
  EXPECT_EQ(pages.get(across == 0 ? 1 : 0, DPI), other);
}

}  // namespace
}  // namespace zel::extractor
