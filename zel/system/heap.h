#pragma once
// How the process's heap hands memory back to the system.

namespace zel::heap {

// Reading a statement allocates and frees the same few megabytes for every
// page, and a scan's page image (35 MB in colour at 300 dpi) for every page
// drawn. The C library would serve the biggest blocks from fresh mappings,
// return the freed top of the heap to the system after each page, and give
// every thread a heap of its own, so that a page image freed by one OCR
// worker could not serve the next page drawn by another; every 4 KiB of it
// would then be faulted in again. This takes every block from one heap shared
// by all threads, keeps up to 64 MiB of its freed top for reuse, and grows
// the heap 32 MiB at once, in huge pages where the system allows.
// Call once at the start of a program, before its threads start.
void keep_freed_memory();

// Hands the freed memory kept for reuse back to the system, for the end of
// a reading that drew pages.
void hand_back_freed_memory();

// The PDF library's own allocator hands the spans it empties back to the
// system as it draws; in every program that links this library those spans
// are kept instead (see pdf_spans.h).

}  // namespace zel::heap
