#include "zel/system/file_lock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>

namespace zel {

namespace {

// Qt's own wait backs off to seconds between tries; a lock held for
// milliseconds at a time is tried again at once instead.
constexpr unsigned long RETRY_MS = 15;

}  // namespace

FileLock::FileLock(const QString& path) : lock_(path) {
  // Qt's default counts a lock older than 30 s as abandoned, but a posting of
  // a long statement holds it longer: only a holder that has died frees it.
  lock_.setStaleLockTime(0);
}

bool FileLock::take(std::chrono::milliseconds wait) {
  QDir().mkpath(QFileInfo(lock_.fileName()).absolutePath());
  const QDeadlineTimer deadline(wait);
  while (!lock_.tryLock(0)) {
    if (!busy() || deadline.hasExpired()) return false;
    QThread::msleep(RETRY_MS);
  }
  return true;
}

QString FileLock::why_not() const {
  const QString file = QDir::toNativeSeparators(lock_.fileName());
  if (!busy())
    return QStringLiteral("the lock file %1 cannot be made there").arg(file);
  qint64 pid = 0;
  QString host, program;
  if (!lock_.getLockInfo(&pid, &host, &program)) return QStringLiteral("another program holds %1").arg(file);
  const QString who = program.isEmpty() ? QStringLiteral("another program") : program;
  const QString where = host.isEmpty() || host == QSysInfo::machineHostName() ? QStringLiteral("on this computer")
                                                                            : QStringLiteral("on ") + host;
  return QStringLiteral("%1 (process %2) %3 holds it").arg(who).arg(pid).arg(where);
}

}  // namespace zel
