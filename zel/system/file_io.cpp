#include "zel/system/file_io.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "zel/errors.h"

namespace zel::file_io {

QByteArray read_bytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw OSError(QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    throw OSError(QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
  return bytes;
}

void write_atomic(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw OSError(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
}

QString set_aside(const QString& path, const QString& reason) {
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString target = QStringLiteral("%1.%2-%3").arg(path, reason, stamp);
  for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
    target = QStringLiteral("%1.%2-%3-%4").arg(path, reason, stamp).arg(n);
  if (!QFile::rename(path, target))
    throw OSError(QStringLiteral("Cannot set aside %1").arg(QDir::toNativeSeparators(path)));
  return target;
}

QString real_path(const QString& path) {
  const QFileInfo info(path);
  const QString canonical = info.canonicalFilePath();
  if (!canonical.isEmpty()) return canonical;
  const QFileInfo parent(info.absolutePath());
  if (parent.absoluteFilePath() == info.absoluteFilePath()) return info.absoluteFilePath();
  return QDir(real_path(parent.absoluteFilePath())).filePath(info.fileName());
}

}  // namespace zel::file_io
