#include <gtest/gtest.h>

#include <QDir>
#include <random>

#include "tests/support/qt_print.h"
#include "zel/extractor/images/page_files.h"

namespace zel::extractor {
namespace {

// A grey page of paper white with specks and a band of every level, of an
// odd width so that its rows are padded in memory.
QImage page(int width, int height, unsigned seed) {
  QImage grey(width, height, QImage::Format_Grayscale8);
  grey.fill(255);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> x(0, width - 1), y(0, height - 1), level(0, 255);
  for (int k = 0; k < width * height / 50; ++k) grey.scanLine(y(rng))[x(rng)] = uchar(level(rng));
  for (int i = 0; i < width; ++i) grey.scanLine(height / 2)[i] = uchar(i % 256);
  return grey;
}

TEST(PageFiles, KeptPagesComeBackPixelForPixel) {
  PageFiles files;
  EXPECT_TRUE(files.get(QStringLiteral("a")).isNull()) << "nothing kept yet";
  EXPECT_FALSE(files.holds(QStringLiteral("a")));
  const QImage a = page(301, 211, 1), b = page(64, 9, 2);
  ASSERT_NE(a.bytesPerLine(), a.width());
  files.put(QStringLiteral("a"), a);
  files.put(QStringLiteral("b"), b);
  EXPECT_EQ(files.get(QStringLiteral("a")), a);
  EXPECT_EQ(files.get(QStringLiteral("b")), b);
  EXPECT_TRUE(files.holds(QStringLiteral("a")));
  EXPECT_EQ(files.get(QStringLiteral("a")).format(), QImage::Format_Grayscale8);

  // Another image under a key takes the place of the one kept.
  const QImage c = page(120, 80, 3);
  files.put(QStringLiteral("a"), c);
  EXPECT_EQ(files.get(QStringLiteral("a")), c);
  EXPECT_TRUE(files.get(QStringLiteral("c")).isNull());
  EXPECT_FALSE(files.holds(QStringLiteral("c")));
  files.remove(QStringLiteral("b"));
  EXPECT_FALSE(files.holds(QStringLiteral("b")));

  // Only grey images are kept.
  files.put(QStringLiteral("colour"), a.convertToFormat(QImage::Format_RGB888));
  EXPECT_TRUE(files.get(QStringLiteral("colour")).isNull());
  EXPECT_FALSE(files.holds(QStringLiteral("colour")));
}

}  // namespace
}  // namespace zel::extractor
