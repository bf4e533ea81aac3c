// The lock of a lock file between processes and threads: the operating
// system's, so that only a living holder keeps another out, whatever the
// file holds; and a message that names the file and says whether a program
// holds it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "tests/support/second_program.h"
#include "zel/system/file_lock.h"

using namespace std::chrono_literals;

namespace {

class FileLockTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  QString at(const QString& name) const { return dir.filePath(name); }

  void write(const QString& path, const QByteArray& bytes) const {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  }

  QTemporaryDir dir;
};

}  // namespace

TEST_F(FileLockTest, ALivingHolderKeepsOthersOutAndIsNamed) {
  const QString file = at(QStringLiteral("posting.lock"));
  auto other = test_support::holding(file, 0);
  zel::FileLock lock(file);
  EXPECT_FALSE(lock.take(50ms));
  EXPECT_TRUE(lock.busy());
  EXPECT_EQ(lock.why_not(), QStringLiteral("second_korvane (process %1) on this computer holds the lock file %2")
                                .arg(other->processId())
                                .arg(QDir::toNativeSeparators(file)));
  other->kill();
  ASSERT_TRUE(other->waitForFinished(10000));
  EXPECT_TRUE(lock.take(0ms)) << "a holder killed with SIGKILL keeps nobody out";
}

// A writer killed half way leaves the file empty; one from another computer
// (a data folder on a network drive) or from a program long gone leaves its
// name. None of them holds the lock, so none keeps a taker out or waiting.
TEST_F(FileLockTest, WhatTheFileHoldsKeepsNobodyOut) {
  const QByteArray here = QSysInfo::machineHostName().toUtf8();
  for (const QByteArray& left : {QByteArray(), QByteArray("4242\nKorvane\nACCOUNTS-PC-2\n"),
                                 QByteArray("999999\nKorvane\n") + here + "\n", QByteArray("not a lock file")}) {
    SCOPED_TRACE(left.toStdString());
    const QString file = at(QStringLiteral("register.lock"));
    write(file, left);
    zel::FileLock lock(file);
    EXPECT_TRUE(lock.take(0ms));
  }
}

// Two windows of one program, or a window and its posting job, each open the
// file: they exclude each other as two programs do. Letting go clears the
// holder's name, so that it never names a program that no longer holds it.
TEST_F(FileLockTest, TwoHoldersInOneProgramExcludeEachOther) {
  const QString file = at(QStringLiteral("posting.lock"));
  {
    zel::FileLock first(file);
    ASSERT_TRUE(first.take(0ms));
    zel::FileLock second(file);
    EXPECT_FALSE(second.take(30ms));
    EXPECT_TRUE(second.busy());
    EXPECT_TRUE(second.why_not().contains(QStringLiteral("(process %1) on this computer holds the lock file")
                                              .arg(QCoreApplication::applicationPid())))
        << second.why_not().toStdString();
  }
  QFile left(file);
  ASSERT_TRUE(left.open(QIODevice::ReadOnly));
  EXPECT_TRUE(left.readAll().isEmpty());
  zel::FileLock again(file);
  EXPECT_TRUE(again.take(0ms));
}

// A lock that cannot be had says so and names the file: no program is said
// to hold it, and nothing in the link's or file's place is followed or written.
TEST_F(FileLockTest, ALockFileThatCannotBeUsedIsNamedAndNothingIsFollowed) {
  const QString victim = at(QStringLiteral("somebody's.txt"));
  write(victim, "kept");
  ASSERT_TRUE(QFile::link(victim, at(QStringLiteral("linked.lock"))));
  write(at(QStringLiteral("a file")), "x");
  QDir().mkpath(at(QStringLiteral("a folder.lock")));
  for (const QString& name : {QStringLiteral("linked.lock"), QStringLiteral("a file/posting.lock"),
                              QStringLiteral("a folder.lock")}) {
    SCOPED_TRACE(name.toStdString());
    zel::FileLock lock(at(name), true);
    EXPECT_FALSE(lock.take(0ms));
    EXPECT_FALSE(lock.busy());
    const QString why = lock.why_not();
    EXPECT_TRUE(why.startsWith(QStringLiteral("the lock file %1 cannot be used (").arg(QDir::toNativeSeparators(at(name)))))
        << why.toStdString();
    EXPECT_TRUE(why.endsWith(QStringLiteral("), so Korvane cannot tell whether a program holds it"))) << why.toStdString();
  }
  QFile kept(victim);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "kept");
}

// The folder every user of the computer shares takes anyone's lock files, and
// only a file's maker may remove it: nobody takes a lock away by deleting it.
TEST_F(FileLockTest, AFolderEveryUserSharesIsMadeOpenToAllAndSticky) {
  const QString folder = at(QStringLiteral("korvane-locks"));
  const QString file = QDir(folder).filePath(QStringLiteral("posting.lock"));
  zel::FileLock lock(file, true);
  ASSERT_TRUE(lock.take(0ms));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 01777u);
  ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666u);
}
