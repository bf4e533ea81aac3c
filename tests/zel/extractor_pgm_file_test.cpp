/*
 * Checks the writer of binary greyscale PGM files, which takes either a finished image or a
 * function that fills one row at a time. The output is compared byte for byte with Qt's own PGM
 * writer and with a small file spelled out by hand.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "zel/extractor/pgm_file.h"

using namespace zel::extractor;

namespace {

QImage pattern(int w, int h) {
  QImage img(w, h, QImage::Format_Grayscale8);
  // Neighbouring pixels and rows differ, so a shifted row or a padding byte shows; the pixel at x
  // 1, y 2 holds 33.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.scanLine(y)[x] = uchar((x * 7 + y * 13) % 256);
  return img;
}

TEST(PgmFile, WritesTheBytesTheImageLibraryWrites) {
  // Odd widths (rows padded in memory), and a page big enough to take
  // several writes with a short last one.
  const QTemporaryDir dir;
  for (const QSize size : {QSize(1, 1), QSize(13, 5), QSize(2551, 1201)}) {
    SCOPED_TRACE(size.width());
    const QImage img = pattern(size.width(), size.height());
    const QString ours = dir.filePath(QStringLiteral("ours.pgm")), theirs = dir.filePath(QStringLiteral("theirs.pgm"));
    ASSERT_TRUE(_write_pgm(ours, img));
    ASSERT_TRUE(img.save(theirs, "PGM"));
    QFile a(ours), b(theirs);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_TRUE(a.readAll() == b.readAll());
  }
}

TEST(PgmFile, RowsAreMadeAsTheyAreWritten) {
  const QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("rows.pgm"));
  ASSERT_TRUE(_write_pgm(path, 3, 2, [](int y, uchar* out) {
    for (int x = 0; x < 3; ++x) out[x] = uchar(10 * y + x);
  }));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The length is given because the first pixel is a zero byte, which would end a C string: 11
  // bytes of header and 6 of pixels.
  EXPECT_EQ(file.readAll(), QByteArray("P5\n3 2\n255\n\x00\x01\x02\x0a\x0b\x0c", 17));
}

TEST(PgmFile, RefusesWhatItCannotWrite) {
  const QTemporaryDir dir;
  EXPECT_FALSE(_write_pgm(dir.filePath(QStringLiteral("missing/x.pgm")), pattern(4, 4)));
  EXPECT_FALSE(_write_pgm(dir.filePath(QStringLiteral("colour.pgm")), QImage(4, 4, QImage::Format_RGB32)));
  EXPECT_FALSE(_write_pgm(dir.filePath(QStringLiteral("empty.pgm")), QImage()));
}

}  // namespace
