/*
 * Runs a job's function on a worker and brings its outcome back to the window: run() shows the
 * overlay, connects the handlers and then starts the worker on a thread, at once, or when asked.
 * The worker stores its result or error before it signals, and the handlers read it from there. A
 * shared Running record ties job, worker and cancel state together across the handlers. Threads
 * are also kept in a process-wide list, since they may outlive the runner that started them.
 */
#include "app/services/job_runner.h"

#include <QDeadlineTimer>
#include <QWidget>
#include <cstdio>
#include <deque>
#include <new>

#include "app/diag/diag.h"
#include "app/diag/usage.h"
#include "app/services/crash_log.h"
#include "zel/errors.h"

namespace app::services {

namespace {

JobMode mode = JobMode::Threads;

// Threads still running, so the program can wait for them at quit.
std::vector<QPointer<Worker>> live;

// The pointer turns null when the runner deletes its worker, so a waiting entry may outlive its
// job.
struct ManualEntry {
  QPointer<Worker> worker;
  QString title;
};
std::deque<ManualEntry> manual;

void to_stderr(const QString& text) {
  std::fputs((text + '\n').toUtf8().constData(), stderr);
  std::fflush(stderr);
}

}  // namespace

bool is_expected_failure(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const zel::Error&) {
    return true;
  } catch (...) {
    return false;
  }
}

// An expected failure speaks its own words. For the rest, running out of memory gets advice, and
// other errors get a general sentence with their message, if there is one.
QString failure_text(std::exception_ptr error) {
  if (is_expected_failure(error)) return error_message(error);
  // A fault's type is the crash log's; the user is told what happened.
  try {
    std::rethrow_exception(error);
  } catch (const std::bad_alloc&) {
    return QStringLiteral("Korvane ran out of memory for this. Close other programs and try again, or open a smaller "
                          "file.");
  } catch (...) {
  }
  const QString words = error_message(error);
  return QStringLiteral("Korvane met an internal error") + (words.isEmpty() ? QString() : QStringLiteral(": ") + words);
}

Worker::Worker(JobFn fn, QObject* parent) : QThread(parent), fn(std::move(fn)) {}

// Ends with exactly one of done or failed. In thread mode the signal is queued to the runner's
// thread; otherwise worker and runner share a thread and the handlers run inside the emit.
void Worker::run() {
  try {
    result = fn([this](const QString& line) { emit progress(line); });
  } catch (...) {
    error = std::current_exception();
    failure = failure_text(error);
    if (is_expected_failure(error))
      crash_log_write(error_summary(error));
    else
      to_stderr(error_trace(error));
    emit failed(failure);
    return;
  }
  emit done();
}

void Worker::run_here() { run(); }

void set_job_mode(JobMode m) { mode = m; }
JobMode job_mode() { return mode; }

std::size_t manual_jobs_waiting() { return manual.size(); }

QString manual_job_title(std::size_t index) { return index < manual.size() ? manual[index].title : QString(); }

void finish_manual_job(std::size_t index) {
  if (index >= manual.size()) return;
  const QPointer<Worker> worker = manual[index].worker;
  // Removed before it runs, because its handlers may start another manual job and change the
  // queue. With three waiting, finishing index 1 moves the third to index 1.
  manual.erase(manual.begin() + static_cast<std::ptrdiff_t>(index));
  // The worker belongs to its window's runner: gone with the window.
  if (worker) worker->run_here();
}

struct JobRunner::Running {
  Job job;
  Worker* worker = nullptr;
  bool ended = false;
  bool cancelled = false;  // its overlay went when it was cancelled
};

JobRunner::JobRunner(QWidget* window, Overlay overlay, std::function<void(const QString&)> error)
    : QObject(window), overlay_(std::move(overlay)), error_(std::move(error)) {}

// The handlers are connected before the start, so no signal is missed. In synchronous mode they
// have already run when this returns, and the worker is then due for deletion: the pointer must
// not be kept past the return to the event loop.
Worker* JobRunner::run(Job job) {
  auto running = std::make_shared<Running>();
  running->job = std::move(job);
  const JobMode m = mode;
  // A thread must never be deleted while it runs, so a threaded worker has no
  // parent that could delete it with the window.
  auto* worker = new Worker(running->job.fn, m == JobMode::Threads ? nullptr : this);
  running->worker = worker;

  if (!running->job.busy.isEmpty() && overlay_.start) {
    overlay_.start(running->job.busy, running->job.steps, running->job.at);
    if (overlay_.offer_cancel)
      overlay_.offer_cancel(running->job.cancel ? std::function<void()>([this, running] { on_cancel(running); })
                                                : std::function<void()>());
  }
  connect(worker, &Worker::progress, this, [this, running](const QString& line) { on_progress(running, line); });
  connect(worker, &Worker::done, this, [this, running] { on_done(running); });
  connect(worker, &Worker::failed, this, [this, running](const QString& failure) { on_failed(running, failure); });
  workers.push_back(worker);

  switch (m) {
    case JobMode::Threads:
      start_thread(running);
      break;
    case JobMode::Synchronous:
      run_now(running);
      break;
    case JobMode::Manual:
      // Connected after the handlers, so these run after them.
      connect(worker, &Worker::done, this, [this, worker] { let_go(worker); });
      connect(worker, &Worker::failed, this, [this, worker] { let_go(worker); });
      manual.push_back({worker, running->job.busy});
      break;
  }
  return worker;
}

