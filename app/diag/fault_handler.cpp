/*
 * Writes a crash report with a stack trace to a file descriptor when a fatal signal arrives, then
 * hands the signal to its earlier action. enable_fault_handler() saves those actions and installs
 * on_fault(), which gets the descriptor through an atomic because a handler must not wait for a
 * mutex. The descriptor is not closed here, so the caller must keep it open until it is replaced
 * or disable_fault_handler() has run.
 */
#include "app/diag/fault_handler.h"

#include <execinfo.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace app::diag {
namespace {

constexpr int SIGNALS[] = {SIGSEGV, SIGFPE, SIGABRT, SIGBUS, SIGILL};
constexpr int SIGNAL_COUNT = sizeof(SIGNALS) / sizeof(SIGNALS[0]);

std::atomic<int> target_fd{-1};
struct sigaction previous[SIGNAL_COUNT];
bool installed = false;
std::mutex install_mutex;

// Only async-signal-safe calls below: write, syscall, backtrace (primed at install).
void put(int fd, const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    ssize_t n = ::write(fd, text, left);
    if (n <= 0) return;
    text += n;
    left -= size_t(n);
  }
}

void put_number(int fd, long value) {
  char digits[24];
  int i = sizeof(digits) - 1;
  digits[i] = '\0';
  bool negative = value < 0;
  // Negating as unsigned also covers the lowest long, which has no positive counterpart.
  unsigned long v = negative ? -(unsigned long)value : (unsigned long)value;
  do {
    digits[--i] = char('0' + v % 10);
    v /= 10;
  } while (v && i > 1);
  if (negative) digits[--i] = '-';
  put(fd, digits + i);
}

const char* signal_name(int sig) {
  switch (sig) {
    case SIGSEGV: return "Segmentation fault";
    case SIGFPE: return "Floating-point exception";
    case SIGABRT: return "Aborted";
    case SIGBUS: return "Bus error";
    case SIGILL: return "Illegal instruction";
    default: return "Fatal signal";
  }
}

void on_fault(int sig) {
  // Taking the descriptor and leaving -1 gives one report only, even if another thread faults
  // meanwhile.
  const int fd = target_fd.exchange(-1);
  if (fd >= 0) {
    put(fd, "Fatal fault: ");
    put(fd, signal_name(sig));
    put(fd, " (signal ");
    put_number(fd, sig);
    put(fd, ")\n\nThread ");
    put_number(fd, long(syscall(SYS_gettid)));
    put(fd, " (most recent call first):\n");
    void* frames[128];
    const int n = backtrace(frames, 128);
    backtrace_symbols_fd(frames, n, fd);
    put(fd, "\n");
    fsync(fd);
  }
  // Let the signal do what it would have done without us.
  for (int i = 0; i < SIGNAL_COUNT; ++i)
    if (SIGNALS[i] == sig) sigaction(sig, &previous[i], nullptr);
  // SA_NODEFER leaves the signal unblocked, so this takes effect at once, under the action just
  // restored.
  raise(sig);
}

}  // namespace

bool enable_fault_handler(int fd) {
  std::lock_guard hold(install_mutex);
  // backtrace loads libgcc on first use, which is not safe inside a handler.
  void* prime[1];
  backtrace(prime, 1);
  target_fd.store(fd);
  // Installing twice would save on_fault as its own predecessor, so a repeat call only changes the
  // descriptor.
  if (installed) return true;
  struct sigaction action {};
  action.sa_handler = on_fault;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_NODEFER | SA_RESETHAND;
  for (int i = 0; i < SIGNAL_COUNT; ++i) {
    if (sigaction(SIGNALS[i], &action, &previous[i]) != 0) {
      // Puts back the handlers already replaced, so a failure leaves none of them installed.
      for (int j = 0; j < i; ++j) sigaction(SIGNALS[j], &previous[j], nullptr);
      target_fd.store(-1);
      return false;
    }
  }
  installed = true;
  return true;
}

void disable_fault_handler() {
  std::lock_guard hold(install_mutex);
  target_fd.store(-1);
  if (!installed) return;
  for (int i = 0; i < SIGNAL_COUNT; ++i) sigaction(SIGNALS[i], &previous[i], nullptr);
  installed = false;
}

}  // namespace app::diag
