/*
 * Tests how many workers read pages, how the pools hand out tasks, and ocr_pages, which serves
 * cached pages first and sends the others to the engine on several threads. The pool tests use
 * counters in place of real work, and the ParallelOcr tests read a five-page scan with a fake
 * engine, a fresh cache folder and a recorded list of progress events. KORVANE_OCR_WORKERS fixes
 * the number of workers so that results do not depend on the computer. It is shared by the whole
 * process, as are the cache folder and the event callback, so tests that set them clear them
 * again.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "tests/support/pdf_fixtures.h"
#include "zel/errors.h"
#include "zel/extractor/basics/events.h"
#include "zel/extractor/ocr/cache_folder.h"
#include "zel/extractor/ocr/ocr_cache.h"
#include "zel/extractor/ocr/parallel_ocr.h"
#include "zel/system/winproc.h"

using namespace zel::extractor;
namespace winproc = zel::winproc;

namespace {

TEST(WorkerCount, ProcessorsAndMemory) {
  struct Case {
    std::optional<int> processors;
    std::optional<double> free_mb;
    int workers;
  };
  // Plenty of everything gives 4 workers, however many processors there are. Two processors give
  // only 1. With 8 processors memory decides: 2000 MB allows 1, 2100 MB allows 2, and an unknown
  // amount gives 2. An unknown number of processors gives 1, and no case falls below that.
  const Case cases[] = {
      {8, 4000, 4},         {8, 2000, 1},   {8, 2100, 2},   {8, 1000, 1},
      {8, std::nullopt, 2}, {2, 100000, 1}, {1, 100000, 1}, {std::nullopt, 100000, 1},
      {16, 100000, 4},      {4, 3000, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(_worker_count(c.processors, c.free_mb), c.workers)
        << c.processors.value_or(-1) << " processors, " << c.free_mb.value_or(-1) << " MB";
}

// Cuts read two to a page worker's allowance where the processors have room,
// never fewer than the page workers.
TEST(WorkerCount, CutRuns) {
  struct Case {
    int page_workers;
    std::optional<int> processors;
    int cut_workers;
  };
  // Twice the page workers, held to one less than the processors: 4 on 16 processors give 8, but
  // on 6 only 5. The page workers are the floor, so 12 on 8 processors stay 12, and with an
  // unknown number of processors 2 stay 2.
  const Case cases[] = {{4, 16, 8}, {4, 6, 5}, {3, 4, 3}, {1, 2, 1}, {1, 4, 2}, {2, std::nullopt, 2}, {12, 8, 12}};
  for (const Case& c : cases)
    EXPECT_EQ(_cut_worker_count(c.page_workers, c.processors), c.cut_workers)
        << c.page_workers << " page workers, " << c.processors.value_or(-1) << " processors";
}

TEST(WorkerCount, EnvironmentOverride) {
  // Taken before the loop sets the variable, to tell a value that is ignored from one that is
  // used.
  const int computed = ocr_workers();
  EXPECT_GE(computed, 1);
  struct Case {
    const char* value;
    int workers;
  };
  // Only plain digits count. 12 is taken although the computed number stops at 4, and 0 is raised
  // to 1; a fraction, a sign, a space or nothing falls back to the computed number.
  const Case cases[] = {{"12", 12}, {"0", 1}, {"2.5", computed}, {"-3", computed}, {"", computed}, {" 2", computed}};
  for (const Case& c : cases) {
    winproc::set_env("KORVANE_OCR_WORKERS", c.value);
    EXPECT_EQ(ocr_workers(), c.workers) << c.value;
  }
  qunsetenv("KORVANE_OCR_WORKERS");
}

TEST(OcrWorkers, EveryTaskOnceAndItsEndOnTheCallingThread) {
  winproc::set_env("KORVANE_OCR_WORKERS", "3");
  constexpr std::size_t COUNT = 40;
  std::vector<std::atomic<int>> runs(COUNT);
  // A plain vector without a lock is enough only because the ends run on the calling thread, which
  // the test checks as well.
  std::vector<std::size_t> ended;
  const std::thread::id caller = std::this_thread::get_id();
  bool ends_on_caller = true;
  _on_ocr_workers(
      COUNT, [&](std::size_t i) { ++runs[i]; },
      [&](std::size_t i) {
        ends_on_caller = ends_on_caller && std::this_thread::get_id() == caller;
        ended.push_back(i);
      });
  for (std::size_t i = 0; i < COUNT; ++i) EXPECT_EQ(runs[i], 1) << i;
  std::sort(ended.begin(), ended.end());
  EXPECT_EQ(ended.size(), COUNT);
  // After sorting, equal neighbours would be a task whose end was called twice.
  EXPECT_TRUE(std::adjacent_find(ended.begin(), ended.end()) == ended.end());
  EXPECT_TRUE(ends_on_caller);

  // A failing end stops the handing out of tasks and reaches the caller once
  // the running ones are over.
  std::atomic<int> started{0};
  EXPECT_THROW(_on_ocr_workers(
                   COUNT,
                   [&](std::size_t) {
                     ++started;
                     // Keeps the first tasks running while the first end fails. With instant tasks
                     // the workers could get through all 40 before the failure was noticed.
                     std::this_thread::sleep_for(std::chrono::milliseconds(20));
                   },
                   [](std::size_t) { throw std::runtime_error("stop"); }),
               std::runtime_error);
  EXPECT_LT(started.load(), int(COUNT));
  qunsetenv("KORVANE_OCR_WORKERS");
}

// Waits for what a test awaits from another thread, up to a minute that
// only a fault takes, however slow the computer.
bool eventually(const std::function<bool()>& met) {
  // 6000 waits of 10 milliseconds make the minute. The condition is asked once more on return, so
  // one met during the last wait still counts.
  for (int i = 0; i < 6000 && !met(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return met();
}

// The most tasks a pool runs at once: each task waits until as many as the
// pool should run have started (up to ten seconds, which only a fault
// takes), and a little longer, so that one too many would show.
int most_at_once(const std::function<void(std::size_t, const std::function<void(std::size_t)>&)>& pool,
                 int expected) {
  constexpr std::size_t COUNT = 24;
  std::atomic<int> running{0}, most{0};
  pool(COUNT, [&](std::size_t) {
    const int now = ++running;
    // Raises most to now without a lock. A failed exchange loads the current value into seen, so
    // the loop ends once this thread has stored its number or another has stored one at least as
    // high.
    for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
    }
    // 5000 waits of 2 milliseconds are the ten seconds. A pool with too few threads runs them out
    // and returns a lower number instead of hanging.
    for (int i = 0; i < 5000 && most.load() < expected; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    --running;
  });
  return most.load();
}

TEST(OcrWorkers, CutsRunOnMoreThreadsThanPages) {
  winproc::set_env("KORVANE_OCR_WORKERS", "2");
  const int cuts = cut_workers();
  // On 16 processors two page workers give 4 cut workers; on 4 processors they give 3.
  EXPECT_EQ(cuts, _cut_worker_count(2, int(std::thread::hardware_concurrency())));
  EXPECT_EQ(most_at_once([](std::size_t n, const auto& task) { _on_ocr_workers(n, task, [](std::size_t) {}); }, 2),
            2);
  EXPECT_EQ(
      most_at_once([](std::size_t n, const auto& task) { _on_cut_workers(n, task, [](std::size_t) {}); }, cuts),
      cuts);
  qunsetenv("KORVANE_OCR_WORKERS");
}

TEST(OcrWorkersAhead, EachWorkerPreparesItsNextTaskWhileTheEngineReads) {
  winproc::set_env("KORVANE_OCR_WORKERS", "1");
  constexpr std::size_t COUNT = 4;
  // One counter per task for each of three callbacks: preparing, reading and the work done beside
  // them. The fourth callback is the end.
  std::vector<std::atomic<int>> prepared(COUNT), read(COUNT), beside(COUNT);
  std::vector<std::size_t> ended;
  std::atomic<bool> read_before_prepared{false};
  bool next_prepared_during_read = true;
  std::mutex mutex;
  // The read of task 0 does not return until task 1 is prepared. With a single worker that can
  // only happen if preparing goes on during a read; a pool doing one after the other would leave
  // the wait to run out and the test to fail. The last task has no successor and does not wait.
  _on_ocr_workers_ahead(
      COUNT, [&](std::size_t i) { ++prepared[i]; },
      [&](std::size_t i) {
        if (!prepared[i]) read_before_prepared = true;
        ++read[i];
        // One worker: the next task is prepared only while this read runs.
        const bool seen = i + 1 == COUNT || eventually([&] { return prepared[i + 1] > 0; });
        // The flag is a plain bool written from reading threads, so it needs the lock, unlike the
        // atomic counters.
        std::lock_guard<std::mutex> lock(mutex);
        next_prepared_during_read = next_prepared_during_read && seen;
      },
      [&](std::size_t i) { ++beside[i]; }, [&](std::size_t i) { ended.push_back(i); });
  for (std::size_t i = 0; i < COUNT; ++i) {
    EXPECT_EQ(prepared[i], 1) << i;
    EXPECT_EQ(read[i], 1) << i;
    EXPECT_EQ(beside[i], 1) << i;
  }
  // With one worker the tasks are also finished in their order.
  EXPECT_EQ(ended, (std::vector<std::size_t>{0, 1, 2, 3}));
  EXPECT_FALSE(read_before_prepared);
  EXPECT_TRUE(next_prepared_during_read);
  qunsetenv("KORVANE_OCR_WORKERS");
}

TEST(OcrWorkersAhead, NoMoreReadsAtOnceThanWorkersAndAFailingEndStopsThem) {
  winproc::set_env("KORVANE_OCR_WORKERS", "3");
  constexpr std::size_t COUNT = 30;
  std::atomic<int> reading{0}, most{0}, reads{0}, prepares{0};
  const auto read = [&](std::size_t) {
    const int now = ++reading;
    for (int m = most; now > m && !most.compare_exchange_weak(m, now);) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    --reading;
    ++reads;
  };
  // The pages are drawn one at a time: every worker's first task is
  // prepared before any task ahead.
  std::atomic<int> first_wave{0};
  std::atomic<bool> ahead_too_soon{false};
  // The first three tasks take 0, 10 and 20 milliseconds, so the first worker is done well before
  // the third. If it then prepared task 3 at once, first_wave would still be below 3 and the flag
  // would be set.
  const auto prepare = [&](std::size_t i) {
    if (i >= 3 && first_wave < 3) ahead_too_soon = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(i < 3 ? 10 * int(i) : 1));
    ++prepares;
    // Counted after the wait, so a task still being prepared is not taken for a finished one.
    if (i < 3) ++first_wave;
  };
  // Neither atomic nor locked, which relies on the ends coming one at a time.
  int ends = 0;
  _on_ocr_workers_ahead(COUNT, prepare, read, [](std::size_t) {}, [&](std::size_t) { ++ends; });
  EXPECT_EQ(ends, int(COUNT));
  EXPECT_EQ(reads.load(), int(COUNT));
  EXPECT_LE(most.load(), 3);
  EXPECT_FALSE(ahead_too_soon);

  // A task prepared when the end fails is never read, and every thread is
  // joined before the failure reaches the caller.
  reads = 0;
  // Both counters are used again for the failing run and must start from nothing, or the
  // comparisons below would include the 30 tasks of the first.
  prepares = 0;
  EXPECT_THROW(_on_ocr_workers_ahead(
                   COUNT, [&](std::size_t) { ++prepares; }, read, [](std::size_t) {},
                   [](std::size_t) { throw std::runtime_error("stop"); }),
               std::runtime_error);
  // Copied as soon as the failure arrives, to be compared with the count after a pause.
  const int read_then = reads, prepared_then = prepares;
  EXPECT_LT(read_then, int(COUNT));
  // A read needs its task prepared, so the reads can fall behind the preparations but not overtake
  // them.
  EXPECT_LE(read_then, prepared_then);
  // A read takes about 5 milliseconds, so a thread left running would finish one within these 30
  // and change the count.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(reads.load(), read_then) << "no read after the caller was told";
  qunsetenv("KORVANE_OCR_WORKERS");
}

class ParallelOcr : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QStringList events;
  QString path(const char* name) { return dir.filePath(QString::fromLatin1(name)); }
  QString pdf() { return path("scan.pdf"); }

  void SetUp() override {
    QFile tsv(path("words.tsv"));
    ASSERT_TRUE(tsv.open(QIODevice::WriteOnly));
    // The table has seven columns, not Tesseract's twelve, so the cells must be found by the names
    // in the header. Every page the engine reads gives the one word Amount.
    tsv.write("level\tleft\ttop\twidth\theight\tconf\ttext\n5\t10\t20\t30\t10\t90\tAmount\n");
    tsv.close();
    winproc::set_env("FAKE_TESS_TSV", path("words.tsv").toLocal8Bit());
    winproc::set_env("FAKE_TESS_LOG", path("log").toLocal8Bit());
    winproc::set_env("KORVANE_OCR_WORKERS", "3");
    std::vector<fixtures::Page> pages;
    for (int i = 0; i < 5; ++i) pages.push_back(fixtures::statement_page(i, 2));
    fixtures::write_scanned_pdf(pdf(), pages, 0.0, 0, 100);
    OCR_CACHE::set_dir(path("cache"));
    // The callback holds this fixture, so TearDown has to clear it before the fixture is
    // destroyed.
    EVENTS::set([this](const QString& e) { events << e; });
  }
  void TearDown() override {
    EVENTS::clear();
    OCR_CACHE::set_dir(std::nullopt);
    qunsetenv("FAKE_TESS_FAIL");
    qunsetenv("KORVANE_OCR_WORKERS");
  }
  // Every reading here is at 40 dpi, where a pixel is 1.8 points.
  std::map<int, PageOcrResult> read(const std::vector<int>& pages, const QString& label = {}) {
    return ocr_pages(pdf(), pages, 40, 3, fixtures::fake_tesseract(), std::nullopt, QStringLiteral("eng"), label);
  }
  void cache(int page, const QString& word) {
    // Resolution, number and language must match those in read(), or the stored page gets another
    // name and is not found. A cache folder must be set, since the path is dereferenced unchecked.
    _cache_put(*_cache_path(pdf(), page, 40, 3, "eng"), OcrPage{{Word{word, 1, 2, 3, 4, 99}}});
  }
  // Counts the argument lines in the engine's log, one for each page read. No log yet means no
  // runs.
  int engine_runs() {
    QFile log(path("log"));
    if (!log.open(QIODevice::ReadOnly)) return 0;
    return int(QString::fromUtf8(log.readAll()).split('\n').filter("args:").size());
  }
};

TEST_F(ParallelOcr, CachedPagesFirstThenOnePerFinishedPage) {
  cache(1, "cached-one");
  cache(3, "cached-three");
  const auto results = read({0, 1, 2, 3, 4});
  ASSERT_EQ(results.size(), 5u);
  // These words differ from the engine's Amount, so they can only have come from the cache.
  EXPECT_EQ(results.at(1).page.words.at(0).text, "cached-one");
  EXPECT_EQ(results.at(3).page.words.at(0).text, "cached-three");
  for (int p : {0, 2, 4}) {
    ASSERT_TRUE(results.at(p).ok()) << results.at(p).error_text.toStdString();
    EXPECT_EQ(results.at(p).page.words.at(0).text, "Amount");
    EXPECT_DOUBLE_EQ(results.at(p).page.words.at(0).x0, 10 * 72.0 / 40);
    // A page just read is stored, which the second call below depends on.
    EXPECT_TRUE(QFileInfo::exists(*_cache_path(pdf(), p, 40, 3, "eng")));
  }
  // Both cached pages are reported together as 2 of 5, then each finished page adds one. Only
  // counts are sent, so the order in which the workers finish does not matter.
  EXPECT_EQ(events, (QStringList{"§count|2|5|Reading scanned pages (OCR)", "§count|3|5|Reading scanned pages (OCR)",
                                 "§count|4|5|Reading scanned pages (OCR)", "§count|5|5|Reading scanned pages (OCR)"}));
  EXPECT_EQ(engine_runs(), 3);

  // Everything cached now: one event, no engine run.
  events.clear();
  const auto again = read({0, 1, 2, 3, 4}, QStringLiteral("Reading unclear pages again"));
  EXPECT_EQ(again.size(), 5u);
  EXPECT_EQ(events, (QStringList{"§count|5|5|Reading unclear pages again"}));
  EXPECT_EQ(engine_runs(), 3);
}

TEST_F(ParallelOcr, EmptyRequest) {
  EXPECT_TRUE(read({}).empty());
  // With no pages the event still comes, as 0 of 0.
  EXPECT_EQ(events, (QStringList{"§count|0|0|Reading scanned pages (OCR)"}));
}

TEST_F(ParallelOcr, AFailingPageFailsAlone) {
  OCR_CACHE::set_dir(std::nullopt);
  // The scan has pages 0 to 4, so index 7 fails inside its own task while the other two are read.
  const auto results = read({0, 7, 2});
  ASSERT_EQ(results.size(), 3u);
  EXPECT_TRUE(results.at(0).ok());
  EXPECT_TRUE(results.at(2).ok());
  ASSERT_FALSE(results.at(7).ok());
  EXPECT_TRUE(results.at(7).error_text.startsWith("RuntimeError: page index 7 out of range"))
      << results.at(7).error_text.toStdString();
  // The result keeps the exception itself beside its text, so a caller can throw it on with its
  // type.
  EXPECT_THROW(std::rethrow_exception(results.at(7).error), zel::Error);
  // One event at the start with 0 of 3, then one for each page, the failed one included.
  EXPECT_EQ(events.size(), 4);
  EXPECT_EQ(events.last(), "§count|3|3|Reading scanned pages (OCR)");
}

TEST_F(ParallelOcr, EngineFailuresAreNotCached) {
  winproc::set_env("FAKE_TESS_FAIL", "1");
  const auto results = read({0, 1});
  for (int p : {0, 1}) {
    ASSERT_FALSE(results.at(p).ok());
    EXPECT_TRUE(results.at(p).error_text.contains("engine broke"));
    // Nothing is stored for a failed page, so a later call reads it again instead of finding the
    // failure.
    EXPECT_FALSE(QFileInfo::exists(*_cache_path(pdf(), p, 40, 3, "eng")));
  }
  EXPECT_EQ(events.last(), "§count|2|2|Reading scanned pages (OCR)");
}

TEST_F(ParallelOcr, AMissingFileFailsTheLookup) {
  // The cache path is looked up before any page is read, and it needs the source file. The error
  // therefore leaves ocr_pages itself instead of landing in one page's result.
  EXPECT_THROW(ocr_pages(path("gone.pdf"), {0}, 40, 3, fixtures::fake_tesseract(), std::nullopt, QStringLiteral("eng")),
               zel::Error);
}

TEST(Events, SlotAndFormat) {
  _ev(QStringLiteral("count"), 1, 2, QStringLiteral("x"));  // no callback: nothing happens
  QStringList got;
  EVENTS::set([&](const QString& e) {
    got << e;
    // A callback that throws must not disturb the work that sends events; _ev holds the exception
    // back.
    throw std::runtime_error("broken display");
  });
  EXPECT_NO_THROW(_ev(QStringLiteral("pass"), QStringLiteral("Reading")));
  EVENTS::clear();
  _ev(QStringLiteral("count"), 3, 4, QStringLiteral("y"));
  // The event is the § sign, then the fields joined by bars. The last call came after the clear,
  // so it is not in the list.
  EXPECT_EQ(got, (QStringList{"§pass|Reading"}));
}

}  // namespace
