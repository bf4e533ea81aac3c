#pragma once
// Starting the second program (tests/helpers/second_korvane.cpp) from a test
// whose source is given its path as KORVANE_SECOND_PROGRAM, and the core
// library's as KORVANE_CORE_LIBRARY.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <grp.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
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

// Whether every user may pass through each folder down to `path`.
inline bool every_user_reaches(const QString& path) {
  for (QString at = QFileInfo(path).absoluteFilePath();; at = QFileInfo(at).absolutePath()) {
    struct stat st {};
    if (::stat(QFile::encodeName(at).constData(), &st) != 0 || !(st.st_mode & S_IXOTH)) return false;
    if (at == QStringLiteral("/")) return true;
  }
}

// The folder holding a copy of the second program and the core library it
// runs on, where every user may run them: the build tree may lie in a folder
// other users cannot enter (a clone in a private folder). Empty when no such
// copy can be made here.
inline QString second_program_for_every_user() {
  static const QString folder = [] {
    static QTemporaryDir made(QDir(QDir::tempPath()).filePath(QStringLiteral("korvane-second-XXXXXX")));
    if (!made.isValid() || ::chmod(QFile::encodeName(made.path()).constData(), 0755) != 0) return QString();
    for (const QString& file : {QStringLiteral(KORVANE_SECOND_PROGRAM), QStringLiteral(KORVANE_CORE_LIBRARY)}) {
      const QString copy = QDir(made.path()).filePath(QFileInfo(file).fileName());
      if (!QFile::copy(file, copy) || ::chmod(QFile::encodeName(copy).constData(), 0755) != 0) return QString();
    }
    return every_user_reaches(made.path()) ? made.path() : QString();
  }();
  return folder;
}

// Why this test cannot run a program as another user; none when it can.
inline std::optional<QString> why_no_second_user() {
  if (::geteuid() != 0) return QStringLiteral("only root can run a program as another user");
  if (!every_user_reaches(QDir::tempPath()))
    return QStringLiteral("another user cannot reach the temporary folder %1").arg(QDir::tempPath());
  if (second_program_for_every_user().isEmpty())
    return QStringLiteral("the second program cannot be copied where another user may run it");
  return std::nullopt;
}

// The second program started with `args` as the user `uid` (with the group of
// that number and no other), from its copy every user may run (see
// why_no_second_user), and running; only a test run as root can.
inline std::unique_ptr<QProcess> start_second_as(uid_t uid, const QStringList& args) {
  auto p = std::make_unique<QProcess>();
  const QString folder = second_program_for_every_user();
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("LD_LIBRARY_PATH"), folder);
  p->setProcessEnvironment(environment);
  p->setChildProcessModifier([uid] {
    if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(97);
  });
  p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p->start(QDir(folder).filePath(QFileInfo(QStringLiteral(KORVANE_SECOND_PROGRAM)).fileName()), args);
  EXPECT_TRUE(p->waitForStarted(60000));
  return p;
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
