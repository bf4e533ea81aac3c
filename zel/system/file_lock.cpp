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

// What the holder writes into the lock file, for the message of a program
// kept out: its process, its name and its computer, a line each. Only a
// message reads it; the lock itself is the operating system's.
QByteArray holder_text() {
  QString program = QCoreApplication::applicationName();
  if (program.isEmpty()) program = QStringLiteral("Korvane");
  return QStringLiteral("%1\n%2\n%3\n")
      .arg(QCoreApplication::applicationPid())
      .arg(program, QSysInfo::machineHostName())
      .toUtf8();
}

}  // namespace

FileLock::FileLock(QString path, bool every_user) : path_(std::move(path)), every_user_(every_user) {}

FileLock::~FileLock() {
  if (file_ == winproc::NO_LOCK_FILE) return;
  // The name goes before the lock does, so that it never names a program
  // that no longer holds it.
  if (held_) winproc::rewrite_lock_file(file_, QByteArray());
  winproc::close_lock_file(file_);
}

bool FileLock::take(std::chrono::milliseconds wait) {
  if (held_) return true;
  busy_ = false;
  if (file_ == winproc::NO_LOCK_FILE) {
    if (!winproc::make_lock_folder(QFileInfo(path_).absolutePath(), every_user_, error_)) return false;
    file_ = winproc::open_lock_file(path_, every_user_, error_);
    if (file_ == winproc::NO_LOCK_FILE) return false;
  }
  const QDeadlineTimer deadline(wait);
  for (;;) {
    switch (winproc::try_lock(file_, error_)) {
      case winproc::LockTry::Taken:
        held_ = true;
        busy_ = false;
        // Opened for reading only (another user's file), it keeps no name.
        winproc::rewrite_lock_file(file_, holder_text());
        return true;
      case winproc::LockTry::Failed:
        busy_ = false;
        return false;
      case winproc::LockTry::Busy:
        busy_ = true;
        if (deadline.hasExpired()) return false;
        QThread::msleep(RETRY_MS);
    }
  }
}

QString FileLock::why_not() const {
  const QString file = QDir::toNativeSeparators(path_);
  if (!busy_)
    return QStringLiteral("the lock file %1 cannot be used (%2), so Korvane cannot tell whether a program holds it")
        .arg(file, error_);
  QFile info(path_);
  const QStringList lines = info.open(QIODevice::ReadOnly) ? QString::fromUtf8(info.read(4096)).split(u'\n')
                                                           : QStringList();
  bool numbered = false;
  const qint64 pid = lines.value(0).toLongLong(&numbered);
  if (!numbered || lines.size() < 3) return QStringLiteral("another program holds the lock file %1").arg(file);
  const QString program = lines[1].trimmed().isEmpty() ? QStringLiteral("another program") : lines[1].trimmed();
  const QString host = lines[2].trimmed();
  const QString where = host.isEmpty() || host == QSysInfo::machineHostName() ? QStringLiteral("on this computer")
                                                                            : QStringLiteral("on ") + host;
  return QStringLiteral("%1 (process %2) %3 holds the lock file %4").arg(program).arg(pid).arg(where, file);
}

}  // namespace zel
