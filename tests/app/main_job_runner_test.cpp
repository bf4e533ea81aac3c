/*
 * Exercises run_bg, which runs work, hands its result to a done callback and sends a failure to an
 * error callback or, without one, to a message box. Three modes are covered: Synchronous finishes
 * inside the call, Manual waits for finish_manual_job, and Threads reports back through the
 * window's event loop. A job stays in the workers list until its callback has returned. The
 * closing cases destroy the window with work outstanding and throw from an event handler. The mode
 * has to be set before the job is started.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <functional>
#include <new>
#include <semaphore>
#include <stdexcept>

#include "app/services/crash_log.h"
#include "app/services/job_runner.h"
#include "tests/support/window_fixture.h"
#include "zel/tally/error.h"

using app::services::finish_manual_job;
using app::services::JobMode;
using app::services::manual_jobs_waiting;
using app::main::MainWindow;
using app::services::Progress;

namespace {

// The result is an int inside std::any, so callbacks must cast to exactly int; another type would
// throw bad_any_cast.
std::any forty_two(const Progress& progress) {
  progress("Reading page 1");
  return 42;
}

// A widget whose key presses throw, as a faulty handler would.
class Faulty : public QPushButton {
 protected:
  void keyPressEvent(QKeyEvent*) override { throw std::runtime_error("handler broke"); }
};

}  // namespace

TEST_F(WindowTest, SynchronousJobRunsItsCallbacksInOrder) {
  MainWindow& w = open_window();
  std::vector<QString> order;
  w.run_bg(
      [&](const Progress& progress) {
        order.push_back("job");
        progress("line");
        return std::any(7);
      },
      [&](const std::any& result) {
        order.push_back("done " + QString::number(std::any_cast<int>(result)));
        EXPECT_EQ(w.jobs().workers.size(), 1u);  // still listed while its handler runs
      });
  // Can be checked straight after run_bg, because in this mode the call returns with both
  // callbacks done.
  EXPECT_EQ(order, (std::vector<QString>{"job", "done 7"}));
  EXPECT_TRUE(w.jobs().workers.empty());
}

TEST_F(WindowTest, AFailedJobWithoutCallbackShowsTheErrorBox) {
  MainWindow& w = open_window();
  prompts.then(QMessageBox::Ok);
  bool done = false;
  w.run_bg([](const Progress&) -> std::any { throw zel::tally::TallyError("Tally is not running"); },
           [&](const std::any&) { done = true; });
  EXPECT_FALSE(done);
  ASSERT_EQ(prompts.seen().size(), 1u);
  EXPECT_EQ(prompts.seen()[0].title, "Korvane");
  // The program's own errors are told in their own words; the type is the log's.
  EXPECT_EQ(prompts.seen()[0].text, "Tally is not running");

  QString failure;
  // With an error callback the text goes there and no box opens, so no answer is prepared. Only
  // the ending is compared, leaving the words before the colon free.
  w.run_bg([](const Progress&) -> std::any { throw std::runtime_error("no colon here"); }, {},
           [&](const QString& text) { failure = text; });
  EXPECT_TRUE(failure.endsWith(": no colon here")) << failure.toStdString();
}

// A fault is told in words, never as the C++ type that carried it.
TEST_F(WindowTest, AJobsFaultIsToldWithoutItsCppTypeName) {
  MainWindow& w = open_window();
  // The last case throws an int, which is no std::exception and has no what() text, so the message
  // ends without a detail.
  const std::vector<std::pair<std::function<void()>, QString>> faults = {
      {[] { throw std::bad_alloc(); }, "Korvane ran out of memory for this."},
      {[] { throw std::out_of_range("index 7 of 3"); }, "Korvane met an internal error: index 7 of 3"},
      {[] { throw 42; }, "Korvane met an internal error"},
  };
  for (const auto& [fault, told] : faults) {
    QString failure;
    // The job gets its own copy of the fault. The empty return is never reached, since each fault
    // throws; it is there for the declared return type.
    w.run_bg([fault = fault](const Progress&) -> std::any {
      fault();
      return {};
    }, {}, [&](const QString& text) { failure = text; });
    EXPECT_TRUE(failure.startsWith(told)) << failure.toStdString();
    EXPECT_FALSE(failure.contains("std::")) << failure.toStdString();
  }
}

TEST_F(WindowTest, AFailingDoneCallbackIsReportedAndTheWindowGoesOn) {
  MainWindow& w = open_window();
  prompts.then(QMessageBox::Ok);
  // The work itself succeeds and the error callback is empty; the throw comes from the done step,
  // and that message does carry the C++ type.
  w.run_bg(forty_two, [](const std::any&) { throw std::runtime_error("cannot show this"); }, {}, "Reading x.pdf");
  ASSERT_EQ(prompts.seen().size(), 1u);
  const QString text = prompts.seen()[0].text;
  EXPECT_TRUE(text.startsWith("Something went wrong while showing the result (std::runtime_error: cannot show this).\n\n"
                              "Please send this message to Marrowfinch support.\n\n"))
      << text.toStdString();
  EXPECT_TRUE(w.jobs().workers.empty());

  int later = 0;
  // A second job on the same window shows that the failed callback left the runner usable.
  w.run_bg(forty_two, [&](const std::any& r) { later = std::any_cast<int>(r); });
  EXPECT_EQ(later, 42);
}

TEST_F(WindowTest, ManualJobsFinishWhenTheTestSays) {
  app::services::set_job_mode(JobMode::Manual);
  MainWindow& w = open_window();
  std::vector<int> results;
  w.run_bg([](const Progress&) { return std::any(1); }, [&](const std::any& r) { results.push_back(std::any_cast<int>(r)); },
           {}, "first");
  w.run_bg([](const Progress&) { return std::any(2); }, [&](const std::any& r) { results.push_back(std::any_cast<int>(r)); },
           {}, "second");
  ASSERT_EQ(manual_jobs_waiting(), 2u);
  EXPECT_EQ(app::services::manual_job_title(1), "second");
  EXPECT_EQ(w.jobs().workers.size(), 2u);
  // Finishing index 1 first leaves the other job at index 0, and the results arrive as 2, 1: in
  // order of finishing, not of starting.
  finish_manual_job(1);
  finish_manual_job(0);
  EXPECT_EQ(results, (std::vector<int>{2, 1}));
  EXPECT_TRUE(w.jobs().workers.empty());
}

TEST_F(WindowTest, AManualJobFinishingAfterItsWindowClosedTouchesNothing) {
  app::services::set_job_mode(JobMode::Manual);
  open_window();
  bool called = false;
  window->run_bg(forty_two, [&](const std::any&) { called = true; });
  // The job outlives the window: one is still waiting afterwards, and finishing it must not call
  // back into the destroyed window.
  window.reset();
  ASSERT_EQ(manual_jobs_waiting(), 1u);
  finish_manual_job(0);
  EXPECT_FALSE(called);
  EXPECT_EQ(manual_jobs_waiting(), 0u);
}

TEST_F(WindowTest, AThreadStillRunningWhenTheWindowGoesIsWaitedForAndReachesNothing) {
  app::services::set_job_mode(JobMode::Threads);
  open_window();
  // Starts at 0, so the job blocks in acquire until the test releases it. That guarantees it is
  // still running when the window is destroyed.
  std::binary_semaphore release(0);
  std::atomic<bool> finished = false;
  bool called = false;
  window->run_bg(
      [&](const Progress& progress) {
        release.acquire();
        progress("late line");
        finished = true;
        return std::any(1);
      },
      [&](const std::any&) { called = true; }, [&](const QString&) { called = true; }, "Posting to Tally");
  // The reset comes before the release, so destroying the window must not wait for the thread; if
  // it did, both would wait for ever.
  window.reset();
  release.release();
  // The thread uses the semaphore and flags on this stack frame by reference, so it must have
  // ended before the test returns. A result of 0 means none was left running after at most 60
  // seconds.
  EXPECT_EQ(app::services::JobRunner::wait_for_running(60000), 0);
  QCoreApplication::processEvents();
  // processEvents leaves deferred deletes alone when no event loop is running, so they are sent
  // explicitly. Any late callback would have shown itself by now.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(finished);
  EXPECT_FALSE(called);
}

TEST_F(WindowTest, ThreadedJobsReportOnTheWindowThread) {
  app::services::set_job_mode(JobMode::Threads);
  MainWindow& w = open_window();
  std::optional<int> got;
  bool on_window_thread = false;
  w.run_bg(forty_two, [&](const std::any& r) {
    got = std::any_cast<int>(r);
    on_window_thread = QThread::currentThread() == qApp->thread();
  });
  // Waiting has to spin the event loop, as the callback is delivered on this thread. It also waits
  // for the workers list to empty, which happens after the callback returns.
  EXPECT_TRUE(QTest::qWaitFor([&] { return got.has_value() && w.jobs().workers.empty(); }, 60000));
  EXPECT_EQ(got, 42);
  EXPECT_TRUE(on_window_thread);
}

TEST_F(WindowTest, AnErrorInAnEventHandlerIsLoggedAndTheProgramGoesOn) {
  // Opened before the fault, so that the entry read back below has a file to go to.
  app::services::open_crash_log(home);
  MainWindow& w = open_window();
  auto* faulty = new Faulty;
  faulty->setParent(w.centralWidget());
  prompts.then(QMessageBox::Ok);
  // The exception has to be caught on its way out of the event dispatch, or it would surface here
  // and end the test.
  QTest::keyClick(faulty, Qt::Key_A);
  QCoreApplication::processEvents();  // the short message comes one turn later
  ASSERT_EQ(prompts.seen().size(), 1u);
  EXPECT_TRUE(prompts.seen()[0].text.contains("handler broke"));
  QFile log(app::services::crash_log_path());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(log.readAll().contains("UNHANDLED ERROR (event handler)"));

  w.nav(2);  // still working
  EXPECT_EQ(w.frame().page_title->text(), "Settings");
}
