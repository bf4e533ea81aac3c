#pragma once
// How the process's heap hands memory back to the system.

namespace zel::heap {

// Reading a statement allocates and frees the same few megabytes for every
// page. The C library would return the freed top of the heap to the system
// after each page (and serve bigger blocks from fresh mappings), and then
// fault every 4 KiB of it back in for the next page. This keeps freed memory
// up to 32 MiB for reuse and takes blocks up to that size from the heap, and
// grows the heap by that much at once, in huge pages where the system allows.
// Call once at the start of a program, before its threads start.
void keep_freed_memory();

}  // namespace zel::heap
