#pragma once
#include <QPointer>
#include <QString>
#include <QThread>
#include <any>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Long work leaves the window thread only through here: each job runs on a
// thread of its own, reports progress lines, and its result or failure comes
// back to the window thread, where the caller's callback runs. A job touches
// no widget.
namespace app::services {

// (short label, activity text) of one step of a job.
using Step = std::pair<QString, QString>;
using Steps = std::vector<Step>;

// The job's progress callback: one text line, callable from the job's thread.
using Progress = std::function<void(const QString&)>;
using JobFn = std::function<std::any(const Progress&)>;
using Done = std::function<void(const std::any&)>;
using Failed = std::function<void(const QString&)>;

// What a job is handed to the runner with.
struct Job {
  JobFn fn;
  Done done;
  Failed failed = {};  // none: the failure text goes to the window's error box
  QString busy = {};   // title of the busy overlay; empty: no overlay
  Steps steps = {};
  int at = 0;
  QString name = {};  // what "job_failed" names a job without a title
  // Set: the busy overlay offers to cancel the job (a button, and Escape).
  // Cancelled, the overlay goes at once and this runs on the window thread;
  // the job itself runs on to its end (it is told to stop by its owner), and
  // its done or failed step still runs then, to release what it holds.
  std::function<void()> cancel = {};
};

// What the user is told of a failure: the message of one of the program's own
// errors, which says what happened in the user's words; for anything else
// (a fault) that it is one, with its message, or that memory ran out. The
// type is the log's, never the user's.
QString failure_text(std::exception_ptr error);

// One of the program's own errors (a file that cannot be read, Tally not
// answering): told to the user, logged, and no trace written.
bool is_expected_failure(std::exception_ptr error);

// One job's thread. The result and failure text are written on the job's
// thread before the matching signal and read on the window thread after it.
class Worker : public QThread {
  Q_OBJECT

 public:
  explicit Worker(JobFn fn, QObject* parent = nullptr);
  JobFn fn;
  std::any result;
  QString failure;
  std::exception_ptr error;

  // Runs the job on the calling thread (the synchronous and manual modes).
  void run_here();

 signals:
  void progress(const QString& line);
  void done();
  void failed(const QString& failure);

 protected:
  void run() override;
};

// How jobs run: on their own threads (the program), at once on the calling
// thread in order (tests), or when the test says (tests).
enum class JobMode { Threads, Synchronous, Manual };
void set_job_mode(JobMode mode);
JobMode job_mode();

// Manual mode: the jobs waiting for the test to finish them, oldest first.
// Finishing one runs the job and then its callbacks on the calling thread; a
// job whose window has gone away runs nothing and touches nothing.
std::size_t manual_jobs_waiting();
QString manual_job_title(std::size_t index = 0);
void finish_manual_job(std::size_t index = 0);

// What the runner drives while a titled job runs (the window's busy overlay).
struct Overlay {
  std::function<void(const QString& title, const Steps& steps, int at)> start;
  std::function<void(const QString& line)> add;
  std::function<void()> stop;
  // After start: the way to cancel the job that started it (empty: none).
  std::function<void(std::function<void()> cancel)> offer_cancel = {};
};

// Runs the window's jobs. When the runner goes with its window, the jobs
// still running are cut off from it (their callbacks had the runner as
// context) and their workers delete themselves once their threads end.
class JobRunner : public QObject {
  Q_OBJECT

 public:
  // `window` receives every callback; `error` shows a failure to the user.
  JobRunner(QWidget* window, Overlay overlay, std::function<void(const QString&)> error);

  Worker* run(Job job);

  // The workers whose jobs have not finished.
  std::vector<Worker*> workers;

  // At quit: waits up to `ms` in all for every job still running; returns how
  // many are still running afterwards.
  static int wait_for_running(int ms);
  // Waits for this runner's own jobs still running: for an owner whose jobs
  // work on state that goes with it.
  void wait_for_own();

 private:
  struct Running;
  void on_progress(const std::shared_ptr<Running>& job, const QString& line);
  void on_done(const std::shared_ptr<Running>& job);
  void on_failed(const std::shared_ptr<Running>& job, const QString& failure);
  void on_cancel(const std::shared_ptr<Running>& job);
  void forget(Worker* worker);
  void let_go(Worker* worker);
  void start_thread(const std::shared_ptr<Running>& job);
  void run_now(const std::shared_ptr<Running>& job);

  Overlay overlay_;
  std::function<void(const QString&)> error_;
};

}  // namespace app::services
