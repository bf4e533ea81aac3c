/*
 * Holds one progress callback for the whole process behind a mutex, and sends it events as text
 * joined by bars. A per-thread flag silences the threads that are reading quietly.
 */
#include "zel/extractor/basics/events.h"

#include <QMutex>
#include <utility>

namespace zel::extractor {

namespace {
QMutex events_mutex;
EventCallback events_slot;
thread_local bool quiet_thread = false;
}  // namespace

// The earlier state is kept and put back, so an inner guard's end does not unmute an outer one.
QuietEvents::QuietEvents() : was_quiet_(std::exchange(quiet_thread, true)) {}
QuietEvents::~QuietEvents() { quiet_thread = was_quiet_; }

void EVENTS::set(EventCallback callback) {
  QMutexLocker lock(&events_mutex);
  events_slot = std::move(callback);
}

void EVENTS::clear() { set(nullptr); }

bool EVENTS::installed() {
  QMutexLocker lock(&events_mutex);
  return bool(events_slot);
}

void _ev_text(const QString& kind, const QStringList& fields) {
  if (quiet_thread) return;
  EventCallback callback;
  {
    QMutexLocker lock(&events_mutex);
    // Copied so that the call runs without the lock; a callback that sets or clears the slot would
    // otherwise deadlock.
    callback = events_slot;
  }
  if (!callback) return;
  QStringList parts{kind};
  parts += fields;
  try {
    callback(QStringLiteral("§") + parts.join(QLatin1Char('|')));
  } catch (...) {
    // A broken progress display must never stop a reading.
  }
}

}  // namespace zel::extractor
