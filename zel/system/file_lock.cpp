#include "zel/system/file_lock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>

namespace zel {

namespace {

// A lock held for milliseconds at a time (a change of the register) is tried
// again soon rather than after a growing pause.
constexpr unsigned long RETRY_MS = 15;

// A lock file removed or replaced again each time it is locked is not one
// that can be held.
constexpr int MOST_REPLACED = 50;

// The longest text taken from a lock file into a message.
constexpr int CLAIM_LENGTH = 64;

// What the holder writes into the lock file, for the message of a program
// kept out: its process, its name, its computer and its user, a line each.
// Only a message reads it; the lock itself is the operating system's.
QByteArray holder_text() {
  QString program = QCoreApplication::applicationName();
  if (program.isEmpty()) program = QStringLiteral("Korvane");
  return QStringLiteral("%1\n%2\n%3\n%4\n")
      .arg(QCoreApplication::applicationPid())
      .arg(program, QSysInfo::machineHostName(), winproc::user_name())
      .toUtf8();
}

// A line of the lock file as a message may show it: whoever may write the
// file chose it, so no control or direction character and no endless text.
QString claim(const QString& line) {
  QString shown;
  for (const char32_t c : line.toUcs4())
    if (QChar::isPrint(c)) shown += QString::fromUcs4(&c, 1);
  return shown.simplified().left(CLAIM_LENGTH);
}

}  // namespace

FileLock::FileLock(QString path, bool every_user) : path_(std::move(path)), every_user_(every_user) {}

FileLock::~FileLock() {
  if (file_ == winproc::NO_LOCK_FILE) return;
  // The name goes before the lock does, so that it never names a program
  // that no longer holds it.
  if (held_) winproc::rewrite_lock_file(file_, QByteArray());
  close();
}

bool FileLock::open() {
  using winproc::FolderFault;
  FolderFault fault = winproc::make_lock_folder(QFileInfo(path_).absolutePath(), every_user_, error_);
  if (fault == FolderFault::None) file_ = winproc::open_lock_file(path_, every_user_, error_, fault);
  trouble_ = fault == FolderFault::None          ? Trouble::None
             : fault == FolderFault::NotWritable ? Trouble::FolderNotWritable
             : fault == FolderFault::NotSafe     ? Trouble::FolderNotSafe
             : fault == FolderFault::Foreign     ? Trouble::Foreign
                                                 : Trouble::Unusable;
  return file_ != winproc::NO_LOCK_FILE;
}

void FileLock::close() {
  winproc::close_lock_file(file_);
  file_ = winproc::NO_LOCK_FILE;
}

bool FileLock::take(std::chrono::milliseconds wait) {
  if (held_) return true;
  trouble_ = Trouble::None;
  const QDeadlineTimer deadline(wait);
  int replaced = 0;
  for (;;) {
    if (file_ == winproc::NO_LOCK_FILE && !open()) return false;
    switch (winproc::try_lock(file_, error_)) {
      case winproc::LockTry::Taken:
        // The file may have been removed since it was opened, and another
        // taker may hold the one put in its place: only that one is the lock.
        if (!winproc::is_file_at(file_, path_)) {
          close();
          if (++replaced < MOST_REPLACED) continue;
          error_ = QStringLiteral("it is removed or replaced each time it is locked");
          trouble_ = Trouble::Unusable;
          return false;
        }
        held_ = true;
        trouble_ = Trouble::None;
        // Opened for reading only (another user's file), it keeps no name.
        winproc::rewrite_lock_file(file_, holder_text());
        return true;
      case winproc::LockTry::Failed:
        trouble_ = Trouble::Unusable;
        return false;
      case winproc::LockTry::Busy:
        // Waited for even when its file is gone: its holder may still be
        // posting, and nobody could tell it apart from a new taker.
        trouble_ = Trouble::Busy;
        if (deadline.hasExpired()) return false;
        QThread::msleep(RETRY_MS);
    }
  }
}

bool FileLock::still_held() const { return held_ && winproc::is_file_at(file_, path_); }

QString FileLock::why_not() const {
  const QString file = QDir::toNativeSeparators(path_);
  switch (trouble_) {
    case Trouble::FolderNotWritable:
    case Trouble::FolderNotSafe:
      return error_;
    case Trouble::Busy:
      break;
    case Trouble::Foreign:
      return QStringLiteral("the lock file %1 cannot be used: %2").arg(file, error_);
    default:
      return QStringLiteral("the lock file %1 cannot be used (%2), so Korvane cannot tell whether a program holds it")
          .arg(file, error_);
  }
  QFile info(path_);
  const QStringList lines = info.open(QIODevice::ReadOnly) ? QString::fromUtf8(info.read(4096)).split(u'\n')
                                                           : QStringList();
  bool numbered = false;
  const qint64 pid = lines.value(0).trimmed().toLongLong(&numbered);
  if (!numbered || pid <= 0 || lines.size() < 3) return QStringLiteral("the lock file %1 is held by another program").arg(file);
  const QString program = claim(lines[1]).isEmpty() ? QStringLiteral("a program") : claim(lines[1]);
  const QString user = claim(lines.value(3));
  const QString host = claim(lines[2]);
  const QString where = host.isEmpty() || host == QSysInfo::machineHostName() ? QStringLiteral("on this computer")
                                                                            : QStringLiteral("on the computer ") + host;
  return QStringLiteral("the lock file %1 is held; the file says by %2 (process %3)%4 %5")
      .arg(file, program)
      .arg(pid)
      .arg(user.isEmpty() ? QString() : QStringLiteral(" of the user ") + user, where);
}

}  // namespace zel