void JobRunner::start_thread(const std::shared_ptr<Running>& running) {
  Worker* worker = running->worker;
  connect(worker, &QThread::finished, this, [this, worker] { forget(worker); });
  // The worker's own context keeps this alive after the runner has gone.
  connect(worker, &QThread::finished, worker, [worker] {
    std::erase_if(live, [worker](const QPointer<Worker>& w) { return !w || w == worker; });
    worker->deleteLater();
  });
  live.emplace_back(worker);
  worker->start();
}

void JobRunner::run_now(const std::shared_ptr<Running>& running) {
  Worker* worker = running->worker;
  worker->run_here();
  let_go(worker);
}

void JobRunner::let_go(Worker* worker) {
  forget(worker);
  // Not deleted directly: in manual mode this runs inside the worker's own signal.
  worker->deleteLater();
}

void JobRunner::forget(Worker* worker) { std::erase(workers, worker); }

void JobRunner::on_progress(const std::shared_ptr<Running>& running, const QString& line) {
  if (!running->job.busy.isEmpty() && overlay_.add) overlay_.add(line);
}

// Takes the overlay down at once and leaves the job to end by itself; the cancelled mark keeps
// on_done and on_failed from stopping an overlay that may by then show another job. A click after
// the end, or a second one, does nothing.
void JobRunner::on_cancel(const std::shared_ptr<Running>& running) {
  if (running->ended || running->cancelled) return;
  running->cancelled = true;
  if (overlay_.stop) overlay_.stop();
  running->job.cancel();
}

void JobRunner::on_done(const std::shared_ptr<Running>& running) {
  const Job& job = running->job;
  running->ended = true;
  // The overlay goes before the done step, which may start a job with an overlay of its own. A
  // cancelled job's done step still runs.
  if (!job.busy.isEmpty() && overlay_.stop && !running->cancelled) overlay_.stop();
  try {
    if (job.done) job.done(running->worker->result);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    const QString trace = error_trace(error);
    to_stderr(trace);
    log_unhandled(QStringLiteral("after ") + (job.busy.isEmpty() ? QStringLiteral("job") : job.busy), error);
    error_(QStringLiteral("Something went wrong while showing the result (") + error_summary(error) +
           QStringLiteral(").\n\nPlease send this message to Marrowfinch support.\n\n") + trace.right(1500));
  }
}

void JobRunner::on_failed(const std::shared_ptr<Running>& running, const QString& failure) {
  const Job& job = running->job;
  running->ended = true;
  // What a cancelled job met on its way out is no failure of the user's work.
  if (running->cancelled) {
    // The job's own handler is still told, but there is no diagnostics event and no error box from
    // here.
    if (job.failed) job.failed(failure);
    return;
  }
  // A reading's title is its file's name: the job is named by what it does,
  // and the name is kept out of its failure's words.
  const QString name = !job.name.isEmpty() ? job.name.left(60) : !job.busy.isEmpty() ? job.busy : QStringLiteral("?");
  const QString told = diag::without(failure, {job.busy});
  diag::Fields fields = diag::Fields::object();
  fields["job"] = name.toStdString();
  fields["error"] = (running->worker && running->worker->error ? error_type(running->worker->error) : told.section(u':', 0, 0))
                        .left(80)
                        .toStdString();
  fields["message"] = told.left(400).toStdString();
  fields["mem_mb"] = diag::memory_mb();
  diag::get()->event(QStringLiteral("job_failed"), fields);
  if (!job.busy.isEmpty() && overlay_.stop) overlay_.stop();
  if (job.failed)
    job.failed(failure);
  else
    error_(failure);
}

// One deadline covers all threads together: three threads and 1000 ms wait about 1000 ms in total,
// not 3000. Returns how many were still running when the time ran out.
int JobRunner::wait_for_running(int ms) {
  QDeadlineTimer deadline(ms);
  int still = 0;
  for (const QPointer<Worker>& worker : live)
    if (worker && worker->isRunning() && !worker->wait(deadline)) ++still;
  std::erase_if(live, [](const QPointer<Worker>& w) { return !w || w->isFinished(); });
  return still;
}

void JobRunner::wait_for_own() {
  // Waits without a time limit, over a copy so that a change to the list cannot upset the loop.
  for (Worker* worker : std::vector<Worker*>(workers))
    if (worker->isRunning()) worker->wait();
}

}  // namespace app::services
