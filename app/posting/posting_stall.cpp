/*
 * Polls a posting run's request counters on the app clock and puts a notice on the busy overlay
 * when they stand still too long. begin() arms a single-shot timer and check() arms the next one,
 * until end() cancels it. A click sets the stop flag in the shared RequestWatch.
 */
#include "app/posting/posting_stall.h"

#include <QPushButton>

#include "app/widgets/overlay.h"
#include "zel/tally/endpoint.h"

namespace app::posting {

// 125 seconds read as 2:05: the seconds are padded to two digits, the minutes are not.
QString stall_text(long long seconds) {
  return QStringLiteral("Tally is not answering: no reply for %1:%2.\nIf you stop waiting, the lines being sent are "
                        "kept as Not confirmed and checked with Tally later, so none is posted twice.")
      .arg(seconds / 60)
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void StallWatch::begin(widgets::Busy& busy, std::shared_ptr<zel::endpoint::RequestWatch> requests) {
  end();
  busy_ = &busy;
  requests_ = std::move(requests);
  seen_ = 0;
  seen_received_ = 0;
  stop_clicked_ = QObject::connect(busy.stop_wait, &QPushButton::clicked, busy.stop_wait, [this] { stop_waiting(); });
  arm();
}

void StallWatch::end() {
  if (timer_) services::app_clock().cancel(*timer_);
  timer_.reset();
  QObject::disconnect(stop_clicked_);
  if (busy_) busy_->hide_stall();
  busy_ = nullptr;
  requests_.reset();
}

void StallWatch::arm() {
  timer_ = services::app_clock().single_shot(CHECK_EVERY_MS, busy_, [this] {
    // The fired id is dropped first, since check() may return without arming and end() would then
    // cancel a spent timer.
    timer_.reset();
    check();
  });
}

void StallWatch::check() {
  if (!busy_ || !requests_) return;
  const qint64 now = services::app_clock().monotonic_ms();
  const unsigned long long waiting = requests_->waiting(), received = requests_->received;
  if (waiting != seen_ || received != seen_received_) {
    // Tally answered, or is still sending its reply (or the run moved on to
    // its next request): no word.
    seen_ = waiting;
    seen_received_ = received;
    seen_since_ms_ = now;
    busy_->hide_stall();
  } else if (waiting != 0 && !requests_->stop && now - seen_since_ms_ >= STALL_AFTER_MS) {
    // Last movement at 10000 ms and now 17300 ms: 7300 passes the 5000 limit and shows as 0:07.
    busy_->show_stall(stall_text((now - seen_since_ms_) / 1000));
  }
  arm();
}

void StallWatch::stop_waiting() {
  if (!busy_ || !requests_) return;
  requests_->stop = true;
  busy_->stall_text->setText(
      QStringLiteral("Stopping\u2026 the lines being sent are kept as Not confirmed and checked with Tally later."));
  busy_->stop_wait->setEnabled(false);
}

}  // namespace app::posting
