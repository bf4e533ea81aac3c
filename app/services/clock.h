#pragma once
#include <QDateTime>
#include <QObject>
#include <functional>

// The one source of time for timers that decide behaviour (deferred stops,
// auto-hide, toasts, "today"), so tests can move time instead of waiting.
namespace app::services {

class Clock {
 public:
  using TimerId = quint64;
  virtual ~Clock() = default;
  // Milliseconds on a clock that never goes back.
  virtual qint64 monotonic_ms() const = 0;
  // The local wall-clock time.
  virtual QDateTime now() const = 0;
  QDate today() const { return now().date(); }
  // Runs `fn` once, `ms` milliseconds from now, on the window thread; nothing
  // runs when `context` is gone by then. The id cancels it.
  virtual TimerId single_shot(int ms, QObject* context, std::function<void()> fn) = 0;
  // Forgets a timer that has not run yet; an unknown or finished id is ignored.
  virtual void cancel(TimerId id) = 0;
};

// The process's clock: the system's unless a test installed another.
Clock& app_clock();
// Installs `replacement` (owned by the caller); nullptr restores the system clock.
void set_app_clock(Clock* replacement);

}  // namespace app::services
