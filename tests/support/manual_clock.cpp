/*
 * Keeps time as a count of milliseconds that only `advance` raises, and runs the stored timers
 * from there; clocks that overlap must be destroyed in reverse order, since each puts back the one
 * it found.
 */
#include "tests/support/manual_clock.h"

ManualClock::ManualClock(QDateTime start) : replaced_(&app::services::app_clock()), start_(std::move(start)) {
  app::services::set_app_clock(this);
}

ManualClock::~ManualClock() { app::services::set_app_clock(replaced_); }

ManualClock::TimerId ManualClock::single_shot(int ms, QObject* context, std::function<void()> fn) {
  const TimerId id = ++last_id_;
  timers_[id] = Timer{elapsed_ + std::max(ms, 0), context, context != nullptr, std::move(fn)};
  return id;
}

void ManualClock::cancel(TimerId id) { timers_.erase(id); }

void ManualClock::advance(qint64 ms) {
  const qint64 target = elapsed_ + ms;
  for (;;) {
    // The earliest due timer; among equals, the one set first.
    auto next = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it)
      if (it->second.due <= target && (next == timers_.end() || it->second.due < next->second.due)) next = it;
    if (next == timers_.end()) break;
    // Taken out of the map before it runs, so the callback may set or cancel timers; the search
    // then starts afresh and also finds new ones due by the target.
    Timer timer = std::move(next->second);
    timers_.erase(next);
    elapsed_ = std::max(elapsed_, timer.due);
    if (timer.had_context && !timer.context) continue;
    timer.fn();
  }
  elapsed_ = target;
}
