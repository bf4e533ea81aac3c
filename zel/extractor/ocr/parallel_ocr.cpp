#include "zel/extractor/ocr/parallel_ocr.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "zel/errors.h"
#include "zel/extractor/basics/events.h"
#include "zel/extractor/basics/stop.h"
#include "zel/extractor/images/page_images.h"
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
// An engine run over a cut of a page (a strip, a stack of cells) takes a
// fraction of a page run's memory: a worker's allowance holds this many.
constexpr int CUT_RUNS_PER_WORKER = 2;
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

// The first wave's turns at the drawing, which draws one page at a time:
// each page of it is drawn once those before it are, so that its pages begin
// their engine runs in the order they were asked for, however long each
// takes to come to its drawing.
class DrawingTurns {
 public:
  explicit DrawingTurns(std::size_t size) : size_(size) {}
  // Every task before task was claimed before it, and passes its turn.
  void wait(std::size_t task) {
    std::unique_lock<std::mutex> lock(mutex_);
    turned_.wait(lock, [&] { return task >= size_ || passed_ >= task; });
  }
  void pass(std::size_t task) {
    if (task >= size_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    passed_ = task + 1;
    turned_.notify_all();
  }

 private:
  const std::size_t size_;
  std::mutex mutex_;
  std::condition_variable turned_;
  std::size_t passed_ = 0;
};

// A task's turn at the drawing, passed on however the drawing ends.
class DrawingTurn {
 public:
  DrawingTurn(DrawingTurns& turns, std::size_t task) : turns_(turns), task_(task) { turns_.wait(task_); }
  ~DrawingTurn() { turns_.pass(task_); }
  DrawingTurn(const DrawingTurn&) = delete;
  DrawingTurn& operator=(const DrawingTurn&) = delete;

 private:
  DrawingTurns& turns_;
  const std::size_t task_;
};

}  // namespace

std::map<int, PageOcrResult> ocr_pages(const QString& pdf_path, const std::vector<int>& pages, int dpi, int med,
                                       const std::optional<QString>& tesseract_cmd,
                                       const std::optional<QString>& password, const QString& lang,
                                       const QString& label, StretchedPages* stretched, const HeldPages* held) {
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
  if (held && held->read)
    for (const auto& [page, result] : results) held->read(page, result);
  if (todo.empty()) return results;

  std::vector<Finished> finished(todo.size());
  std::vector<PreparedPage> prepared(todo.size());
  const auto failing = [&](std::size_t i, const auto& step) {
    if (finished[i].error) return;
    try {
      step();
    } catch (...) {
      finished[i].error = std::current_exception();
    }
  };
  const auto given_up = [held] {
    _stop_point();
    if (!held || !held->given_up()) return;
    throw RuntimeError(QStringLiteral("the page's reading is no longer needed"));
  };
  DrawingTurns turns(std::min(std::size_t(ocr_workers()), todo.size()));
  _on_ocr_workers_ahead(
      todo.size(),
      [&](std::size_t i) {
        finished[i].page = todo[i];
        if (stretched) {
          const DrawingTurn turn(turns, i);
          try {
            given_up();
            stretched->draw_ahead(todo[i], dpi, med);
          } catch (...) {
            // The page's preparing meets the failure again, and records it.
          }
        }
        failing(i, [&] {
          given_up();
          prepared[i] = _prepared_page(pdf_path, todo[i], dpi, tesseract_cmd, password, lang, false, med, stretched);
        });
      },
      [&](std::size_t i) {
        failing(i, [&] {
          given_up();
          finished[i].result = _read_prepared(prepared[i], held ? held->abandoned : nullptr);
        });
      },
      [&](std::size_t i) {
        // The cleaned page kept for the re-reads is packed while the engine
        // reads it; only a failing keep is lost (the re-reads make it again).
        try {
          _keep_cleaned(prepared[i]);
        } catch (...) {
        }
      },
      [&](std::size_t i) {
        Finished& f = finished[i];
        // Its image and word table go with it.
        prepared[i] = PreparedPage();
        // A stopped reading reads no further page: the pages still ahead are given up.
        _stop_point();
        try {
          if (f.error) std::rethrow_exception(f.error);
          if (const std::optional<QString> path = _cache_path(pdf_path, f.page, dpi, med, lang); path && !held)
            _cache_put(*path, *f.result);
          results[f.page] = PageOcrResult{std::move(*f.result), nullptr, {}};
        } catch (...) {
          results[f.page] = failed(std::current_exception());
        }
        _ev(QStringLiteral("count"), ++done, n, shown);
        if (held && held->read) held->read(f.page, results[f.page]);
      });
  return results;
}

void _keep_in_cache(const QString& pdf_path, const std::map<int, PageOcrResult>& pages, int dpi, int med,
                    const QString& lang) {
  for (const auto& [page, result] : pages) {
    if (!result.ok()) continue;
    try {
      if (const std::optional<QString> path = _cache_path(pdf_path, page, dpi, med, lang))
        _cache_put(*path, result.page);
    } catch (...) {
      // The cache only spares a later reading the engine.
    }
  }
}

