#pragma once
// Engine runs started before the images they are to read are ready: the
// engine loads its model, a good part of a short run's time, while the
// reading goes on, and reads the images once handed their list on its
// standard input.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "zel/system/winproc.h"

namespace zel::extractor {

class EngineInWaiting {
 public:
  // Starts the process-wide engine command, on a thread of its own, with
  // settings (language, options, what it writes).
  explicit EngineInWaiting(QStringList settings);
  // Stops an engine never handed its images, and waits for its thread.
  ~EngineInWaiting();
  EngineInWaiting(const EngineInWaiting&) = delete;
  EngineInWaiting& operator=(const EngineInWaiting&) = delete;

  // Whether the engine is cmd started with settings.
  bool reads_as(const QString& cmd, const QStringList& settings) const;
  // Hands the engine the image files it is to read, one path a line, and
  // waits for its run to end; once. Its output files begin with
  // output_base(). Throws as an engine run that cannot start or is stopped.
  winproc::RunResult run_on(const QByteArray& list);
  QString output_base() const;

 private:
  void run();

  const QString cmd_;
  const QStringList settings_;
  const QTemporaryDir dir_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<QByteArray> list_;
  bool dismissed_ = false;
  bool over_ = false;
  winproc::RunResult result_;
  std::exception_ptr error_;
  std::thread thread_;
};

// Engines in waiting, each taken by the engine run it spares the wait.
// Safe to use from many threads.
class EnginesInWaiting {
 public:
  using Start = std::function<std::unique_ptr<EngineInWaiting>()>;
  explicit EnginesInWaiting(Start start) : start_(std::move(start)) {}
  // Keeps count engines waiting from now on, started by start: as many as
  // are missing now, and one in place of each taken while fewer wait.
  void keep(std::size_t count);
  // One of them; none when none is left.
  std::unique_ptr<EngineInWaiting> take();
  // Stops those not taken, and starts none any more.
  void dismiss();

 private:
  const Start start_;
  std::mutex mutex_;
  std::size_t kept_ = 0;
  std::vector<std::unique_ptr<EngineInWaiting>> engines_;
};

}  // namespace zel::extractor
