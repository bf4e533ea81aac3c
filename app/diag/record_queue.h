#pragma once
#include <condition_variable>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>

namespace app::diag {

// Bounded first-in-first-out hand-over from the logging callers to the writer.
// Offering never waits; a record counts as unfinished from its offer until the
// writer marks it done, so a flush can wait for the writing, not just the taking.
class RecordQueue {
 public:
  explicit RecordQueue(size_t capacity) : capacity_(capacity) {}

  // False when the queue already holds its capacity.
  bool offer(nlohmann::ordered_json record);
  // The next record, waiting up to timeout_s seconds; nullopt when none came
  // or the queue is closed.
  std::optional<nlohmann::ordered_json> take(double timeout_s);
  // Wakes the writer waiting in take and hands it no more records.
  void close();
  void done();
  size_t unfinished() const;
  size_t size() const;

 private:
  const size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<nlohmann::ordered_json> records_;
  size_t unfinished_ = 0;
  bool closed_ = false;
};

}  // namespace app::diag
