#pragma once
// The OCR cache: one small JSON file per page and reading setting.
#include <QString>
#include <optional>

#include "zel/extractor/ocr_engine.h"
#include "zel/extractor/page_ocr.h"

namespace zel::extractor {

// Raised when what a cached reading holds changes, so older files are not taken for it.
inline const QString OCR_ENGINE_VERSION = QStringLiteral("2");

// OCR_CACHE: "dir" (absent or empty: no caching) and "days" (age limit, 30).
namespace OCR_CACHE {
std::optional<QString> dir();
void set_dir(const std::optional<QString>& dir);
int days();
}  // namespace OCR_CACHE

// Absent without a cache folder; throws when the statement file cannot be examined.
std::optional<QString> _cache_path(const QString& pdf_path, int pno, int dpi, int med, const QString& lang);
// The first 16 hex digits of SHA-1 over "path|size|mtime-ns" of the statement file.
QString _cache_key(const QString& pdf_path);
// "t" + major + minor of the engine, "t0" when unknown.
QString _engine_tag(const std::optional<EngineVersion>& version);
std::optional<OcrPage> _cache_get(const QString& path);
void _cache_put(const QString& path, const std::vector<Word>& words, const std::vector<VRule>& rules,
                double turn = 0);
void _cache_cleanup();
// The file's JSON text: one line, ", " and ": " separators, \u escapes; "t"
// (the page's turn, see OcrPage) is there only for a page turned to be read.
QByteArray _cache_json(const std::vector<Word>& words, const std::vector<VRule>& rules, double turn = 0);

}  // namespace zel::extractor
