#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <random>
#include <vector>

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

// A kept file damaged on disk (cut short, grown, garbled, emptied) reads back as no
// page, never as a page with wrong pixels: the caller then makes it again.
TEST(PageFiles, ADamagedFileReadsBackAsNoPage) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  const QByteArray old_tmp = qgetenv("TMPDIR");
  qputenv("TMPDIR", temp.path().toLocal8Bit());
  struct Damage {
    const char* what;
    std::function<QByteArray(const QByteArray&)> done;
  };
  const std::vector<Damage> damages = {
      {"cut in half", [](const QByteArray& b) { return b.left(b.size() / 2); }},
      {"one byte short", [](const QByteArray& b) { return b.left(b.size() - 1); }},
      {"one byte more", [](const QByteArray& b) { return b + QByteArray(1, '\0'); }},
      {"only its size", [](const QByteArray& b) { return b.left(8); }},
      {"emptied", [](const QByteArray&) { return QByteArray(); }},
      {"garbled behind its size", [](const QByteArray& b) { return b.left(8) + QByteArray("\xff\x7f", 2) + b.mid(8); }},
  };
  for (const Damage& damage : damages) {
    PageFiles files;
    files.put(QStringLiteral("a"), page(301, 211, 4));
    const QStringList kept = QDir(temp.path()).entryList({QStringLiteral("*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_FALSE(kept.isEmpty()) << damage.what;
    QDir folder(temp.filePath(kept.back()));
    const QStringList pages = folder.entryList(QDir::Files);
    ASSERT_EQ(pages.size(), 1) << damage.what;
    QFile file(folder.filePath(pages.front()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(damage.done(bytes));
    file.close();
    EXPECT_TRUE(files.get(QStringLiteral("a")).isNull()) << damage.what;
    folder.removeRecursively();
  }
  if (old_tmp.isNull())
    qunsetenv("TMPDIR");
  else
    qputenv("TMPDIR", old_tmp);
}

}  // namespace
}  // namespace zel::extractor
