#pragma once
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include "app/services/clock.h"

namespace zel::endpoint {
struct RequestWatch;
}
namespace app::widgets {
class Busy;
}

// A posting run's requests to Tally, watched from the window: once one has
// waited STALL_AFTER_MS since the last byte of its reply came (or since it
// was sent), the busy overlay says that Tally is not answering and for how
// long, and offers to stop waiting. Stopping ends
// the waiting request; the run then comes back with the batch it was sending
// unanswered, so its lines wait as Not confirmed instead of counting as
// failed. Time is the app clock's, so a test moves it.
namespace app::posting {

class StallWatch {
 public:
  static constexpr int STALL_AFTER_MS = 5000;
  static constexpr int CHECK_EVERY_MS = 1000;

  StallWatch() = default;
  ~StallWatch() { end(); }
  StallWatch(const StallWatch&) = delete;
  StallWatch& operator=(const StallWatch&) = delete;

  // Watches `requests` on `busy` until end().
  void begin(widgets::Busy& busy, std::shared_ptr<zel::endpoint::RequestWatch> requests);
  // Stops watching and takes the notice down.
  void end();

 private:
  void check();
  void stop_waiting();
  void arm();

  QPointer<widgets::Busy> busy_;
  std::shared_ptr<zel::endpoint::RequestWatch> requests_;
  unsigned long long seen_ = 0;           // the waiting request last seen
  unsigned long long seen_received_ = 0;  // the bytes of replies received by then
  qint64 seen_since_ms_ = 0;              // when it was last seen moving
  std::optional<services::Clock::TimerId> timer_;
  QMetaObject::Connection stop_clicked_;
};

// "Tally is not answering: no reply for 0:07." and what stopping does.
QString stall_text(long long seconds);

}  // namespace app::posting
