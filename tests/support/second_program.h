#pragma once
// Starting the second program (tests/helpers/second_korvane.cpp) from a test
// whose source is given its path as KORVANE_SECOND_PROGRAM.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <grp.h>
#include <memory>
#include <unistd.h>
#include <utility>

namespace test_support {

// `p`, made ready to start, started as the second program with `args`, and running.
inline std::unique_ptr<QProcess> started_second(std::unique_ptr<QProcess> p, const QStringList& args) {
  p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p->start(QStringLiteral(KORVANE_SECOND_PROGRAM), args);
  EXPECT_TRUE(p->waitForStarted(60000));
  return p;
}

// The second program, started with `args` (and `environment`, else this
// program's) and running.
inline std::unique_ptr<QProcess> start_second(const QStringList& args,
                                              const QProcessEnvironment& environment = QProcessEnvironment()) {
  auto p = std::make_unique<QProcess>();
  if (!environment.isEmpty()) p->setProcessEnvironment(environment);
  return started_second(std::move(p), args);
}

// A user other than root that the system has, for tests of what another
// user meets ("nobody").
inline constexpr uid_t OTHER_USER = 65534;

// The second program started with `args` as the user `uid` (with the group of
// that number and no other), and running; only a test run as root can.
inline std::unique_ptr<QProcess> start_second_as(uid_t uid, const QStringList& args) {
  auto p = std::make_unique<QProcess>();
  p->setChildProcessModifier([uid] {
    if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(97);
  });
  return started_second(std::move(p), args);
}

// The second program holding the lock file `lock` for `ms` (0: until let_go
// or killed).
inline std::unique_ptr<QProcess> holding(const QString& lock, int ms) {
  auto p = start_second({QStringLiteral("hold"), lock, QString::number(ms)});
  EXPECT_TRUE(p->waitForReadyRead(60000));
  EXPECT_EQ(p->readLine().trimmed(), "held");
  return p;
}

// Has the second program, holding a lock with no time of its own, let go of
// it and end.
inline void let_go(QProcess& holder) { holder.closeWriteChannel(); }

// Waits for the second program to end of itself, successfully.
inline void finished(QProcess& p) {
  ASSERT_TRUE(p.state() == QProcess::NotRunning || p.waitForFinished(120000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString();
}

}  // namespace test_support
