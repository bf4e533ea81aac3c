#pragma once
// One whole reading of a statement PDF: scanned pages are read up to four
// times with stronger clean-up where the running balance shows a problem, and
// the reading with the best quality score is kept, takes from the other
// attempts the runs of lines they prove where it fails, and is repaired.
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "zel/statement/models.h"

namespace zel::extractor {

// The OCR attempts: (median filter size, resolution or absent for the
// reading's own dpi).
extern const std::vector<std::pair<int, std::optional<int>>> OCR_PASSES;

models::Statement _best_reading(const QString& pdf_path, const std::optional<QString>& password, const QString& ocr,
                                int dpi, const std::optional<QString>& tesseract_cmd, const QString& ocr_lang);

// The pages (0-based, from need) to OCR again: those of lines not proven (as
// _lines_ok counts them), and the page before a page whose first line fails
// (and the page read before it, where the pages were read out of order); all
// of need when the reading has no lines; none when every failing line lies
// beyond need.
std::vector<int> _unclear_pages(const models::Statement& st, const std::vector<int>& need);

// Lines whose running balance checks out (not counting amounts taken from the
// balance change) plus schedule rows that check out.
int _lines_ok(const models::Statement& st);

}  // namespace zel::extractor
