#pragma once
// The yardstick of the scan benches: the public pipeline a user would run on a
// scan, each page rendered by `pdftoppm -r DPI -gray` (poppler-utils) and read
// once by bare `tesseract --psm 6` (one thread), some pages at a time, and the
// CPU it takes together with its runs of the two tools.
#include <sys/resource.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>
#include <vector>

namespace bench {

using clock_type = std::chrono::steady_clock;

inline double seconds_since(clock_type::time_point start) {
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

inline double cpu_of(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// This process's CPU and that of its finished children (the engine runs).
inline double cpu_seconds() { return cpu_of(RUSAGE_SELF) + cpu_of(RUSAGE_CHILDREN); }

struct Timing {
  double wall = 0;
  double cpu = 0;
};

// Whether the public pipeline's tools are on the search path; says which is not.
inline bool pipeline_tools_found() {
  for (const char* tool : {"pdftoppm", "tesseract"})
    if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
      std::fprintf(stderr, "%s is not on the search path: the public pipeline needs pdftoppm (poppler-utils) and "
                   "tesseract\n", tool);
      return false;
    }
  return true;
}

namespace detail {

inline void run_tool(const QString& program, const QStringList& args) {
  QProcess tool;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
  tool.setProcessEnvironment(env);
  tool.start(program, args);
  if (!tool.waitForFinished(-1) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
    throw std::runtime_error(qPrintable(program + QStringLiteral(" failed: ") +
                                        QString::fromLocal8Bit(tool.readAllStandardError()).trimmed().left(200)));
}

}  // namespace detail

// The pages (from 0) rendered at dpi and read by the bare engine, `workers`
// pages at a time; its files go to dir, each page's image removed once read.
// Throws when a tool cannot be run.
inline Timing bare_pages(const QString& pdf, const std::vector<int>& pages, int dpi, int workers,
                         const QTemporaryDir& dir) {
  const double cpu0 = cpu_seconds();
  const auto start = clock_type::now();
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::atomic<bool> failed{false};
  auto worker = [&] {
    for (std::size_t i = next++; i < pages.size() && !failed; i = next++) {
      const int p = pages[i];
      const QString base = dir.filePath(QStringLiteral("bare%1").arg(p));
      const QString page = QString::number(p + 1);
      try {
        detail::run_tool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                                                      QStringLiteral("-f"), page, QStringLiteral("-l"), page,
                                                      QStringLiteral("-singlefile"), pdf, base});
        detail::run_tool(QStringLiteral("tesseract"),
                         {base + QStringLiteral(".pgm"), base, QStringLiteral("--psm"), QStringLiteral("6"),
                          QStringLiteral("tsv")});
      } catch (...) {
        if (!failed.exchange(true)) failure = std::current_exception();
      }
      QFile::remove(base + QStringLiteral(".pgm"));
    }
  };
  std::vector<std::thread> pool;
  for (int i = 0; i < workers; ++i) pool.emplace_back(worker);
  for (std::thread& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
  return {seconds_since(start), cpu_seconds() - cpu0};
}

// Every page of the first `pages` so read.
inline Timing bare_pipeline(const QString& pdf, int pages, int dpi, int workers, const QTemporaryDir& dir) {
  std::vector<int> all(std::size_t(std::max(pages, 0)));
  for (int p = 0; p < pages; ++p) all[std::size_t(p)] = p;
  return bare_pages(pdf, all, dpi, workers, dir);
}

}  // namespace bench
