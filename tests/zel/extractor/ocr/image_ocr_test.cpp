/*
 * Tests reading words from several images in one engine run, where the result must equal that of
 * reading each image alone. The engine's combined table is split by page number into one table per
 * image, and these become lists of EngineItem. Two tests compare batch and single runs of the real
 * engine, also with an engine started before its images exist. The last uses a fake engine with a
 * log to count runs when some images are already cached.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFont>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <chrono>

#include "tests/support/pdf_fixtures.h"
#include "tests/support/qt_print.h"
#include "zel/errors.h"
#include "zel/extractor/ocr/cache_folder.h"
#include "zel/extractor/ocr/engine_in_waiting.h"
#include "zel/extractor/ocr/image_ocr.h"
#include "zel/extractor/ocr/ocr_engine.h"

using namespace zel::extractor;

namespace {

// The column names the engine prints first; each table split from a run must start with them
// again.
const QByteArray HEADER =
    "level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\ttext\n";

TEST(TablesPerImage, EachImageGetsItsRowsNumberedAsIfReadAlone) {
  // The second column says which image a row belongs to. Page 3 is beyond the two images asked for
  // and "x" is no number, so both rows are dropped. The last row returns to page 1 after page 2
  // and must still join the first table.
  const QByteArray run = HEADER +
                         "1\t1\t0\t0\t0\t0\t0\t0\t300\t40\t-1\t\n"
                         "5\t1\t1\t1\t1\t1\t10\t12\t40\t9\t91.5\tUPI/123\n"
                         "1\t2\t0\t0\t0\t0\t0\t0\t300\t60\t-1\t\n"
                         "5\t2\t1\t1\t1\t1\t14\t20\t30\t9\t88\tNEFT\n"
                         "5\t2\t1\t1\t2\t1\t14\t40\t30\t9\t87\tSALARY\n"
                         "5\t3\t1\t1\t1\t1\t1\t1\t1\t1\t90\tNOT LISTED\n"
                         "5\tx\t1\t1\t1\t1\t1\t1\t1\t1\t90\tDAMAGED\n"
                         "5\t1\t1\t1\t1\t2\t60\t12\t40\t9\t90\tSHOP";  // a last row without its line end
  const std::vector<QByteArray> tables = _tables_per_image(run, 2);
  ASSERT_EQ(tables.size(), 2u);
  // The last row keeps its missing line end as it came.
  EXPECT_EQ(tables[0], HEADER +
                           "1\t1\t0\t0\t0\t0\t0\t0\t300\t40\t-1\t\n"
                           "5\t1\t1\t1\t1\t1\t10\t12\t40\t9\t91.5\tUPI/123\n"
                           "5\t1\t1\t1\t1\t2\t60\t12\t40\t9\t90\tSHOP");
  // Page number 2 is rewritten to 1, as a run on that image alone would have printed it.
  EXPECT_EQ(tables[1], HEADER +
                           "1\t1\t0\t0\t0\t0\t0\t0\t300\t60\t-1\t\n"
                           "5\t1\t1\t1\t1\t1\t14\t20\t30\t9\t88\tNEFT\n"
                           "5\t1\t1\t1\t2\t1\t14\t40\t30\t9\t87\tSALARY\n");

  // An engine that printed nothing gives an empty table for each image, so the count still
  // matches.
  EXPECT_EQ(_tables_per_image(QByteArray(), 2), std::vector<QByteArray>(2));
  // Without a page_num column the rows cannot be assigned to images, so this is an error and not
  // an empty result.
  EXPECT_THROW(_tables_per_image("level\tleft\ttext\n5\t1\tA\n", 1), zel::RuntimeError);
}

// Draws one line of text as a grey image; an empty text gives a blank one.
QImage printed(const QString& text, int width) {
  QImage img(width, 70, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter painter(&img);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(30);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(QRect(12, 10, width - 24, 50), Qt::AlignLeft | Qt::AlignVCenter, text);
  painter.end();
  return img.convertToFormat(QImage::Format_Grayscale8);
}

// Each image read in one run gives the engine's words of a run on it alone.
TEST(RealEngineBatch, ImagesReadInOneRunAsEachAlone) {
  if (QStandardPaths::findExecutable(QStringLiteral("tesseract")).isEmpty()) GTEST_SKIP() << "no tesseract";
  set_engine_cmd(QStringLiteral("tesseract"));
  const QString options = QStringLiteral("--oem 1 --psm 6 -c preserve_interword_spaces=1");
  // The blank image sits between two printed ones, so a page without words must still hold its
  // place and not shift the words of the third.
  const std::vector<QImage> images = {printed(QStringLiteral("NEFT CR ACME TRADERS"), 520), printed(QString(), 200),
                                      printed(QStringLiteral("UPI/401234/SHOP  42"), 460)};
  std::vector<std::vector<EngineItem>> alone;
  for (const QImage& img : images) alone.push_back(_engine_words(img, QStringLiteral("eng"), options));
  // Guards against a comparison of empty lists, which would pass even if the engine read nothing.
  ASSERT_FALSE(alone[0].empty());
  EXPECT_EQ(_engine_words_each(images, QStringLiteral("eng"), options), alone);
}

// An engine run started before its images are ready reads them as runs
// started on each alone do, one image or many; one started with other
// settings is not taken for the run, and one never handed images is stopped.
TEST(RealEngineBatch, EngineInWaitingReadsAsRunsOnTheImages) {
  if (QStandardPaths::findExecutable(QStringLiteral("tesseract")).isEmpty()) GTEST_SKIP() << "no tesseract";
  set_engine_cmd(QStringLiteral("tesseract"));
  const QString eng = QStringLiteral("eng");
  const QString options = QStringLiteral("--oem 1 --psm 6 -c preserve_interword_spaces=1");
  const std::vector<QImage> images = {printed(QStringLiteral("NEFT CR ACME TRADERS"), 520),
                                      printed(QStringLiteral("UPI/401234/SHOP  42"), 460)};
  std::vector<std::vector<EngineItem>> alone;
  for (const QImage& img : images) alone.push_back(_engine_words(img, eng, options));
  ASSERT_FALSE(alone[0].empty());
  {
    const std::unique_ptr<EngineInWaiting> waiting = _word_tables_engine(eng, options);
    // Hands over the second image by itself, so a waiting engine is tried with a single image as
    // well as with a batch.
    EXPECT_EQ(_engine_words_each({images[1]}, eng, options, waiting.get()),
              (std::vector<std::vector<EngineItem>>{alone[1]}));
  }
  {
    const std::unique_ptr<EngineInWaiting> waiting = _word_tables_engine(eng, options);
    EXPECT_EQ(_engine_words_each(images, eng, options, waiting.get()), alone);
  }
  {
    // Started with other options, so its reading could differ; the result must still be that of
    // the options asked for.
    const std::unique_ptr<EngineInWaiting> other = _word_tables_engine(eng, QStringLiteral("--psm 7"));
    EXPECT_EQ(_engine_words_each(images, eng, options, other.get()), alone);
  }
  // Times the start and the destruction of an engine that never gets an image. The destructor must
  // end it and not wait for input that will not come, so the whole must take under ten seconds.
  const auto begun = std::chrono::steady_clock::now();
  { const std::unique_ptr<EngineInWaiting> idle = _word_tables_engine(eng, options); }
  EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(10));
}

// One engine run for the images not read before; the others come from the cut cache.
TEST(FakeEngineBatch, OneRunForWhatTheCacheLacks) {
  const QTemporaryDir dir;
  QFile words(dir.filePath(QStringLiteral("words.tsv")));
  ASSERT_TRUE(words.open(QIODevice::WriteOnly));
  words.write(HEADER + "5\t1\t1\t1\t1\t1\t10\t12\t40\t9\t91\tNEFT\n");
  // Closed so that the table is fully on disk before the engine process reads it.
  words.close();
  const QString log = dir.filePath(QStringLiteral("log"));
  qputenv("FAKE_TESS_TSV", words.fileName().toLocal8Bit());
  qputenv("FAKE_TESS_LOG", log.toLocal8Bit());
  set_engine_cmd(fixtures::fake_tesseract());
  OCR_CACHE::set_dir(dir.filePath(QStringLiteral("cache")));
  // Reads the log afresh on each call, so it counts the runs up to that moment; no log yet counts
  // as none.
  const auto runs = [&] {
    QFile f(log);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(u'\n').filter(QStringLiteral("args:"))
                                       : QStringList();
  };
  // The row above as an item: text first, then confidence 91, left 10, top 12, width 40 and height
  // 9.
  const std::vector<EngineItem> read = {EngineItem{QStringLiteral("NEFT"), 91, 10, 12, 40, 9}};
  // Different letters make the cuts differ, so none of them can be answered from the entry of
  // another.
  const QImage a = printed(QStringLiteral("A"), 100), b = printed(QStringLiteral("B"), 100),
               c = printed(QStringLiteral("C"), 100);

  EXPECT_EQ(_engine_words_each({a, b}, QStringLiteral("eng"), QStringLiteral("--psm 6")),
            (std::vector<std::vector<EngineItem>>{read, read}));
  // Two images cost one run, and the argument naming cuts.txt shows that they were passed as a
  // list.
  ASSERT_EQ(runs().size(), 1);
  EXPECT_TRUE(runs()[0].contains(QStringLiteral("cuts.txt"))) << runs()[0];
  // The cached images stand on both sides of the new one, so stored and fresh results have to be
  // merged into one list of three.
  EXPECT_EQ(_engine_words_each({b, c, a}, QStringLiteral("eng"), QStringLiteral("--psm 6")),
            (std::vector<std::vector<EngineItem>>{read, read, read}));
  EXPECT_EQ(runs().size(), 2) << "c alone is read";

  qputenv("FAKE_TESS_FAIL", "1");
  // D and E were not read before, so the cache cannot answer and the engine's failure must reach
  // the caller.
  EXPECT_THROW(_engine_words_each({printed(QStringLiteral("D"), 100), printed(QStringLiteral("E"), 100)},
                                  QStringLiteral("eng"), QStringLiteral("--psm 6")),
               zel::OSError);
  qunsetenv("FAKE_TESS_FAIL");
  qunsetenv("FAKE_TESS_TSV");
  qunsetenv("FAKE_TESS_LOG");
  // Turns the cache off again before the temporary folder that holds it is deleted at the end of
  // the test.
  OCR_CACHE::set_dir(std::nullopt);
  set_engine_cmd(QStringLiteral("tesseract"));
}

}  // namespace
