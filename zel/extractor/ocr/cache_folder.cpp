/*
 * Keeps the process-wide OCR cache folder under a mutex, and gives the cache's users their age
 * limit, file writer and engine tag.
 */
#include "zel/extractor/ocr/cache_folder.h"

#include <QFileInfo>
#include <QMutex>

#include "zel/errors.h"
#include "zel/system/file_io.h"

namespace zel::extractor {

namespace {

constexpr int DEFAULT_DAYS = 30;

QMutex cache_mutex;
std::optional<QString> cache_dir;

}  // namespace

std::optional<QString> OCR_CACHE::dir() {
  QMutexLocker lock(&cache_mutex);
  // Copied out under the lock, so a later set_dir does not alter what the caller holds.
  return cache_dir;
}

void OCR_CACHE::set_dir(const std::optional<QString>& dir) {
  QMutexLocker lock(&cache_mutex);
  cache_dir = dir;
}

int OCR_CACHE::days() { return DEFAULT_DAYS; }

void _cache_write(const QString& path, const QByteArray& bytes) {
  if (!file_io::make_private_path(QFileInfo(path).absolutePath())) return;
  try {
    // An OSError ends the write quietly; other exceptions still reach the caller.
    file_io::write_atomic(path, bytes);
  } catch (const OSError&) {
  }
}

QString _engine_tag(const std::optional<EngineVersion>& version) {
  if (!version) return QStringLiteral("t0");
  // Major 5 and minor 3 give "t53".
  return QStringLiteral("t%1%2").arg(version->first).arg(version->second);
}

}  // namespace zel::extractor
