#pragma once
// The OCR cache: one small JSON file per page and reading setting.
#include <QString>
#include <optional>

#include "zel/extractor/ocr/cache_folder.h"
#include "zel/extractor/ocr/ocr_engine.h"
#include "zel/extractor/ocr/page_ocr.h"

namespace zel::extractor {

// Absent without a cache folder; throws when the statement file cannot be examined.
std::optional<QString> _cache_path(const QString& pdf_path, int pno, int dpi, int med, const QString& lang);
// The first 16 hex digits of SHA-1 over "path|size|mtime-ns" of the statement file.
QString _cache_key(const QString& pdf_path);
std::optional<OcrPage> _cache_get(const QString& path);
void _cache_put(const QString& path, const OcrPage& page);
void _cache_cleanup();
// The file's JSON text: one line, ", " and ": " separators, \u escapes; "d"
// (the dropped words) is there only for a page that has them, "t" (the page's
// turn, see OcrPage) only for a page turned to be read.
QByteArray _cache_json(const OcrPage& page);

}  // namespace zel::extractor
