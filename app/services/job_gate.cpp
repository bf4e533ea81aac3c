#include "app/services/job_gate.h"

#include <QFileInfo>

// Reading, matching, checking and posting all replace or use the shown
// session; two of them running at once could post from a session that a
// re-match is about to replace. So they take turns through one gate.
namespace app::services {

JobGate::JobGate(JobRunner& jobs, const Notices& notices, std::function<void(const QString&)> load)
    : jobs(jobs), notices(notices), load_file(std::move(load)) {}

bool JobGate::gate_busy() const { return _gate_held; }

Worker* JobGate::run_gated(Job job) {
  _gate_held = true;
  const int me = ++_gate_job;
  // Every way out of the job (done, fail, a failure inside done) goes
  // through `release`, once.
  auto released = std::make_shared<bool>(false);
  auto release = [this, released, me] {
    if (*released) return;
    *released = true;
    _gate_finishing = false;
    // A job started from this one's done step (the posting run after its
    // check) took the gate over: it is released when that job ends.
    if (_gate_job != me) return;
    _gate_held = false;
    if (_kept_rematch) {
      auto rematch = std::move(_kept_rematch);
      _kept_rematch = nullptr;
      rematch();
    }
    if (_queued_load && !_gate_held) {
      const QString path = *_queued_load;
      auto run = std::move(_queued_run);
      _queued_load.reset();
      _queued_run = nullptr;
      if (run)
        run();
      else
        load_file(path);
    }
  };
  // A failure inside the step still releases the gate, then goes on to the
  // runner, which reports it.
  auto finish = [this, release](const std::function<void()>& step) {
    _gate_finishing = true;
    try {
      step();
    } catch (...) {
      release();
      throw;
    }
    release();
  };
  job.done = [finish, inner = std::move(job.done)](const std::any& result) {
    finish([&] {
      if (inner) inner(result);
    });
  };
  job.failed = [this, finish, inner = std::move(job.failed)](const QString& text) {
    finish([&] {
      if (inner)
        inner(text);
      else
        notices.error(text);
    });
  };
  return jobs.run(std::move(job));
}

void JobGate::keep_rematch(std::function<void()> rematch) { _kept_rematch = std::move(rematch); }

bool JobGate::queue_load(const QString& path, std::function<void()> load) {
  if (_gate_finishing) {
    // The job's own continuation (a password asked again, a mapping chosen)
    // goes first; a load the user asked for meanwhile still follows it.
    if (_queued_load) {
      load = [this, path, first = std::move(load), later_path = *_queued_load, later = std::move(_queued_run)] {
        first ? first() : load_file(path);
        later ? later() : load_file(later_path);
      };
    }
    _queued_load = path;
    _queued_run = std::move(load);
    return true;
  }
  const QString name = QFileInfo(path).fileName();
  if (_queued_load) {
    notices.toast(QStringLiteral("Still busy - open ") + name + QStringLiteral(" when this finishes"));
    return false;
  }
  _queued_load = path;
  _queued_run = std::move(load);
  notices.toast(name + QStringLiteral(" opens when the current work finishes"));
  return true;
}

}  // namespace app::services
