/*
 * Drives the window's job gate by hand: in Manual mode a gated job stays pending until
 * finish_manual_job runs it, so a test can look at the gate while it is busy. The gate keeps one
 * rematch and one load for later, and both start once the running job has ended, whether it
 * succeeded or failed. The tests follow that order through done steps that ask for a rematch,
 * throw or start a further job.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/services/job_gate.h"
#include "tests/support/window_fixture.h"

using app::services::Job;
using app::services::JobMode;

namespace {

// The done function is copied into the job, so a temporary lambda may be passed, but the locals it
// refers to must live until the job is finished. An empty one is skipped, as calling an empty
// std::function throws.
Job quiet_job(std::function<void()> done = {}) {
  return Job{[](const app::services::Progress&) { return std::any{}; },
             [done](const std::any&) {
               if (done) done();
             }};
}

}  // namespace

// Jobs left over are finished before the mode goes back to Synchronous, and in a loop because a
// done step may queue another. This destructor runs before WindowTest's, so the fixture's members
// still exist while they finish.
class GateTest : public WindowTest {
 protected:
  GateTest() { app::services::set_job_mode(JobMode::Manual); }
  ~GateTest() override {
    while (app::services::manual_jobs_waiting()) app::services::finish_manual_job();
    app::services::set_job_mode(JobMode::Synchronous);
  }
};

TEST_F(GateTest, KeptRematchRunsOnceWhenTheGateFreesAndTheLatestWins) {
  auto& w = open_window();
  std::vector<QString> ran;
  w.job_gate().run_gated(quiet_job([&] { ran.push_back("read done"); }));
  EXPECT_TRUE(w.job_gate().gate_busy());
  w.job_gate().keep_rematch([&] { ran.push_back("old ledger"); });
  w.job_gate().keep_rematch([&] { ran.push_back("new ledger"); });
  EXPECT_TRUE(ran.empty());

  app::services::finish_manual_job();
  EXPECT_EQ(ran, (std::vector<QString>{"read done", "new ledger"}));
  EXPECT_FALSE(w.job_gate().gate_busy());
}

TEST_F(GateTest, ARematchAskedForInsideTheDoneStepRunsAfterTheGateIsReleased) {
  auto& w = open_window();
  // Starts as true so that a rematch that never runs fails the test as well.
  bool busy_when_rematched = true;
  w.job_gate().run_gated(quiet_job([&] { w.job_gate().keep_rematch([&] { busy_when_rematched = w.job_gate().gate_busy(); }); }));
  app::services::finish_manual_job();
  EXPECT_FALSE(busy_when_rematched);
}

TEST_F(GateTest, OneLoadWaitsAndAFurtherOneIsRefused) {
  auto& w = open_window();
  w.job_gate().run_gated(quiet_job());
  EXPECT_TRUE(w.job_gate().queue_load("/tmp/a.pdf"));
  // The refused load does not replace the waiting one: a.pdf stays queued.
  EXPECT_FALSE(w.job_gate().queue_load("/tmp/b.pdf"));
  EXPECT_EQ(w.job_gate().queued_load().value_or(""), "/tmp/a.pdf");
  // The waiting load runs once the gate frees: this file is not there.
  prompts.then(QMessageBox::Ok);
  app::services::finish_manual_job();
  EXPECT_FALSE(w.job_gate().queued_load().has_value());
  // The load looks at its file on a job of its own, never on the window's thread.
  EXPECT_TRUE(prompts.seen().empty());
  ASSERT_EQ(app::services::manual_jobs_waiting(), 1u);
  app::services::finish_manual_job();
  ASSERT_EQ(prompts.seen().size(), 1u);
  EXPECT_EQ(prompts.seen()[0].text, "Could not open a.pdf.\n\nThe file could not be found.");
}

TEST_F(GateTest, FailuresReleaseTheGate) {
  auto& w = open_window();
  bool rematched = false;
  // The third function takes the failure text and drops it, so no message box needs an answer
  // here.
  w.job_gate().run_gated(Job{[](const app::services::Progress&) -> std::any { throw std::runtime_error("no Tally"); },
                  [](const std::any&) {}, [](const QString&) {}});
  w.job_gate().keep_rematch([&] { rematched = true; });
  app::services::finish_manual_job();
  EXPECT_FALSE(w.job_gate().gate_busy());
  EXPECT_TRUE(rematched);

  // A failure inside the done step still frees the gate for the next job.
  prompts.then(QMessageBox::Ok);
  // Here the work succeeds and the done step throws, whereas above the work threw and done was not
  // reached.
  w.job_gate().run_gated(quiet_job([] { throw std::runtime_error("bad result"); }));
  app::services::finish_manual_job();
  EXPECT_FALSE(w.job_gate().gate_busy());
}

TEST_F(GateTest, AJobStartedFromADoneStepHoldsTheGateUntilItEnds) {
  auto& w = open_window();
  std::vector<QString> ran;
  w.job_gate().run_gated(quiet_job([&] { w.job_gate().run_gated(quiet_job([&] { ran.push_back("posted"); })); }));
  w.job_gate().keep_rematch([&] { ran.push_back("rematch"); });
  app::services::finish_manual_job();  // the check; its done step starts the posting
  EXPECT_TRUE(w.job_gate().gate_busy()) << "the posting holds the gate";
  EXPECT_TRUE(ran.empty()) << "nothing kept runs between the two";
  app::services::finish_manual_job();
  EXPECT_EQ(ran, (std::vector<QString>{"posted", "rematch"}));
  EXPECT_FALSE(w.job_gate().gate_busy());
}
