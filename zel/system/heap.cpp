#include "zel/system/heap.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace zel::heap {

void keep_freed_memory() {
#ifdef __GLIBC__
  constexpr int KEPT_BYTES = 64 << 20;
  mallopt(M_TRIM_THRESHOLD, KEPT_BYTES);
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_ARENA_MAX, 1);
#endif
}

void hand_back_freed_memory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

}  // namespace zel::heap
