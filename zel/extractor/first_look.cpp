#include "zel/extractor/first_look.h"

#include <algorithm>
#include <cmath>

#include "zel/extractor/extract_log.h"
#include "zel/extractor/heading_search.h"
#include "zel/extractor/image_ocr.h"
#include "zel/extractor/ocr_engine.h"
#include "zel/extractor/page_content.h"
#include "zel/extractor/page_images.h"
#include "zel/extractor/page_ocr.h"
#include "zel/extractor/preprocess.h"

namespace zel::extractor {

namespace {

// Fewer words than this, or a lower mean confidence, is too little to refuse a file on.
constexpr int FEWEST_WORDS = 10;
constexpr double LEAST_MEAN_CONFIDENCE = 70;
// A statement's top half shows more amounts than this (an opening balance and a first line at least).
constexpr int FEW_AMOUNTS = 1;

// The look ends halfway down the page, often just below the table's heading,
// before the rows that would name its date column.
bool has_heading(const std::vector<Line>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (_try_header(lines, i) || _heading_awaiting_its_rows(lines[i])) return true;
  return false;
}

std::vector<Word> top_half_words(StretchedPages& stretched, int dpi, int pno, const QString& ocr_lang) {
  const QImage page = stretched.get(pno, dpi);
  const int look_dpi = std::min(dpi, FIRST_LOOK_DPI);
  const int top = (page.height() + 1) / 2;
  // The top half read in place, without a copy of it.
  const QImage half(page.constBits(), page.width(), top, page.bytesPerLine(), QImage::Format_Grayscale8);
  const auto at_look = [&](int pixels) { return std::max(1, int(std::lround(double(pixels) * look_dpi / dpi))); };
  const QImage look = look_dpi == dpi ? half : _reduced(half, at_look(page.width()), at_look(top));
  const QString options = QStringLiteral("--oem 1 --psm %1").arg(OCR_PSM);
  return _item_words(_engine_words(look, ocr_lang, options), look_dpi, {});
}

}  // namespace

bool _looks_unlike_a_statement(const std::vector<Word>& words) {
  if (int(words.size()) < FEWEST_WORDS) return false;
  double confidence = 0;
  for (const Word& w : words) confidence += w.conf;
  if (confidence / double(words.size()) < LEAST_MEAN_CONFIDENCE) return false;
  const std::vector<Line> lines = _group_lines(words);
  return page_content(words).amounts <= FEW_AMOUNTS && dated_lines(lines) == 0 && !has_heading(lines);
}

bool _first_look_not_a_statement(StretchedPages& stretched, int dpi, const std::vector<int>& pages,
                                 const std::optional<QString>& tesseract_cmd, const QString& ocr_lang) {
  if (pages.empty()) return false;
  try {
    const auto found = _find_tesseract(tesseract_cmd);
    if (!found || found->isEmpty() || !_engine_version(*found)) return false;
    set_engine_cmd(*found);
    _low_priority_tesseract();
    for (int pno : pages)
      if (!_looks_unlike_a_statement(top_half_words(stretched, dpi, pno, ocr_lang))) return false;
    return true;
  } catch (const std::exception& e) {
    qCDebug(extract_log, "first look skipped: %s", e.what());
    return false;
  }
}

}  // namespace zel::extractor
