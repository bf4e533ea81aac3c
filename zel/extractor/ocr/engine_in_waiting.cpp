/*
 * Starts the OCR engine on a background thread ahead of time and hands it its image list later.
 * The thread waits on changed_ until run_on stores list_ or the destructor sets dismissed_; run_on
 * then waits until over_ marks result_ and error_ as final. All of these are guarded by mutex_.
 * EnginesInWaiting holds a pool of such engines and refills it as they are taken.
 */
#include "zel/extractor/ocr/engine_in_waiting.h"

#include <system_error>

#include "zel/errors.h"
#include "zel/extractor/ocr/ocr_engine.h"

namespace zel::extractor {

EngineInWaiting::EngineInWaiting(QStringList settings) : cmd_(engine_cmd()), settings_(std::move(settings)) {
  _low_priority_tesseract();
  if (!dir_.isValid()) {
    over_ = true;
    error_ = std::make_exception_ptr(OSError(QStringLiteral("cannot make a temporary folder for OCR")));
    return;
  }
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // No thread will set over_ here, so it is set by hand: run_on then throws the stored error
    // instead of waiting for ever.
    over_ = true;
    error_ = std::make_exception_ptr(OSError(QStringLiteral("no thread to start the OCR engine on")));
  }
}

EngineInWaiting::~EngineInWaiting() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!list_) dismissed_ = true;
  }
  changed_.notify_all();
  // Destroying a std::thread that is still joinable ends the process; the join also keeps the
  // members alive until run() is done with them.
  if (thread_.joinable()) thread_.join();
}

void EngineInWaiting::run() {
  winproc::RunResult result;
  std::exception_ptr error;
  try {
    result = _run_engine_fed(cmd_, QStringList{QStringLiteral("stdin"), output_base()} + settings_,
                             [this]() -> std::optional<QByteArray> {
                               std::unique_lock<std::mutex> lock(mutex_);
                               changed_.wait(lock, [this] { return list_ || dismissed_; });
                               // Still absent after a dismissal, which tells the feeding call that
                               // there is nothing to read.
                               return list_;
                             });
  } catch (...) {
    error = std::current_exception();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  result_ = std::move(result);
  error_ = error;
  over_ = true;
  changed_.notify_all();
}

bool EngineInWaiting::reads_as(const QString& cmd, const QStringList& settings) const {
  return cmd == cmd_ && settings == settings_;
}

QString EngineInWaiting::output_base() const { return dir_.filePath(QStringLiteral("cuts")); }

winproc::RunResult EngineInWaiting::run_on(const QByteArray& list) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (list_ || dismissed_) throw RuntimeError(QStringLiteral("an engine in waiting reads once"));
  list_ = list;
  changed_.notify_all();
  // over_ may be set already if the start failed; the wait then ends at once.
  changed_.wait(lock, [this] { return over_; });
  if (error_) std::rethrow_exception(error_);
  return result_;
}

void EnginesInWaiting::keep(std::size_t count) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A lower count stops no engine: after keep(2) and keep(1) two still wait, and the next take
  // starts no replacement.
  kept_ = count;
  while (engines_.size() < kept_) engines_.push_back(start_());
}

std::unique_ptr<EngineInWaiting> EnginesInWaiting::take() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (engines_.empty()) return nullptr;
  std::unique_ptr<EngineInWaiting> engine = std::move(engines_.back());
  engines_.pop_back();
  while (engines_.size() < kept_) engines_.push_back(start_());
  return engine;
}

void EnginesInWaiting::dismiss() {
  // Declared outside the lock's scope, so the engines are destroyed, and their threads joined,
  // after the mutex is released.
  std::vector<std::unique_ptr<EngineInWaiting>> left;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    kept_ = 0;
    left.swap(engines_);
  }
}

}  // namespace zel::extractor
