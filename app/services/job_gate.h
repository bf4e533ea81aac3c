#pragma once
#include <QString>
#include <functional>
#include <optional>

#include "app/services/job_runner.h"
#include "app/services/notices.h"

namespace app::services {

// One job at a time: reading, matching, the pre-post check and posting take
// turns through this gate; each holds it from its start until its done or
// fail step has run. Owns the gate's state, the re-match kept while it is
// held and the one load that waits. Runs its jobs on the window's job runner,
// tells through the window's error box and toast, and opens a waiting file
// with the load it is given.
class JobGate {
 public:
  // `load` opens a file whose load waited for the gate.
  JobGate(JobRunner& jobs, const Notices& notices, std::function<void(const QString&)> load);

  bool gate_busy() const;
  // Starts `job` holding the gate. Call only while the gate is free, or from
  // a gated job's own done step, which hands the gate over to `job`. When
  // the job's done or fail step has run the gate is released, then the kept
  // re-match runs, then the queued load.
  Worker* run_gated(Job job);
  // A re-match asked for while the gate is held: kept, the latest wins, and
  // run when the gate frees (a change of bank ledger must reach the shown
  // statement).
  void keep_rematch(std::function<void()> rematch);
  // A load asked for while the gate is held. One load waits (a toast says
  // so); a further one is refused with a toast and false. A load asked for
  // from a gated job's own done or fail step is queued silently. `load`
  // (none: the load given at construction) runs it, with the password and mapping asked for.
  bool queue_load(const QString& path, std::function<void()> load = {});
  // The file whose load waits for the gate, if any.
  const std::optional<QString>& queued_load() const { return _queued_load; }

 private:
  JobRunner& jobs;
  const Notices& notices;
  std::function<void(const QString&)> load_file;
  bool _gate_held = false;
  bool _gate_finishing = false;
  std::function<void()> _kept_rematch;
  std::optional<QString> _queued_load;
  std::function<void()> _queued_run;
  int _gate_job = 0;  // counts gated jobs; the newest one holds the gate
};

}  // namespace app::services
