#pragma once
// The spans the PDF library's allocator empties as it draws, kept instead of
// handed back to the system.
//
// The allocator hands every emptied span of its pages (16 to 64 KiB) back to
// the system as it goes, thousands of times for one page drawn: each
// hand-back stops every thread of the reading to flush its mappings, and the
// span is faulted in again, page by page, when the next drawing takes it. In
// every program that links this library the allocator's calls are answered
// here, ahead of the C library's (see pdf_spans.cpp): a span it hands back is
// zeroed in place and kept, which is all the allocator may rely on (a span
// handed back reads as zeros when taken again). Only spans of the mappings
// the library made itself, private and anonymous, are answered, where the
// system shows them writable: what else it hands back, and every other
// caller's advice, goes to the system as asked.
#include <cstddef>

namespace zel::pdf_spans {

// What the answer rests on, for the tests. A mapping the library made (its
// address and length, and the flags and file it was mapped with) is noted
// when it is private and anonymous; one it unmaps, or maps over, is
// forgotten whole.
void _note_mapping(void* addr, std::size_t length, int flags, int fd);
void _forget_mappings(void* addr, std::size_t length);
// True when the span lies within one mapping noted.
bool _noted(const void* addr, std::size_t length);
// Writes zeros over the span through the system, which checks that the span
// may be written: false where it may not (nothing is then harmed; the
// writable part before it may be zeroed).
bool _zeroed(void* addr, std::size_t length);

}  // namespace zel::pdf_spans
