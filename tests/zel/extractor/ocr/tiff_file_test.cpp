#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <QTemporaryDir>

#include "zel/extractor/ocr/tiff_file.h"

using namespace zel::extractor;

namespace {

QImage pattern(int w, int h) {
  QImage img(w, h, QImage::Format_Grayscale8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.scanLine(y)[x] = uchar((x * 7 + y * 13) % 256);
  return img;
}

// The file as the engine's image library reads it; null when it reads no plain grey image.
QImage read_back(const QString& path, l_int32* xres = nullptr) {
  PIX* pix = pixRead(path.toLocal8Bit().constData());
  if (!pix) return {};
  QImage out;
  if (pixGetDepth(pix) == 8 && !pixGetColormap(pix)) {
    out = QImage(int(pixGetWidth(pix)), int(pixGetHeight(pix)), QImage::Format_Grayscale8);
    for (int y = 0; y < out.height(); ++y)
      for (int x = 0; x < out.width(); ++x) {
        l_uint32 v = 0;
        pixGetPixel(pix, x, y, &v);
        out.scanLine(y)[x] = uchar(v);
      }
  }
  if (xres) *xres = pixGetXRes(pix);
  pixDestroy(&pix);
  return out;
}

TEST(TiffFile, TheEngineLibraryReadsBackTheSamePixels) {
  // Odd widths (rows padded in memory), and a page big enough to take
  // several writes with a short last one.
  const QTemporaryDir dir;
  for (const QSize size : {QSize(1, 1), QSize(13, 5), QSize(2551, 1201)}) {
    SCOPED_TRACE(size.width());
    const QImage img = pattern(size.width(), size.height());
    const QString path = dir.filePath(QStringLiteral("page.tif"));
    ASSERT_TRUE(_write_tiff(path, img));
    EXPECT_EQ(read_back(path), img);
  }
}

TEST(TiffFile, RowsAreMadeAsTheyAreWritten) {
  const QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("rows.tif"));
  ASSERT_TRUE(_write_tiff(path, 3, 2, [](int y, uchar* out) {
    for (int x = 0; x < 3; ++x) out[x] = uchar(10 * y + x);
  }));
  QImage expected(3, 2, QImage::Format_Grayscale8);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) expected.scanLine(y)[x] = uchar(10 * y + x);
  EXPECT_EQ(read_back(path), expected);
}

TEST(TiffFile, StatesNoResolution) {
  // The engine then judges the text size from the image, as it does for a bare grey image.
  const QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("page.tif"));
  QImage img = pattern(40, 20);
  img.setDotsPerMeterX(11811);
  img.setDotsPerMeterY(11811);
  ASSERT_TRUE(_write_tiff(path, img));
  l_int32 xres = -1;
  ASSERT_FALSE(read_back(path, &xres).isNull());
  EXPECT_EQ(xres, 0);
}

TEST(TiffFile, RefusesWhatItCannotWrite) {
  const QTemporaryDir dir;
  EXPECT_FALSE(_write_tiff(dir.filePath(QStringLiteral("missing/x.tif")), pattern(4, 4)));
  EXPECT_FALSE(_write_tiff(dir.filePath(QStringLiteral("colour.tif")), QImage(4, 4, QImage::Format_RGB32)));
  EXPECT_FALSE(_write_tiff(dir.filePath(QStringLiteral("empty.tif")), QImage()));
}

}  // namespace
