#include "zel/system/heap.h"

#ifdef __GLIBC__
#include <link.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#endif

namespace zel::heap {

#ifdef __GLIBC__
namespace {

constexpr int KEPT_BYTES = 64 << 20;
constexpr int GROWTH_BYTES = 32 << 20;
constexpr std::uintptr_t HUGE_PAGE = 2 << 20;

// Grows the heap by GROWTH_BYTES at once and lets the system back that stretch
// with huge pages where it keeps them for asking: a page of a statement
// touches a few hundred kilobytes of fresh heap, and each 4 KiB of it would
// otherwise cost a page fault of its own.
void grow_heap_in_huge_pages() {
  mallopt(M_TOP_PAD, GROWTH_BYTES);
  // A block bigger than what is left at the top makes the heap grow now, by
  // the block and the pad; freed, it stays, up to the trim threshold.
  void* block = std::malloc(GROWTH_BYTES / 2);
  if (!block) return;
  const auto from = (reinterpret_cast<std::uintptr_t>(block) + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
  const auto to = reinterpret_cast<std::uintptr_t>(sbrk(0)) & ~(HUGE_PAGE - 1);
  std::free(block);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

// Where the PDF library's code lies in the process: found once it is loaded.
struct CodeRange {
  std::atomic<std::uintptr_t> from{0}, to{0};
};

CodeRange pdf_library_code;

int note_pdf_library(dl_phdr_info* info, std::size_t, void*) {
  if (!info->dlpi_name || !std::strstr(info->dlpi_name, "libQt6Pdf.so")) return 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X)) continue;
    const std::uintptr_t from = info->dlpi_addr + segment.p_vaddr;
    pdf_library_code.to = from + segment.p_memsz;
    pdf_library_code.from = from;
    return 1;
  }
  return 0;
}

bool in_pdf_library(const void* code) {
  const auto at = reinterpret_cast<std::uintptr_t>(code);
  if (!pdf_library_code.from) dl_iterate_phdr(note_pdf_library, nullptr);
  return pdf_library_code.from <= at && at < pdf_library_code.to;
}

}  // namespace
#endif

void keep_freed_memory() {
#ifdef __GLIBC__
  mallopt(M_TRIM_THRESHOLD, KEPT_BYTES);
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_ARENA_MAX, 1);
  grow_heap_in_huge_pages();
#endif
}

void hand_back_freed_memory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

}  // namespace zel::heap

#ifdef __GLIBC__
// The PDF library's allocator hands every emptied span of its pages (16 to
// 64 KiB) back to the system as it goes, thousands of times for one page
// drawn: each hand-back stops every thread of the reading to flush its
// mappings, and the span is faulted in again, page by page, when the next
// drawing takes it. Its calls are answered here, ahead of the C library's:
// a span it hands back is zeroed in place and kept, which is all the
// allocator may rely on (a span handed back reads as zeros when taken
// again). Every other caller's advice goes to the system as asked.
extern "C" int madvise(void* addr, std::size_t length, int advice) {
  if (advice == MADV_DONTNEED && zel::heap::in_pdf_library(__builtin_return_address(0))) {
    std::memset(addr, 0, length);
    return 0;
  }
  return int(syscall(SYS_madvise, addr, length, advice));
}
#endif
