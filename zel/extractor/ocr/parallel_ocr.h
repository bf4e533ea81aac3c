#pragma once
// Reading many pages by OCR at once, within the free memory.
#include <QString>
#include <atomic>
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

// A reading of pages started before it is known to be wanted: once
// abandoned is set no page is drawn or read any more and the engine runs
// going are stopped (their pages fail). Its pages are not kept in the OCR
// cache: the caller keeps those it takes (_keep_in_cache). read, when given,
// is told of each page as it is read, on the thread that reads the pages,
// so that what it shows may decide whether the rest are wanted.
struct HeldPages {
  const std::atomic<bool>* abandoned = nullptr;
  std::function<void(int page, const PageOcrResult& result)> read;
  bool given_up() const { return abandoned && *abandoned; }
};

// Page index to its result; one entry for every requested page. Cache hits
// and progress events are handled on the calling thread. Throws only when a
// page's cache path cannot be found before reading starts. stretched: the
// reading's kept pages (see _ocr_page), or none; held: how a reading started
// ahead is held, or none.
std::map<int, PageOcrResult> ocr_pages(const QString& pdf_path, const std::vector<int>& pages, int dpi, int med,
                                       const std::optional<QString>& tesseract_cmd,
                                       const std::optional<QString>& password, const QString& lang,
                                       const QString& label = {}, StretchedPages* stretched = nullptr,
                                       const HeldPages* held = nullptr);

// Keeps the pages read (those without a failure) in the OCR cache, as
// ocr_pages keeps the pages of a reading not held.
void _keep_in_cache(const QString& pdf_path, const std::map<int, PageOcrResult>& pages, int dpi, int med,
                    const QString& lang);

// Runs task(i) for every i in [0, count) on up to ocr_workers() threads and
// calls done(i) on the calling thread as each one ends, in the order they end.
// task must not throw; done may, and then the remaining tasks are abandoned
// (those running finish) before the failure reaches the caller.
void _on_ocr_workers(std::size_t count, const std::function<void(std::size_t)>& task,
                     const std::function<void(std::size_t)>& done);

// The same on up to threads threads.
void _on_threads(std::size_t count, int threads, const std::function<void(std::size_t)>& task,
                 const std::function<void(std::size_t)>& done);

// The same on cut_workers() threads, for tasks whose engine runs read cuts
// of pages (narration strips, stacked amount cells) and that hold no whole
// page in memory while the engine reads.
void _on_cut_workers(std::size_t count, const std::function<void(std::size_t)>& task,
                     const std::function<void(std::size_t)>& done);

// The same for tasks that wait on an engine run, each in three parts: a
// worker runs prepare(i), then read(i) (the engine run) on a thread of its
// own while it prepares its next task, so that one engine run follows
// another on each worker without a pause. beside(i), what need not delay an
// engine run, runs on the worker once read(i) has started, or right after
// prepare(i) while the worker's previous read still runs. Each worker runs
// one read at a time, and every worker's first task is prepared before any
// task ahead. prepare, read and beside must not throw; done as above.
void _on_ocr_workers_ahead(std::size_t count, const std::function<void(std::size_t)>& prepare,
                           const std::function<void(std::size_t)>& read,
                           const std::function<void(std::size_t)>& beside,
                           const std::function<void(std::size_t)>& done);

int ocr_workers();
// The engine runs over cuts of pages read at once: as many as the page
// workers' memory allows, where the processors have room for them, never
// fewer than the page workers.
int cut_workers();
int _cut_worker_count(int page_workers, std::optional<int> processors);
// The worker count from the processor count and the free memory (MB).
int _worker_count(std::optional<int> processors, std::optional<double> free_mb);
std::optional<double> _free_memory_mb();

}  // namespace zel::extractor