namespace {

// Takes the index of the next task to run; count or more when none is left
// or the tasks were abandoned.
using Claim = std::function<std::size_t()>;
// Hands an ended task to the calling thread.
using Ended = std::function<void(std::size_t)>;

// Runs worker(claim, ended, abandoned) on up to ocr_workers() threads and
// done(i) on the calling thread for each task as it ends. A failing done
// abandons the remaining tasks; every thread is joined before it reaches the
// caller.
void on_workers(std::size_t count, int threads,
                const std::function<void(const Claim&, const Ended&, const std::atomic<bool>&)>& worker,
                const std::function<void(std::size_t)>& done) {
  if (count == 0) return;
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::size_t> ended;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> abandoned{false};
  const Claim claim = [&] { return next++; };
  const Ended end = [&](std::size_t i) {
    std::lock_guard<std::mutex> lock(mutex);
    ended.push_back(i);
    ready.notify_one();
  };
  const std::size_t pool_size = std::min(std::size_t(std::max(threads, 1)), count);
  std::vector<std::thread> pool;
  // Joins on every way out, so no worker outlives what it reads.
  struct Joined {
    std::vector<std::thread>& threads;
    std::atomic<std::size_t>& next;
    std::atomic<bool>& abandoned;
    std::size_t count;
    ~Joined() {
      abandoned = true;
      next = count;
      for (std::thread& t : threads) t.join();
    }
  } joined{pool, next, abandoned, count};
  for (std::size_t i = 0; i < pool_size; ++i) {
    try {
      pool.emplace_back([&] { worker(claim, end, abandoned); });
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

}  // namespace

void _on_threads(std::size_t count, int threads, const std::function<void(std::size_t)>& task,
                 const std::function<void(std::size_t)>& done) {
  on_workers(
      count, threads,
      [&](const Claim& claim, const Ended& ended, const std::atomic<bool>&) {
        for (std::size_t i = claim(); i < count; i = claim()) {
          task(i);
          ended(i);
        }
      },
      done);
}

void _on_ocr_workers(std::size_t count, const std::function<void(std::size_t)>& task,
                     const std::function<void(std::size_t)>& done) {
  _on_threads(count, ocr_workers(), task, done);
}

void _on_cut_workers(std::size_t count, const std::function<void(std::size_t)>& task,
                     const std::function<void(std::size_t)>& done) {
  _on_threads(count, cut_workers(), task, done);
}

namespace {

// The first task of every worker is prepared before any task ahead: the
// pages are drawn one at a time, and a page drawn ahead would keep an idle
// worker's first page, and its engine run, waiting.
class FirstWave {
 public:
  explicit FirstWave(std::size_t size) : size_(size) {}
  void prepared(std::size_t task) {
    if (task >= size_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (++prepared_ == size_) all_prepared_.notify_all();
  }
  // Every task of the first wave is claimed before a task ahead, and by a
  // worker that does not wait here, so the wait ends.
  void wait_before(std::size_t task) {
    if (task < size_) return;
    std::unique_lock<std::mutex> lock(mutex_);
    all_prepared_.wait(lock, [&] { return prepared_ == size_; });
  }

 private:
  const std::size_t size_;
  std::mutex mutex_;
  std::condition_variable all_prepared_;
  std::size_t prepared_ = 0;
};

}  // namespace

void _on_ocr_workers_ahead(std::size_t count, const std::function<void(std::size_t)>& prepare,
                           const std::function<void(std::size_t)>& read,
                           const std::function<void(std::size_t)>& beside,
                           const std::function<void(std::size_t)>& done) {
  FirstWave first_wave(std::min(std::size_t(ocr_workers()), count));
  const auto prepared = [&](std::size_t i) {
    first_wave.wait_before(i);
    prepare(i);
    first_wave.prepared(i);
  };
  on_workers(
      count, ocr_workers(),
      [&](const Claim& claim, const Ended& ended, const std::atomic<bool>& abandoned) {
        std::size_t i = claim();
        if (i >= count) return;
        prepared(i);
        bool done_beside = false;  // whether beside(i) ran
        // A task prepared when the tasks were abandoned is not read.
        while (!abandoned) {
          std::size_t next = count;
          bool next_done_beside = false;
          {
            std::atomic<bool> read_over{false};
            const auto reading_i = [&read, &read_over, i] {
              read(i);
              read_over = true;
            };
            std::jthread reading;
            try {
              reading = std::jthread(reading_i);
            } catch (const std::system_error&) {
              reading_i();  // without a thread to spare, the read comes first
            }
            if (!done_beside) beside(i);
            next = claim();
            if (next < count) {
              prepared(next);
              // The next task's beside runs now, beside the engine run still
              // going; when that run is over already, the next engine run
              // starts first.
              next_done_beside = !read_over;
              if (next_done_beside) beside(next);
            }
          }  // the read is over here, whatever happened meanwhile
          ended(i);
          if (next >= count) return;
          i = next;
          done_beside = next_done_beside;
        }
      },
      done);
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

int _cut_worker_count(int page_workers, std::optional<int> processors) {
  const int alongside = std::min(CUT_RUNS_PER_WORKER * page_workers, processors.value_or(1) - 1);
  return std::max(page_workers, alongside);
}

int cut_workers() {
  const unsigned hw = std::thread::hardware_concurrency();
  return _cut_worker_count(ocr_workers(), hw ? std::optional<int>(int(hw)) : std::nullopt);
}

std::optional<double> _free_memory_mb() {
  const std::optional<double> bytes = winproc::available_memory_bytes();
  if (!bytes) return std::nullopt;
  return *bytes / MB;
}

}  // namespace zel::extractor
