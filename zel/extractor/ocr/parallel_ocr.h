#pragma once
// Reading many pages by OCR at once, within the free memory.
#include <QString>
#include <cstddef>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "zel/extractor/ocr/page_ocr.h"

namespace zel::extractor {

inline const QString OCR_DEFAULT_LABEL = QStringLiteral("Reading scanned pages (OCR)");

// One page's entry: its words and rules, or the failure that stopped it.
struct PageOcrResult {
  OcrPage page;
  std::exception_ptr error;
  QString error_text;  // kind: message of the failure
  bool ok() const { return !error; }
};

// Pages OCR'd in advance: page index (from 0) -> its words and borders, or
// the failure of its OCR.
using PreOcr = std::map<int, PageOcrResult>;

// Page index to its result; one entry for every requested page. Cache hits
// and progress events are handled on the calling thread. Throws only when a
// page's cache path cannot be found before reading starts. stretched: the
// reading's kept pages (see _ocr_page), or none.
std::map<int, PageOcrResult> ocr_pages(const QString& pdf_path, const std::vector<int>& pages, int dpi, int med,
                                       const std::optional<QString>& tesseract_cmd,
                                       const std::optional<QString>& password, const QString& lang,
                                       const QString& label = {}, StretchedPages* stretched = nullptr);

// Runs task(i) for every i in [0, count) on up to ocr_workers() threads and
// calls done(i) on the calling thread as each one ends, in the order they end.
// task must not throw; done may, and then the remaining tasks are abandoned
// (those running finish) before the failure reaches the caller.
void _on_ocr_workers(std::size_t count, const std::function<void(std::size_t)>& task,
                     const std::function<void(std::size_t)>& done);

int ocr_workers();
// The worker count from the processor count and the free memory (MB).
int _worker_count(std::optional<int> processors, std::optional<double> free_mb);
std::optional<double> _free_memory_mb();

}  // namespace zel::extractor
