/*
 * Reads pages of a scanned PDF ahead of time and checks the result against a direct reading of the
 * same page. The fake OCR engine is given its words in a TSV file named in the environment, so
 * both readings draw on the same known text. The cache folder and the event listener are set up
 * before the reading starts, so that whatever it stores or reports would show.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "tests/support/pdf_fixtures.h"
#include "zel/extractor/basics/events.h"
#include "zel/extractor/images/page_images.h"
#include "zel/extractor/ocr/cache_folder.h"
#include "zel/extractor/ocr/ocr_cache.h"
#include "zel/extractor/ocr/parallel_ocr.h"
#include "zel/extractor/reading/pages_read_ahead.h"
#include "zel/system/winproc.h"

using namespace zel::extractor;
namespace winproc = zel::winproc;

namespace {

constexpr int DPI = 40;

// Pages read ahead for the next attempt are what that attempt reads itself,
// taken only at its setting and only where it asks for them; until then the
// reading shows no progress and leaves the cache alone.
TEST(PagesReadAhead, TakenPagesAreTheAttemptsOwnReading) {
  QTemporaryDir dir;
  QFile tsv(dir.filePath(QStringLiteral("words.tsv")));
  ASSERT_TRUE(tsv.open(QIODevice::WriteOnly));
  tsv.write("level\tleft\ttop\twidth\theight\tconf\ttext\n5\t10\t20\t30\t10\t90\tAmount\n");
  // Closing flushes the text to disk before the engine opens the file by its path.
  tsv.close();
  winproc::set_env("FAKE_TESS_TSV", tsv.fileName().toLocal8Bit());
  winproc::set_env("KORVANE_OCR_WORKERS", "2");
  const QString pdf = dir.filePath(QStringLiteral("scan.pdf"));
  std::vector<fixtures::Page> pages;
  for (int i = 0; i < 3; ++i) pages.push_back(fixtures::statement_page(i, 2));
  fixtures::write_scanned_pdf(pdf, pages, 0.0, 0, 100);
  OCR_CACHE::set_dir(dir.filePath(QStringLiteral("cache")));
  QStringList events;
  EVENTS::set([&](const QString& e) { events << e; });

  StretchedPages stretched(pdf, std::nullopt);
  PreOcr taken, other_setting;
  // Pages 0 and 1 are read ahead: 0 is wanted and read, 1 is read but not wanted, 2 is wanted but
  // not read, so only 0 can be handed over.
  std::vector<int> wanted{0, 2};
  {
    PagesReadAhead ahead(pdf, std::nullopt, {0, 1}, DPI, 5, fixtures::fake_tesseract(), QStringLiteral("eng"),
                         stretched);
    // The call at the other setting comes first and must leave the wanted list whole, or the next
    // call could not take page 0.
    other_setting = ahead.take(wanted, DPI, 3);
    taken = ahead.take(wanted, DPI, 5);
  }
  EVENTS::clear();
  EXPECT_TRUE(other_setting.empty());
  EXPECT_EQ(wanted, std::vector<int>{2}) << "the page not read ahead is left to the attempt";
  ASSERT_EQ(taken.size(), 1u);
  ASSERT_TRUE(taken.at(0).ok()) << taken.at(0).error_text.toStdString();
  EXPECT_TRUE(events.isEmpty());
  for (int page : {0, 1}) EXPECT_FALSE(QFileInfo::exists(*_cache_path(pdf, page, DPI, 5, "eng")));

  OCR_CACHE::set_dir(std::nullopt);
  const PreOcr itself = ocr_pages(pdf, {0}, DPI, 5, fixtures::fake_tesseract(), std::nullopt, QStringLiteral("eng"));
  EXPECT_EQ(taken.at(0).page.words, itself.at(0).page.words);
  EXPECT_EQ(taken.at(0).page.turn, itself.at(0).page.turn);
  // The variable belongs to the whole process and would carry over into later tests.
  qunsetenv("KORVANE_OCR_WORKERS");
}

}  // namespace
