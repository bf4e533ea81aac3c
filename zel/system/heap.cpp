#include "zel/system/heap.h"

#ifdef __GLIBC__
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#endif

namespace zel::heap {

#ifdef __GLIBC__
namespace {

constexpr int KEPT_BYTES = 32 << 20;
constexpr std::uintptr_t HUGE_PAGE = 2 << 20;

// Grows the heap by KEPT_BYTES at once and lets the system back that stretch
// with huge pages where it keeps them for asking: a page of a statement
// touches a few hundred kilobytes of fresh heap, and each 4 KiB of it would
// otherwise cost a page fault of its own.
void grow_heap_in_huge_pages() {
  mallopt(M_TOP_PAD, KEPT_BYTES);
  // A block bigger than what is left at the top makes the heap grow now, by
  // the block and the pad; freed, it stays, up to the trim threshold.
  void* block = std::malloc(KEPT_BYTES / 2);
  if (!block) return;
  const auto from = (reinterpret_cast<std::uintptr_t>(block) + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
  const auto to = reinterpret_cast<std::uintptr_t>(sbrk(0)) & ~(HUGE_PAGE - 1);
  std::free(block);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

}  // namespace
#endif

void keep_freed_memory() {
#ifdef __GLIBC__
  mallopt(M_TRIM_THRESHOLD, KEPT_BYTES);
  mallopt(M_MMAP_THRESHOLD, KEPT_BYTES);
  grow_heap_in_huge_pages();
#endif
}

}  // namespace zel::heap
