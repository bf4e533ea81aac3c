#pragma once
// The native fault handler: when the process dies of a fatal signal, the
// stack of the faulting thread is written into one open file. One target for
// the whole process.

namespace app::diag {

// Points the handler at fd (kept open by the caller) and installs it for
// SIGSEGV, SIGFPE, SIGABRT, SIGBUS and SIGILL. False when it cannot be installed.
bool enable_fault_handler(int fd);

// Restores the handlers that were in place before enable_fault_handler.
void disable_fault_handler();

}  // namespace app::diag
