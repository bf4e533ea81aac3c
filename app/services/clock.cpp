/*
 * Supplies the process's time and one-shot timers, from the system or from a clock installed in
 * its place. Each pending timer is kept by id until it fires or is cancelled.
 */
#include "app/services/clock.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <map>

namespace app::services {

namespace {

class SystemClock final : public Clock {
 public:
  SystemClock() { started_.start(); }
  qint64 monotonic_ms() const override { return started_.elapsed(); }
  QDateTime now() const override { return QDateTime::currentDateTime(); }

  TimerId single_shot(int ms, QObject* context, std::function<void()> fn) override {
    const TimerId id = ++last_id_;
    auto* timer = new QTimer(context);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, timer, fn = std::move(fn)] {
      // The entry goes first, so cancelling this id from inside fn finds nothing. The timer is
      // deleted later because it owns the connection holding fn, which is about to run.
      timers_.erase(id);
      timer->deleteLater();
      fn();
    });
    timers_[id] = timer;
    timer->start(ms);
    return id;
  }

  void cancel(TimerId id) override {
    const auto it = timers_.find(id);
    if (it == timers_.end()) return;
    if (it->second) {
      it->second->stop();
      it->second->deleteLater();
    }
    timers_.erase(it);
  }

 private:
  QElapsedTimer started_;
  TimerId last_id_ = 0;
  std::map<TimerId, QPointer<QTimer>> timers_;
};

Clock* installed = nullptr;

}  // namespace

Clock& app_clock() {
  static SystemClock system;
  return installed ? *installed : system;
}

void set_app_clock(Clock* replacement) { installed = replacement; }

}  // namespace app::services
