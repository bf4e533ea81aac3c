#pragma once
// Reading the narration column of pages whose text is drawn as shapes again,
// one strip per page, to recover garbled references and lost second lines.
#include <QString>
#include <optional>

#include "zel/models.h"

namespace zel::extractor {

// Replaces the narration of OCR lines on vector pages with the text the strip
// reading finds in the line's own row area, when that reading is surer or
// longer and not shorter. Dates and amounts are never touched. Returns the
// number of narrations replaced. Render and engine errors reach the caller;
// replacements made by then stay.
int _reread_narrations(models::Statement& st, const QString& pdf_path, const std::optional<QString>& password,
                       const std::optional<QString>& tesseract_cmd, int dpi = 300);

}  // namespace zel::extractor
