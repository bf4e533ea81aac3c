#pragma once
// What the fuzz targets share: the fuzzer's bytes as the program would
// receive them, and a scratch file for the readers that take a path.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace fuzz {

inline QByteArray bytes(const uint8_t* data, size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// Text as a reply or file decoded from UTF-8 arrives (bad bytes become U+FFFD).
inline QString text(const uint8_t* data, size_t size) { return QString::fromUtf8(bytes(data, size)); }

// A folder of this process under the temporary folder (several fuzzing
// processes may run side by side), emptied by each call.
inline QString fresh_scratch_dir() {
  const QString dir = QDir::tempPath() + QStringLiteral("/korvane-fuzz-%1").arg(QCoreApplication::applicationPid());
  QDir(dir).removeRecursively();
  if (!QDir().mkpath(dir)) qFatal("cannot make the scratch folder %s", qPrintable(dir));
  return dir;
}

inline QString scratch_path(const QString& name) {
  return QDir::tempPath() + QStringLiteral("/korvane-fuzz-%1/").arg(QCoreApplication::applicationPid()) + name;
}

inline QString write_scratch(const QString& name, const QByteArray& content) {
  const QString path = scratch_path(name);
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write the scratch file %s", qPrintable(path));
  file.write(content);
  file.close();
  return path;
}

}  // namespace fuzz
