#pragma once
// What the two OCR caches (the pages' readings and the re-reads of small cuts)
// share: the folder of their files, how long a file is kept, and the marks of
// the reading and the engine that made a file, so that no file of an older
// reading or another engine is taken.
#include <QByteArray>
#include <QString>
#include <optional>

#include "zel/extractor/ocr/ocr_engine.h"

namespace zel::extractor {

// Raised when what a cached reading holds changes, so older files are not taken for it.
inline const QString OCR_ENGINE_VERSION = QStringLiteral("9");

// OCR_CACHE: "dir" (absent or empty: no caching) and "days" (age limit, 30).
namespace OCR_CACHE {
std::optional<QString> dir();
void set_dir(const std::optional<QString>& dir);
int days();
}  // namespace OCR_CACHE

// Writes one cache file whole, for the user alone. The cache only saves time:
// a folder or file that cannot be written is skipped, and a write that fails
// leaves no file behind to be believed.
void _cache_write(const QString& path, const QByteArray& bytes);

// "t" + major + minor of the engine, "t0" when unknown.
QString _engine_tag(const std::optional<EngineVersion>& version);

}  // namespace zel::extractor
