#include "zel/system/pdf_spans.h"

// Only where the system's mmap call takes its six arguments as they are
// (64-bit x86 and ARM): elsewhere the spans go to the system.
#if defined(__GLIBC__) && (defined(__x86_64__) || defined(__aarch64__))
#define KEEP_PDF_SPANS 1
#else
#define KEEP_PDF_SPANS 0
#endif

#if KEEP_PDF_SPANS
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#endif

namespace zel::pdf_spans {

#if KEEP_PDF_SPANS
namespace {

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

// The library's private anonymous mappings. It makes a few dozen while it
// draws (the allocator's reservations, a page's pixels); past this many,
// the newest are not noted, and their spans go to the system.
constexpr std::size_t MAPPINGS = 1024;

struct Mappings {
  std::mutex lock;
  std::uintptr_t from[MAPPINGS] = {};
  std::uintptr_t to[MAPPINGS] = {};
  std::size_t count = 0;
};

constinit Mappings library_mappings;

// /dev/zero, opened once: reading it into a span is zeroing the span with
// the system's own check that the span may be written.
std::atomic<int> zero_file{-1};

int zero_source() {
  const int open_already = zero_file.load();
  if (open_already >= 0) return open_already;
  const int opened = open("/dev/zero", O_RDONLY | O_CLOEXEC);
  if (opened < 0) return -1;
  int expected = -1;
  if (zero_file.compare_exchange_strong(expected, opened)) return opened;
  close(opened);
  return expected;
}

}  // namespace

void _note_mapping(void* addr, std::size_t length, int flags, int fd) {
  if (addr == MAP_FAILED || length == 0 || fd != -1 || !(flags & MAP_ANONYMOUS) || (flags & MAP_TYPE) != MAP_PRIVATE)
    return;
  const auto from = reinterpret_cast<std::uintptr_t>(addr);
  std::lock_guard<std::mutex> hold(library_mappings.lock);
  if (library_mappings.count == MAPPINGS) return;
  library_mappings.from[library_mappings.count] = from;
  library_mappings.to[library_mappings.count] = from + length;
  ++library_mappings.count;
}

void _forget_mappings(void* addr, std::size_t length) {
  const auto from = reinterpret_cast<std::uintptr_t>(addr), to = from + length;
  std::lock_guard<std::mutex> hold(library_mappings.lock);
  for (std::size_t i = 0; i < library_mappings.count;) {
    if (library_mappings.from[i] < to && from < library_mappings.to[i]) {
      --library_mappings.count;
      library_mappings.from[i] = library_mappings.from[library_mappings.count];
      library_mappings.to[i] = library_mappings.to[library_mappings.count];
    } else {
      ++i;
    }
  }
}

bool _noted(const void* addr, std::size_t length) {
  const auto from = reinterpret_cast<std::uintptr_t>(addr);
  if (from + length < from) return false;
  std::lock_guard<std::mutex> hold(library_mappings.lock);
  for (std::size_t i = 0; i < library_mappings.count; ++i)
    if (library_mappings.from[i] <= from && from + length <= library_mappings.to[i]) return true;
  return false;
}

bool _zeroed(void* addr, std::size_t length) {
  const int zero = zero_source();
  if (zero < 0) return false;
  auto* at = static_cast<char*>(addr);
  while (length > 0) {
    const ssize_t read_now = read(zero, at, length);
    if (read_now < 0 && errno == EINTR) continue;
    if (read_now <= 0) return false;
    at += read_now;
    length -= std::size_t(read_now);
  }
  return true;
}

#else

void _note_mapping(void*, std::size_t, int, int) {}
void _forget_mappings(void*, std::size_t) {}
bool _noted(const void*, std::size_t) { return false; }
bool _zeroed(void*, std::size_t) { return false; }

#endif

}  // namespace zel::pdf_spans

#if KEEP_PDF_SPANS
// The calls that map, unmap and hand back memory, answered ahead of the C
// library's; every call goes on to the system as glibc makes it, but a span
// of the library's own mappings it hands back is zeroed instead. A mapping
// unmapped or mapped over, by any caller, is forgotten before the system
// lets its addresses go, so that no note outlives the memory it names.
extern "C" int madvise(void* addr, std::size_t length, int advice) {
  using namespace zel::pdf_spans;
  if (advice == MADV_DONTNEED && in_pdf_library(__builtin_return_address(0)) && _noted(addr, length)) {
    const int error = errno;
    if (_zeroed(addr, length)) return 0;
    errno = error;
  }
  return int(syscall(SYS_madvise, addr, length, advice));
}

extern "C" void* mmap64(void* addr, std::size_t length, int prot, int flags, int fd, off64_t offset) {
  using namespace zel::pdf_spans;
  if (flags & MAP_FIXED) _forget_mappings(addr, length);
  void* const mapped = reinterpret_cast<void*>(syscall(SYS_mmap, addr, length, prot, flags, fd, offset));
  if (in_pdf_library(__builtin_return_address(0))) _note_mapping(mapped, length, flags, fd);
  return mapped;
}

extern "C" int munmap(void* addr, std::size_t length) {
  zel::pdf_spans::_forget_mappings(addr, length);
  return int(syscall(SYS_munmap, addr, length));
}
#endif
