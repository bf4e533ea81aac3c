// The lock of a lock file between processes and threads: the operating
// system's, so that only a living holder keeps another out, whatever the
// file holds; and a message that names the file and says whether a program
// holds it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/qt_print.h"
#include "tests/support/second_program.h"
#include "zel/system/file_lock.h"
#include "zel/system/winproc_lock.h"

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
  EXPECT_EQ(lock.why_not(), QStringLiteral("the lock file %1 is held; the file says by second_korvane (process %2) of "
                                           "the user %3 on this computer")
                                .arg(QDir::toNativeSeparators(file))
                                .arg(other->processId())
                                .arg(zel::winproc::user_name()));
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
    EXPECT_TRUE(second.why_not().contains(QStringLiteral("(process %1) of the user")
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

// What a lock file says of its holder is what its last writer wrote, and
// whoever may write the file may write anything there: it is told as the
// file's claim, without control or direction characters or endless text.
TEST_F(FileLockTest, WhatTheFileSaysOfItsHolderIsToldAsItsClaim) {
  const QString file = at(QStringLiteral("posting.lock"));
  const QString shown = QDir::toNativeSeparators(file);
  auto other = test_support::holding(file, 0);
  struct Case {
    QByteArray says;
    QString told;
  };
  const Case cases[] = {
      {"4242\nTally\xE2\x80\xAE Prime\x07\nBANK-SERVER\nmanager\n",
       QStringLiteral("the lock file %1 is held; the file says by Tally Prime (process 4242) of the user manager on the "
                      "computer BANK-SERVER")},
      {"77\n\n\n", QStringLiteral("the lock file %1 is held; the file says by a program (process 77) on this computer")},
      {"5\n" + QByteArray(300, 'x') + "\n\n",
       QStringLiteral("the lock file %1 is held; the file says by ") + QString(64, u'x') +
           QStringLiteral(" (process 5) on this computer")},
      {"", QStringLiteral("the lock file %1 is held by another program")},
      {"Korvane\n4242\nACCOUNTS-PC\n", QStringLiteral("the lock file %1 is held by another program")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says.toStdString());
    write(file, c.says);
    zel::FileLock lock(file);
    EXPECT_FALSE(lock.take(0ms));
    EXPECT_EQ(lock.why_not(), c.told.arg(shown));
  }
  other->kill();
  ASSERT_TRUE(other->waitForFinished(10000));
}

// A lock file removed, or replaced by another file, while a program holds
// it: another taker makes a fresh file and locks that. A program that had
// the old file open, waiting for its holder, must not lock it once the
// holder is gone, as the lock now is the fresh file's; and the old holder
// can tell that it lost the lock.
TEST_F(FileLockTest, ALockFileRemovedWhileHeldGivesNoSecondHolder) {
  const QString file = at(QStringLiteral("posting.lock"));
  for (const bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "replaced" : "removed");
    auto first = std::make_unique<zel::FileLock>(file);
    ASSERT_TRUE(first->take(0ms));
    EXPECT_TRUE(first->still_held());
    zel::FileLock waiting(file);
    EXPECT_FALSE(waiting.take(0ms));
    if (replaced) {
      write(at(QStringLiteral("new.lock")), "");
      ASSERT_EQ(std::rename(QFile::encodeName(at(QStringLiteral("new.lock"))).constData(),
                            QFile::encodeName(file).constData()),
                0);
    } else {
      ASSERT_TRUE(QFile::remove(file));
    }
    EXPECT_FALSE(first->still_held());
    auto second = test_support::holding(file, 0);
    first.reset();
    EXPECT_FALSE(waiting.take(0ms)) << "locked the removed file beside the fresh file's holder";
    EXPECT_TRUE(waiting.busy());
    second->kill();
    ASSERT_TRUE(second->waitForFinished(10000));
    EXPECT_TRUE(waiting.take(0ms));
    EXPECT_TRUE(waiting.still_held());
  }
}

// The owner of a folder may remove any file in it, sticky bit or not: a
// folder every user shares keeps a lock only when it belongs to the system
// or to this user. Another user's is refused, naming the folder and its
// owner, and nothing is made in it.
TEST_F(FileLockTest, ASharedFolderOfAnotherUserIsRefusedAndNamesItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  constexpr uid_t STRANGER = 4242;
  ASSERT_EQ(::getpwuid(STRANGER), nullptr) << "the test needs a user id the system has no name for";
  struct Case {
    const char* name;
    uid_t owner;
    mode_t mode;
    bool taken;
  };
  const Case cases[] = {
      {"the system's, sticky", 0, 01777, true},
      {"the system's, closed to others", 0, 0755, true},
      {"another user's, sticky", STRANGER, 01777, false},
      {"another user's, closed to others", STRANGER, 0755, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString folder = at(QString::fromLatin1(c.name));
    const QByteArray name = QFile::encodeName(folder);
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chown(name.constData(), c.owner, c.owner), 0);
    ASSERT_EQ(::chmod(name.constData(), c.mode), 0);
    zel::FileLock lock(QDir(folder).filePath(QStringLiteral("posting.lock")), true);
    EXPECT_EQ(lock.take(0ms), c.taken);
    if (c.taken) continue;
    EXPECT_EQ(lock.trouble(), zel::FileLock::Trouble::FolderNotSafe);
    EXPECT_EQ(lock.why_not(), QStringLiteral("the lock folder %1 belongs to the user with id 4242, who could remove a "
                                             "lock held in it; a lock folder every user shares is used only when it "
                                             "belongs to the system (root) or to you")
                                  .arg(QDir::toNativeSeparators(folder)));
    EXPECT_TRUE(QDir(folder).isEmpty());
  }
}

// What another user meets in lock folders: one it may not write in is told
// as that, never as a missing file; one that lets every user remove its
// files is refused; one of its own is made sticky and used, and so is one of
// the system's that holds the lock file already.
TEST_F(FileLockTest, AnotherUserIsToldWhatStandsInTheWayOfALock) {
  if (const auto why = test_support::why_no_second_user()) GTEST_SKIP() << why->toStdString();
  ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
  const auto folder_of = [](const QString& path, uid_t owner, mode_t mode) {
    const QByteArray name = QFile::encodeName(path);
    return QDir().mkpath(path) && ::chown(name.constData(), owner, owner) == 0 && ::chmod(name.constData(), mode) == 0;
  };
  struct Case {
    const char* name;
    QString lock;  // below the test's folder
    QString told;  // empty: taken
  };
  const QString closed = at(QStringLiteral("closed"));
  ASSERT_TRUE(folder_of(closed, 0, 0755));
  ASSERT_TRUE(folder_of(at(QStringLiteral("open")), 0, 0777));
  ASSERT_TRUE(folder_of(at(QStringLiteral("its own")), test_support::OTHER_USER, 0777));
  ASSERT_TRUE(folder_of(at(QStringLiteral("has the file")), 0, 0755));
  write(at(QStringLiteral("has the file/posting.lock")), "");
  ASSERT_EQ(::chmod(QFile::encodeName(at(QStringLiteral("has the file/posting.lock"))).constData(), 0666), 0);
  // The system's sticky folder with a lock file a stranger planted for nobody else to open.
  ASSERT_TRUE(folder_of(at(QStringLiteral("planted")), 0, 01777));
  const QString planted = at(QStringLiteral("planted/posting.lock"));
  write(planted, "");
  ASSERT_EQ(::chown(QFile::encodeName(planted).constData(), 4242, 4242), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(planted).constData(), 0600), 0);
  const Case cases[] = {
      {"no new file", QStringLiteral("closed/posting.lock"),
       QStringLiteral("refused: Korvane may not write in the lock folder %1").arg(QDir::toNativeSeparators(closed))},
      {"no new folder", QStringLiteral("closed/locks/posting.lock"),
       QStringLiteral("refused: Korvane may not write in the folder %1, so the lock folder %2 cannot be made")
           .arg(QDir::toNativeSeparators(closed), QDir::toNativeSeparators(at(QStringLiteral("closed/locks"))))},
      {"open to all without the sticky bit", QStringLiteral("open/posting.lock"),
       QStringLiteral("refused: the lock folder %1 lets every user remove any file in it (it has no sticky bit), so "
                      "they could remove a lock held in it")
           .arg(QDir::toNativeSeparators(at(QStringLiteral("open"))))},
      {"planted by another user", QStringLiteral("planted/posting.lock"),
       QStringLiteral("refused: the lock file %1 cannot be used: the user with id 4242 made it, and only they may "
                      "open it (its mode is 0600)")
           .arg(QDir::toNativeSeparators(planted))},
      {"its own", QStringLiteral("its own/posting.lock"), QString()},
      {"the system's with the file", QStringLiteral("has the file/posting.lock"), QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto other = test_support::start_second_as(test_support::OTHER_USER,
                                                {QStringLiteral("hold"), at(c.lock), QStringLiteral("1"),
                                                 QStringLiteral("shared")});
    ASSERT_TRUE(other->waitForFinished(10000));
    const QString said = QString::fromUtf8(other->readAllStandardOutput()).trimmed();
    EXPECT_EQ(said, c.told.isEmpty() ? QStringLiteral("held") : c.told);
  }
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(at(QStringLiteral("its own"))).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 01777u);
}
