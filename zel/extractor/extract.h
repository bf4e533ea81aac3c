#pragma once
// The statement reader's entry: one statement PDF in, one read statement out.
#include <QString>
#include <optional>

#include "zel/extractor/basics/events.h"
#include "zel/extractor/basics/stop.h"
#include "zel/statement/models.h"

namespace zel::extractor {

// ocr: "auto" (OCR only pages without a usable text layer), "always" or
// "never"; any other value acts as "auto". events receives the reading's
// progress lines ("§kind|field|...") on the calling thread. stop (none:
// the reading cannot be stopped) ends the reading soon after it is set,
// with Stopped or whatever the reading had come to. Not re-entrant: one
// reading at a time per process. Throws what the reading throws (an
// unreadable PDF, or RuntimeError for a scanned PDF no OCR pass can read).
models::Statement extract(const QString& pdf_path, const std::optional<QString>& password = std::nullopt,
                          const QString& ocr = QStringLiteral("auto"), int dpi = 300,
                          const std::optional<QString>& tesseract_cmd = std::nullopt,
                          const QString& ocr_lang = QStringLiteral("eng"), EventCallback events = nullptr,
                          const std::atomic<bool>* stop = nullptr);

}  // namespace zel::extractor
