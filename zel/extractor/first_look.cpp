#include "zel/extractor/first_look.h"

#include "zel/extractor/extract_log.h"
#include "zel/extractor/heading_search.h"
#include "zel/extractor/image_ocr.h"
#include "zel/extractor/ocr_engine.h"
#include "zel/extractor/page_content.h"
#include "zel/extractor/page_ocr.h"
#include "zel/extractor/preprocess.h"
#include "zel/extractor/render.h"

namespace zel::extractor {

namespace {

// Fewer words than this, or a lower mean confidence, is too little to refuse a file on.
constexpr int FEWEST_WORDS = 10;
constexpr double LEAST_MEAN_CONFIDENCE = 70;
// A statement's top half shows more amounts than this (an opening balance and a first line at least).
constexpr int FEW_AMOUNTS = 1;

bool has_heading(const std::vector<Line>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (_try_header(lines, i)) return true;
  return false;
}

std::vector<Word> top_half_words(const QString& pdf_path, const std::optional<QString>& password, int pno,
                                 const QString& ocr_lang) {
  const QImage page = _stretched(_render_grey_page(pdf_path, pno, FIRST_LOOK_DPI, password));
  const QImage top = page.copy(0, 0, page.width(), (page.height() + 1) / 2);
  const QString options = QStringLiteral("--oem 1 --psm %1").arg(OCR_PSM);
  return _item_words(_engine_words(top, ocr_lang, options), FIRST_LOOK_DPI, {});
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

bool _first_look_not_a_statement(const QString& pdf_path, const std::optional<QString>& password,
                                 const std::vector<int>& pages, const std::optional<QString>& tesseract_cmd,
                                 const QString& ocr_lang) {
  if (pages.empty()) return false;
  try {
    const auto found = _find_tesseract(tesseract_cmd);
    if (!found || found->isEmpty() || !_engine_version(*found)) return false;
    set_engine_cmd(*found);
    _low_priority_tesseract();
    for (int pno : pages)
      if (!_looks_unlike_a_statement(top_half_words(pdf_path, password, pno, ocr_lang))) return false;
    return true;
  } catch (const std::exception& e) {
    qCDebug(extract_log, "first look skipped: %s", e.what());
    return false;
  }
}

}  // namespace zel::extractor
