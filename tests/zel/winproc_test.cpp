/*
 * Tests how child processes are launched, with real runs of small Unix commands such as sh, sleep
 * and nice. Creation options pass through a launcher's wrappers before a run, and last_options
 * shows what came out of them. The other tests follow a run to one of its ends: a result with exit
 * code and output, an error, a time limit, or abandonment by a flag or by an input supplier.
 */
#include "zel/system/winproc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <QFileInfo>
#include <QTemporaryDir>

#include "zel/errors.h"

using namespace zel::winproc;

namespace {

StartupInfo hidden() {
  StartupInfo si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  return si;
}

TEST(HiddenKwargs, CreationOptions) {
  struct Case {
    CreationOptions in;
    CreationOptions out;
    const char* why;
  };
  const StartupInfo normal{STARTF_USESHOWWINDOW, 1};
  // Flags and start-up information are filled in separately. 0x4000 gains CREATE_NO_WINDOW,
  // 0x08000000, and becomes 0x08004000, while DETACHED_PROCESS gains no flag but still gets the
  // hidden start-up information.
  const Case cases[] = {
      {{}, {CREATE_NO_WINDOW, hidden()}, "no options"},
      {{0u, std::nullopt}, {CREATE_NO_WINDOW, hidden()}, "zero flags"},
      {{0x4000u, std::nullopt}, {0x08004000u, hidden()}, "below normal priority"},
      {{DETACHED_PROCESS, std::nullopt}, {DETACHED_PROCESS, hidden()}, "detached keeps its flags"},
      {{std::nullopt, normal}, {CREATE_NO_WINDOW, normal}, "caller's start-up information stays"},
  };
  for (const Case& c : cases) {
    CreationOptions kw = c.in;
    // The options are changed in place and returned by reference, so the address must be the
    // caller's own.
    EXPECT_EQ(&_hidden_kwargs(kw), &kw);
    EXPECT_EQ(kw, c.out) << c.why;
  }
}

TEST(HideConsoleWindows, WrapsOnce) {
  Launcher launcher;
  EXPECT_TRUE(hide_console_windows(&launcher));
  // A repeated call also reports success, so callers need not check whether the launcher is
  // already wrapped.
  EXPECT_TRUE(hide_console_windows(&launcher));
  launcher.wrap([](CreationOptions& kw) { kw.creationflags = kw.creationflags.value_or(0) | 0x10; });
  launcher.start_and_wait(QStringLiteral("true"), {}, {}, 10000);
  // The newest wrapper runs first, then the hiding step, once.
  EXPECT_EQ(launcher.last_options(), (CreationOptions{0x10u | CREATE_NO_WINDOW, hidden()}));
  // The program's own launcher hides its children as soon as the core is loaded.
  EXPECT_TRUE(standard_launcher().marked("_zel_hidden"));
  standard_launcher().start_and_wait(QStringLiteral("true"), {}, {}, 10000);
  EXPECT_EQ(standard_launcher().last_options(), (CreationOptions{CREATE_NO_WINDOW, hidden()}));
}

TEST(Launcher, BelowNormalPriorityRunsNiced) {
  Launcher launcher;
  const RunResult normal = launcher.start_and_wait(QStringLiteral("nice"), {}, {}, 10000);
  const RunResult low =
      launcher.start_and_wait(QStringLiteral("nice"), {}, {BELOW_NORMAL_PRIORITY_CLASS, std::nullopt}, 10000);
  // The system stops a niceness at 19, so a test run that is itself niced sees the cap.
  constexpr int MOST_NICE = 19;
  // Run without arguments, nice prints its own niceness. If the tests already run at 19, both runs
  // print 19, and without the cap the expected sum would be too high.
  EXPECT_EQ(low.output.trimmed().toInt(), std::min(MOST_NICE, normal.output.trimmed().toInt() + BELOW_NORMAL_NICE));
}

TEST(Launcher, FailuresAndTimeLimit) {
  Launcher launcher;
  EXPECT_THROW(launcher.start_and_wait(QStringLiteral("/no/such/program"), {}, {}, 10000), zel::OSError);
  EXPECT_THROW(launcher.start_and_wait(QStringLiteral("sleep"), {QStringLiteral("5")}, {}, 200), zel::OSError);
  // A non-zero exit is a result, not an exception. The last argument, true, brings the error
  // stream into the output beside the standard one.
  const RunResult r = launcher.start_and_wait(
      QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo out; echo err >&2; exit 4")}, {}, 10000, true);
  EXPECT_EQ(r.exit_code, 4);
  EXPECT_EQ(r.output, "out\nerr\n");
}

// A run whose result is no longer needed is stopped, not waited for; one
// never abandoned runs to its end as before.
TEST(Launcher, AbandonedRunsAreStopped) {
  Launcher launcher;
  std::atomic<bool> abandoned{false};
  std::thread giving_up([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    abandoned = true;
  });
  try {
    launcher.start_and_wait(QStringLiteral("sleep"), {QStringLiteral("60")}, {}, -1, false, &abandoned);
    ADD_FAILURE() << "an abandoned run was waited for";
  } catch (const zel::OSError& e) {
    // Other failures are also OSError, so the message is what shows that the flag ended this run.
    EXPECT_TRUE(e.message().contains(QStringLiteral("no longer needed"))) << e.message().toStdString();
  }
  // The thread writes to a local flag by reference and must be joined before either goes out of
  // scope; destroying a joinable std::thread ends the program.
  giving_up.join();
  const std::atomic<bool> kept{false};
  EXPECT_EQ(launcher.start_and_wait(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("sleep 0.3; echo done")},
                                    {}, 10000, false, &kept)
                .output,
            "done\n");
  // Passing a flag that stays false does not switch off the time limit: 300 ms still cuts off a
  // five-second sleep.
  EXPECT_THROW(launcher.start_and_wait(QStringLiteral("sleep"), {QStringLiteral("5")}, {}, 300, false, &kept),
               zel::OSError);
}

// A run fed once its input is ready has started meanwhile; one whose input
// is no longer needed is stopped.
TEST(Launcher, RunsFedOnceTheirInputIsReady) {
  const QTemporaryDir dir;
  const QString started = dir.filePath(QStringLiteral("started"));
  Launcher launcher;
  const RunResult r = launcher.start_and_feed(
      QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("touch '%1'; cat").arg(started)}, {}, 10000, nullptr,
      [&]() -> std::optional<QByteArray> {
        // Waits at most 100 times 50 ms, about five seconds, which stays inside the run's
        // ten-second limit. A launcher that asked for input before starting the child would get
        // "not started" here.
        for (int waited = 0; waited < 100 && !QFileInfo::exists(started); ++waited)
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return QFileInfo::exists(started) ? QByteArray("ready\n") : QByteArray("not started\n");
      });
  EXPECT_EQ(r.output, "ready\n");
  const auto begun = std::chrono::steady_clock::now();
  // An empty optional means the input is no longer needed. Closing the child's input alone would
  // end cat but leave sleep 60 running, so finishing under 30 seconds shows that the child was not
  // waited for.
  EXPECT_THROW(launcher.start_and_feed(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cat; sleep 60")},
                                       {}, -1, nullptr, [] { return std::optional<QByteArray>(); }),
               Abandoned);
  EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(30));
}

TEST(Launcher, ChildrenSeeEnvironmentChanges) {
  set_env("KORVANE_WINPROC_TEST", "one");
  EXPECT_EQ(env_value("KORVANE_WINPROC_TEST"), QByteArray("one"));
  Launcher launcher;
  const RunResult r = launcher.start_and_wait(
      QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo $KORVANE_WINPROC_TEST")}, {}, 10000);
  EXPECT_EQ(r.output, "one\n");
  EXPECT_FALSE(env_value("KORVANE_WINPROC_UNSET_VARIABLE"));
}

TEST(Platform, PathsAndMemory) {
  EXPECT_TRUE(executable_path().endsWith("zel_tests"));
  EXPECT_TRUE(core_module_path().contains("libzel"));
  // Asserted rather than expected, because the next line dereferences the value.
  ASSERT_TRUE(available_memory_bytes());
  EXPECT_GT(*available_memory_bytes(), 0);
}

}  // namespace
