#pragma once
// The OCR cache for the re-reads of small cuts of a page (heading bands,
// narration strips, amount cells): keyed by the cut's pixels and the engine's
// settings, so reading an unchanged page again needs no engine run for them.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>

namespace zel::extractor {

// Absent without a cache folder. args: every engine argument but the file
// names; engine: the engine command, whose version is part of the key.
std::optional<QString> _cut_cache_path(const QImage& cut, const QStringList& args, const QString& engine);
std::optional<QByteArray> _cut_cache_get(const QString& path);
// A folder or file that cannot be written is skipped: the cache only saves time.
void _cut_cache_put(const QString& path, const QByteArray& output);

}  // namespace zel::extractor
