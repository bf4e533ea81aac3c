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
