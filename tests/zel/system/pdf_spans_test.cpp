// The PDF library's emptied spans kept: pages still draw the same, other
// callers' advice still reaches the system, and only writable spans of the
// library's own private anonymous mappings are ever zeroed in place.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <functional>

#include "tests/support/pdf_fixtures.h"
#include "zel/extractor/images/render.h"
#include "zel/system/pdf_spans.h"

namespace {

using namespace zel::pdf_spans;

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

// A mapping as a call to the system made it, to note as the library's.
struct Mapped {
  const char* name;
  int flags;
  bool from_file;
  std::function<void(char*, std::size_t)> after;  // what becomes of it before its span is handed back
  bool noted;   // kept as the library's own
  bool zeroed;  // its span is zeroed in place
};

TEST(KeptMemory, OnlyTheLibrarysWritablePrivateSpansAreZeroed) {
  QTemporaryDir dir;
  QFile file(dir.filePath(QStringLiteral("span.bin")));
  const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE)), length = 4 * page;
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_EQ(file.write(QByteArray(int(length), 'k')), qint64(length));
  ASSERT_TRUE(file.flush());
  const auto nothing = [](char*, std::size_t) {};
  const std::vector<Mapped> cases = {
      {"private and anonymous", MAP_PRIVATE | MAP_ANONYMOUS, false, nothing, true, true},
      {"made inaccessible", MAP_PRIVATE | MAP_ANONYMOUS, false,
       [page](char* at, std::size_t) { mprotect(at + page, page, PROT_NONE); }, true, false},
      {"made read-only", MAP_PRIVATE | MAP_ANONYMOUS, false, [](char* at, std::size_t n) { mprotect(at, n, PROT_READ); },
       true, false},
      {"unmapped again", MAP_PRIVATE | MAP_ANONYMOUS, false, [](char* at, std::size_t n) { _forget_mappings(at, n); },
       false, false},
      // Its addresses then may serve anyone's mapping: no note of them may outlive it.
      {"unmapped by another caller", MAP_PRIVATE | MAP_ANONYMOUS, false, [](char* at, std::size_t n) { munmap(at, n); },
       false, false},
      {"mapped over by another caller", MAP_PRIVATE | MAP_ANONYMOUS, false,
       [page](char* at, std::size_t) {
         mmap64(at + page, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
       },
       false, false},
      {"shared", MAP_SHARED | MAP_ANONYMOUS, false, nothing, false, false},
      {"a file's private copy", MAP_PRIVATE, true, nothing, false, false},
      {"a file's pages", MAP_SHARED, true, nothing, false, false},
  };
  for (const Mapped& c : cases) {
    const int fd = c.from_file ? file.handle() : -1;
    auto* at = static_cast<char*>(mmap(nullptr, length, PROT_READ | PROT_WRITE, c.flags, fd, 0));
    ASSERT_NE(at, MAP_FAILED) << c.name;
    if (!c.from_file) std::memset(at, 'w', length);
    _note_mapping(at, length, c.flags, fd);
    c.after(at, length);
    EXPECT_EQ(_noted(at + page, 2 * page), c.noted) << c.name;
    EXPECT_FALSE(_noted(at + page, length)) << c.name << ": a span running past the mapping";
    // As the answer to the library's advice goes: a span zeroed only where noted and writable.
    const bool zeroed = _noted(at + page, 2 * page) && _zeroed(at + page, 2 * page);
    EXPECT_EQ(zeroed, c.zeroed) << c.name;
    if (zeroed) {
      EXPECT_EQ(at[page], 0) << c.name;
      EXPECT_EQ(at[3 * page - 1], 0) << c.name;
      EXPECT_EQ(at[page - 1], 'w') << c.name << ": the bytes around the span stay";
      EXPECT_EQ(at[3 * page], 'w') << c.name;
    }
    if (c.from_file) {
      EXPECT_EQ(at[page], 'k') << c.name << ": a file is never written";
    }
    _forget_mappings(at, length);
    munmap(at, length);
  }
}

}  // namespace
