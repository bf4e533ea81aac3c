// Crash capture through the uncaught-error handler, and the records that
// open and close a diagnostics session.
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QSysInfo>
#include <mutex>

#include "app/diag/diag.h"
#include "app/diag/usage.h"

namespace app::diag {
namespace {

constexpr double HOOK_FLUSH_S = 3.0;
constexpr double END_FLUSH_S = 5.0;

// The handler that was in place before ours, captured once, and the logger
// whose hooks are installed. An uncaught error in any thread ends up in the
// terminate handler, which is therefore both the main and the thread hook.
std::mutex hooks_mutex;
std::terminate_handler previous_handler = nullptr;
std::weak_ptr<Diag> hooked;
thread_local bool in_hook = false;

bool on_main_thread() { return syscall(SYS_gettid) == getpid(); }

std::optional<QString> thread_name() {
  char name[64] = {};
  if (pthread_getname_np(pthread_self(), name, sizeof(name)) != 0) return std::nullopt;
  return QString::fromLocal8Bit(name);
}

void on_terminate() {
  std::terminate_handler previous;
  std::shared_ptr<Diag> diag;
  {
    std::lock_guard hold(hooks_mutex);
    previous = previous_handler;
    diag = hooked.lock();
  }
  if (!in_hook && diag) {
    in_hook = true;
    try {
      const std::exception_ptr exc = std::current_exception();
      if (on_main_thread()) {
        diag->hook(exc);
      } else {
        diag->thook(thread_name(), exc);
        // Unlike a runtime whose other threads go on, an uncaught error ends
        // this process: give the writer the same grace as on the main thread.
        diag->flush(HOOK_FLUSH_S);
      }
    } catch (...) {
    }
  }
  if (previous) previous();
  std::abort();
}

}  // namespace

void Diag::install_crash_hooks() {
  std::lock_guard hold(hooks_mutex);
  const std::terminate_handler current = std::get_terminate();
  if (current != on_terminate) {
    previous_handler = current;
    std::set_terminate(on_terminate);
  }
  hooked = weak_from_this();
}

void Diag::hook(std::exception_ptr exc) {
  try {
    error(QStringLiteral("unhandled"), exc);
    flush(HOOK_FLUSH_S);
  } catch (...) {
  }
}

void Diag::thook(const std::optional<QString>& name, std::exception_ptr exc) {
  try {
    error(QStringLiteral("thread ") + name.value_or(QStringLiteral("?")), exc);
  } catch (...) {
  }
}

void Diag::start_session(Fields fields) {
  Fields record = {{"os", (QSysInfo::kernelType() + u' ' + QSysInfo::kernelVersion() + QStringLiteral(" (") +
                           QSysInfo::prettyProductName() + u')')
                              .toStdString()},
                   {"runtime_version", (QStringLiteral("Qt ") + QString::fromLatin1(qVersion())).toStdString()},
                   {"level", level().toStdString()},
                   {"mem_mb", memory_mb()},
                   {"dropped_before", dropped()}};
  if (fields.is_object())
    for (auto it = fields.begin(); it != fields.end(); ++it) record[it.key()] = it.value();
  event(QStringLiteral("session_start"), std::move(record));
}

void Diag::end_session(Fields fields) {
  Fields record = {{"mem_mb", memory_mb()}, {"dropped", dropped()}};
  if (fields.is_object())
    for (auto it = fields.begin(); it != fields.end(); ++it) record[it.key()] = it.value();
  event(QStringLiteral("session_end"), std::move(record));
  flush(END_FLUSH_S);
  try {
    rotate();
  } catch (...) {
    // The window is closing: a log that cannot become a batch now is
    // rotated by a later run.
  }
}

}  // namespace app::diag
