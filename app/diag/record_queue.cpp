/*
 * Passes records from logging threads to the writer under one mutex. offer counts a record as
 * unfinished and take removes it without lowering that count. The writer must therefore call done
 * after each record taken, or flush waits out its full timeout.
 */
#include "app/diag/record_queue.h"

#include <chrono>

namespace app::diag {

bool RecordQueue::offer(nlohmann::ordered_json record) {
  {
    std::lock_guard hold(mutex_);
    if (records_.size() >= capacity_) return false;
    records_.push_back(std::move(record));
    ++unfinished_;
  }
  ready_.notify_one();
  return true;
}

std::optional<nlohmann::ordered_json> RecordQueue::take(double timeout_s) {
  std::unique_lock hold(mutex_);
  // closed_ wins over waiting records: those still queued at close are not handed out.
  if (!ready_.wait_for(hold, std::chrono::duration<double>(timeout_s),
                       [this] { return closed_ || !records_.empty(); }) ||
      closed_)
    return std::nullopt;
  nlohmann::ordered_json record = std::move(records_.front());
  records_.pop_front();
  return record;
}

void RecordQueue::close() {
  {
    std::lock_guard hold(mutex_);
    closed_ = true;
  }
  ready_.notify_all();
}

void RecordQueue::done() {
  std::lock_guard hold(mutex_);
  if (unfinished_ > 0) --unfinished_;
}

size_t RecordQueue::unfinished() const {
  std::lock_guard hold(mutex_);
  return unfinished_;
}

size_t RecordQueue::size() const {
  std::lock_guard hold(mutex_);
  return records_.size();
}

}  // namespace app::diag
