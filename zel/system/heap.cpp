#include "zel/system/heap.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace zel::heap {

void keep_freed_memory() {
#ifdef __GLIBC__
  constexpr int KEPT_BYTES = 32 << 20;
  mallopt(M_TRIM_THRESHOLD, KEPT_BYTES);
  mallopt(M_MMAP_THRESHOLD, KEPT_BYTES);
#endif
}

}  // namespace zel::heap
