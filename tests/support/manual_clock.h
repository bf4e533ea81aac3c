#pragma once
#include <QPointer>
#include <map>

#include "app/services/clock.h"

// A clock that moves only when the test says so. Installs itself for its
// lifetime, then puts back the clock it replaced; timers fire, in time order,
// inside `advance`.
class ManualClock final : public app::services::Clock {
 public:
  explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 12, 17), QTime(10, 0)));
  ~ManualClock() override;

  qint64 monotonic_ms() const override { return elapsed_; }
  QDateTime now() const override { return start_.addMSecs(elapsed_); }
  TimerId single_shot(int ms, QObject* context, std::function<void()> fn) override;
  void cancel(TimerId id) override;

  // Moves time forward by `ms`, running every timer that falls due on the way.
  void advance(qint64 ms);
  // Timers waiting to run.
  std::size_t pending() const { return timers_.size(); }

 private:
  struct Timer {
    qint64 due;
    QPointer<QObject> context;
    bool had_context;
    std::function<void()> fn;
  };
  app::services::Clock* replaced_;
  QDateTime start_;
  qint64 elapsed_ = 0;
  TimerId last_id_ = 0;
  std::map<TimerId, Timer> timers_;
};
