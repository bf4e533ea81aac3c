#include <gtest/gtest.h>
#include <sys/mman.h>

#include <QFile>
#include <QTemporaryDir>

#include "tests/support/pdf_fixtures.h"
#include "zel/extractor/images/render.h"

namespace {

// The PDF library's allocator takes a span it handed back for zeros: pages
// drawn one after another, at sizes that empty and refill its spans, come
// out the same each time they are drawn.
TEST(KeptMemory, PagesDrawnAgainComeOutTheSame) {
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("st.pdf"));
  fixtures::write_statement_pdf(pdf, 3, 40);
  const QImage first = zel::extractor::_render_page(pdf, 0, 150, std::nullopt);
  const QImage last = zel::extractor::_render_page(pdf, 2, 110, std::nullopt);
  for (int round = 0; round < 6; ++round)
    for (const int dpi : {72, 200, 96}) zel::extractor::_render_page(pdf, round % 3, dpi, std::nullopt);
  EXPECT_EQ(zel::extractor::_render_page(pdf, 0, 150, std::nullopt), first);
  EXPECT_EQ(zel::extractor::_render_page(pdf, 2, 110, std::nullopt), last);
}

// Memory handed back by anyone but the PDF library goes back as asked: a
// private copy of a file's page, written to and handed back, reads as the
// file again (zeroed in place, it would read as zeros).
TEST(KeptMemory, OtherAdviceReachesTheSystem) {
  QTemporaryDir dir;
  QFile file(dir.filePath(QStringLiteral("page.bin")));
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  const long page = sysconf(_SC_PAGESIZE);
  ASSERT_EQ(file.write(QByteArray(int(page), 'k')), page);
  ASSERT_TRUE(file.flush());
  void* mapped = mmap(nullptr, std::size_t(page), PROT_READ | PROT_WRITE, MAP_PRIVATE, file.handle(), 0);
  ASSERT_NE(mapped, MAP_FAILED);
  auto* bytes = static_cast<char*>(mapped);
  bytes[0] = 'w';
  EXPECT_EQ(madvise(mapped, std::size_t(page), MADV_DONTNEED), 0);
  EXPECT_EQ(bytes[0], 'k');
  EXPECT_EQ(bytes[page - 1], 'k');
  munmap(mapped, std::size_t(page));
}

}  // namespace
