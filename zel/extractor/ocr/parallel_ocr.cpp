#include "zel/extractor/ocr/parallel_ocr.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "zel/errors.h"
#include "zel/extractor/basics/events.h"
#include "zel/extractor/ocr/ocr_cache.h"
#include "zel/extractor/ocr/ocr_engine.h"
#include "zel/system/winproc.h"

namespace zel::extractor {

namespace {

constexpr int MAX_WORKERS = 4;
constexpr int ASSUMED_PROCESSORS = 2;
constexpr double MEMORY_RESERVE_MB = 1200;
constexpr double MEMORY_PER_WORKER_MB = 450;
constexpr int WITHOUT_MEMORY_FIGURE = 2;
constexpr double MB = 1048576.0;

QString failure_text(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const zel::Error& e) {
    return e.text();
  } catch (const std::exception& e) {
    return QStringLiteral("RuntimeError: ") + QString::fromLocal8Bit(e.what());
  } catch (...) {
    return QStringLiteral("RuntimeError: unknown failure");
  }
}

PageOcrResult failed(std::exception_ptr error) {
  PageOcrResult r;
  r.error_text = failure_text(error);
  r.error = std::move(error);
  return r;
}

struct Finished {
  int page = 0;
  std::optional<OcrPage> result;
  std::exception_ptr error;
};

}  // namespace

std::map<int, PageOcrResult> ocr_pages(const QString& pdf_path, const std::vector<int>& pages, int dpi, int med,
                                       const std::optional<QString>& tesseract_cmd,
                                       const std::optional<QString>& password, const QString& lang,
                                       const QString& label, StretchedPages* stretched) {
  _low_priority_tesseract();
  const QString shown = label.isEmpty() ? OCR_DEFAULT_LABEL : label;
  std::map<int, PageOcrResult> results;
  std::vector<int> todo;
  for (int page : pages) {
    const std::optional<QString> path = _cache_path(pdf_path, page, dpi, med, lang);
    std::optional<OcrPage> hit;
    if (path && QFileInfo::exists(*path)) hit = _cache_get(*path);
    if (hit)
      results[page] = PageOcrResult{std::move(*hit), nullptr, {}};
    else
      todo.push_back(page);
  }
  const int n = int(pages.size());
  int done = int(results.size());
  _ev(QStringLiteral("count"), done, n, shown);
  if (todo.empty()) return results;

  std::vector<Finished> finished(todo.size());
  _on_ocr_workers(
      todo.size(),
      [&](std::size_t i) {
        Finished& f = finished[i];
        f.page = todo[i];
        try {
          f.result = _ocr_page(pdf_path, todo[i], dpi, tesseract_cmd, password, lang, false, med, stretched);
        } catch (...) {
          f.error = std::current_exception();
        }
      },
      [&](std::size_t i) {
        Finished& f = finished[i];
        try {
          if (f.error) std::rethrow_exception(f.error);
          if (const std::optional<QString> path = _cache_path(pdf_path, f.page, dpi, med, lang))
            _cache_put(*path, *f.result);
          results[f.page] = PageOcrResult{std::move(*f.result), nullptr, {}};
        } catch (...) {
          results[f.page] = failed(std::current_exception());
        }
        _ev(QStringLiteral("count"), ++done, n, shown);
      });
  return results;
}

void _on_ocr_workers(std::size_t count, const std::function<void(std::size_t)>& task,
                     const std::function<void(std::size_t)>& done) {
  if (count == 0) return;
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::size_t> ended;
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t i = next++; i < count; i = next++) {
      task(i);
      std::lock_guard<std::mutex> lock(mutex);
      ended.push_back(i);
      ready.notify_one();
    }
  };
  const std::size_t pool_size = std::min(std::size_t(ocr_workers()), count);
  std::vector<std::thread> pool;
  // Joins on every way out, so no worker outlives what it reads.
  struct Joined {
    std::vector<std::thread>& threads;
    std::atomic<std::size_t>& next;
    std::size_t count;
    ~Joined() {
      next = count;
      for (std::thread& t : threads) t.join();
    }
  } joined{pool, next, count};
  for (std::size_t i = 0; i < pool_size; ++i) {
    try {
      pool.emplace_back(worker);
    } catch (...) {
      // Fewer threads still take every task from the shared index.
      if (pool.empty()) throw;
      break;
    }
  }
  for (std::size_t taken = 0; taken < count; ++taken) {
    std::size_t i = 0;
    {
      std::unique_lock<std::mutex> lock(mutex);
      ready.wait(lock, [&] { return !ended.empty(); });
      i = ended.front();
      ended.pop_front();
    }
    done(i);
  }
}

int _worker_count(std::optional<int> processors, std::optional<double> free_mb) {
  const int p = processors.value_or(ASSUMED_PROCESSORS);
  const int w = std::max(1, std::min(MAX_WORKERS, p - 1));
  if (!free_mb) return std::min(w, WITHOUT_MEMORY_FIGURE);
  const double by_memory = std::floor((*free_mb - MEMORY_RESERVE_MB) / MEMORY_PER_WORKER_MB);
  return std::max(1, int(std::min(double(w), by_memory)));
}

int ocr_workers() {
  static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
  if (const std::optional<QByteArray> env = winproc::env_value("KORVANE_OCR_WORKERS");
      env && digits.match(QString::fromLatin1(*env)).hasMatch()) {
    bool ok = false;
    const int v = env->toInt(&ok);
    if (ok) return std::max(1, v);
  }
  const unsigned hw = std::thread::hardware_concurrency();
  return _worker_count(hw ? std::optional<int>(int(hw)) : std::nullopt, _free_memory_mb());
}

std::optional<double> _free_memory_mb() {
  const std::optional<double> bytes = winproc::available_memory_bytes();
  if (!bytes) return std::nullopt;
  return *bytes / MB;
}

}  // namespace zel::extractor
