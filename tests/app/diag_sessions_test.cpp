/*
 * Checks the records that open and close a session, and the hooks that record an uncaught error
 * before the process dies. In the crash tests a child process re-runs the test, installs the hooks
 * over an earlier terminate handler and dies of an exception; the parent then reads what the child
 * left on disk. Both must use the same folder and key pair, which crash_place() hands over through
 * the environment. The last test calls the hooks directly, without ending the process.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/diag/diag.h"
#include "tests/support/fake_support.h"
#include "zel/system/diagcrypto.h"

using namespace app::diag;
using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> keys(const json& record) {
  std::vector<std::string> out;
  for (auto it = record.begin(); it != record.end(); ++it) out.push_back(it.key());
  return out;
}

// The folder and key shared by a crash test and the child process that
// re-runs it: the child must use the parent's, not make its own.
struct CrashPlace {
  fs::path folder;
  QString priv, pub;
};

// The parent arrives first, finds the variable unset and stores its folder and keys. The child
// inherits them and skips that step. The keys must be shared here, because the child seals the log
// and the parent opens it.
CrashPlace crash_place(const QTemporaryDir& tmp) {
  if (!qEnvironmentVariableIsSet("KORVANE_DIAG_HOOK_DIR")) {
    const auto [priv, pub] = zel::diagcrypto::new_keypair();
    qputenv("KORVANE_DIAG_HOOK_DIR", tmp.path().toUtf8());
    qputenv("KORVANE_DIAG_HOOK_KEYS", (priv + " " + pub).toUtf8());
  }
  const QStringList keys = QString::fromUtf8(qgetenv("KORVANE_DIAG_HOOK_KEYS")).split(' ');
  return {fs::path(qgetenv("KORVANE_DIAG_HOOK_DIR").toStdString()) / "diag", keys[0], keys[1]};
}

// Must run after each crash test: the next one would otherwise take over a folder that has been
// deleted together with its QTemporaryDir.
void forget_crash_place() {
  qunsetenv("KORVANE_DIAG_HOOK_DIR");
  qunsetenv("KORVANE_DIAG_HOOK_KEYS");
}

// Stands for the program's own crash-log handler that was there before ours.
fs::path marker_path;
// A terminate handler takes no arguments, so the path reaches it through a global variable.
void previous_handler() {
  // The unnamed stream is destroyed at the end of this statement, which puts the text on disk.
  // That matters because _exit runs no destructors and flushes no streams.
  std::ofstream(marker_path) << "crash log written";
  // The unusual exit code shows the parent that this handler was reached; a plain abort would end
  // in a signal.
  _exit(7);
}

std::shared_ptr<Diag> hooked_logger(const CrashPlace& place) {
  Options o;
  o.folder = place.folder;
  o.public_key_hex = place.pub;
  auto d = Diag::create(o);
  marker_path = place.folder / "previous.txt";
  // Has to come before install_crash_hooks(), which is to find this handler in place and pass
  // control on to it. In the other order it would replace our hook and nothing would be recorded.
  std::set_terminate(previous_handler);
  d->install_crash_hooks();
  return d;
}

void raise_boom() { throw std::runtime_error("boom"); }
// Nothing can catch what leaves a noexcept function: the error goes uncaught.
void throw_uncaught() noexcept {
  // Calling through a volatile pointer keeps the compiler from working out in advance that the
  // call throws.
  void (*volatile raise)() = raise_boom;
  raise();
}

}  // namespace

TEST(DiagSessions, StartAndEndRecordsCarryTheEnvironmentAndTheDropCounts) {
  QTemporaryDir tmp;
  const auto [priv, pub] = zel::diagcrypto::new_keypair();
  Options o;
  o.folder = fs::path(tmp.path().toStdString()) / "diag";
  o.public_key_hex = pub;
  // With room for one record, the counts are exact: the writer holds "taken", "queued" fills the
  // queue, and the three that follow are dropped.
  o.max_queue = 1;
  auto d = Diag::create(o);
  {
    std::unique_lock hold(d->lock());
    d->event("taken");
    while (d->queued() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    d->event("queued");
    for (int i = 0; i < 3; ++i) d->event("dropped");
  }
  d->flush();
  d->start_session({{"screen", "1920x1080"}});
  d->flush();
  d->event("written");  // fits: the queue is empty again
  d->flush();  // the queue holds one record: make room for the end record
  // No flush() follows: end_session() itself waits for its record and rotates the log, so the
  // records are read from the outbox.
  d->end_session({{"active_s", 12}, {"pdfs", 1}});

  EXPECT_FALSE(fs::exists(o.folder / "current.log"));
  const json state = d->state();
  std::vector<std::string> batches;
  for (auto it = state.begin(); it != state.end(); ++it)
    if (it.key()[0] != '_') batches.push_back(it.key());
  ASSERT_EQ(batches.size(), 1u);
  const auto records = test_support::open_sealed_file((o.folder / "outbox" / (batches[0] + ".batch")).string(), priv);
  // In order: taken, queued, session_start, written, session_end.
  ASSERT_EQ(records.size(), 5u);
  const json& start = records[2];
  EXPECT_EQ(start["k"], "session_start");
  // The environment comes first, then the caller's own fields, then the fixed ones.
  EXPECT_EQ(keys(start), (std::vector<std::string>{"os", "runtime_version", "level", "mem_mb", "dropped_before",
                                                   "screen", "t", "s", "v", "k"}));
  EXPECT_NE(start["os"].get<std::string>().find("linux"), std::string::npos);
  EXPECT_EQ(start["runtime_version"].get<std::string>().rfind("Qt 6.", 0), 0u);
  EXPECT_EQ(start["level"], "standard");
  EXPECT_EQ(start["dropped_before"], 3);
  const json& end = records.back();
  EXPECT_EQ(end["k"], "session_end");
  EXPECT_EQ(keys(end), (std::vector<std::string>{"mem_mb", "dropped", "active_s", "pdfs", "t", "s", "v", "k"}));
  // Still 3: reporting the count at the start did not reset it, and nothing was dropped since.
  EXPECT_EQ(end["dropped"], 3);
  EXPECT_EQ(state[batches[0]]["meta"]["usage"][d->session().toStdString()]["active_s"], 12);
  d->close();
}

TEST(DiagSessions, AnUncaughtErrorOnTheMainThreadIsRecordedAndTheCrashLogStillWritten) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  QTemporaryDir tmp;
  const CrashPlace place = crash_place(tmp);
  // The logger returned in the child is not kept, so the hooks must hold on to what they need by
  // themselves.
  EXPECT_EXIT(
      {
        hooked_logger(place);
        throw_uncaught();
      },
      ::testing::ExitedWithCode(7), "");
  forget_crash_place();
  std::ifstream marker(place.folder / "previous.txt");
  EXPECT_TRUE(marker.good());
  const auto records = test_support::open_sealed_file((place.folder / "current.log").string(), place.priv);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["k"], "error");
  EXPECT_EQ(records[0]["where"], "unhandled");
  EXPECT_EQ(records[0]["error"], "runtime_error");
  EXPECT_EQ(records[0]["message"], "boom");
}

TEST(DiagSessions, AnUncaughtErrorInAThreadNamesTheThread) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  QTemporaryDir tmp;
  const CrashPlace place = crash_place(tmp);
  EXPECT_EXIT(
      {
        hooked_logger(place);
        std::thread([] {
          // The name has to be set before the throw, as the hook puts it into "where". Linux
          // allows at most 15 characters.
          pthread_setname_np(pthread_self(), "post-job");
          throw_uncaught();
        }).join();
      },
      ::testing::ExitedWithCode(7), "");
  forget_crash_place();
  EXPECT_TRUE(fs::exists(place.folder / "previous.txt"));
  const auto records = test_support::open_sealed_file((place.folder / "current.log").string(), place.priv);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["where"], "thread post-job");
  EXPECT_EQ(records[0]["message"], "boom");
}

TEST(DiagSessions, TheHooksAreCalledDirectlyWithTheirWhere) {
  QTemporaryDir tmp;
  const auto [priv, pub] = zel::diagcrypto::new_keypair();
  Options o;
  o.folder = fs::path(tmp.path().toStdString()) / "diag";
  o.public_key_hex = pub;
  auto d = Diag::create(o);
  // No thread name is given, so a question mark takes its place in "where".
  d->thook(std::nullopt, std::make_exception_ptr(std::logic_error("x")));
  d->hook(std::make_exception_ptr(std::logic_error("y")));
  const auto records = test_support::open_sealed_file((o.folder / "current.log").string(), priv);
  ASSERT_EQ(records.size(), 2u);  // the main hook waited for both
  EXPECT_EQ(records[0]["where"], "thread ?");
  EXPECT_EQ(records[1]["where"], "unhandled");
  d->close();
}
