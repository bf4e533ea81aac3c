#pragma once
// Which whole readings of a statement PDF to make, and which one to return:
// the text layer, the text layer with wider letter spacing, OCR of every page
// (only when some page's text layer could not be used and not every page was
// read by OCR already).
#include <QString>
#include <optional>

#include "zel/statement/models.h"

namespace zel::extractor {

// Throws when the PDF cannot be read in the first reading, and RuntimeError
// when a scanned PDF cannot be read by the OCR engine at all.
models::Statement _extract_all(const QString& pdf_path, const std::optional<QString>& password, const QString& ocr,
                               int dpi, const std::optional<QString>& tesseract_cmd, const QString& ocr_lang);

}  // namespace zel::extractor
