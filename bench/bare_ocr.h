#pragma once
// The yardstick of the scan benches: each page rendered at a resolution and
// read once by the bare engine (psm 6, one thread), some pages at a time,
// and the CPU it takes together with its engine runs.
#include <sys/resource.h>

#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "zel/extractor/images/render.h"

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

// Each of the pages rendered at dpi and read by the bare engine, `workers`
// pages at a time; its files go to dir.
inline Timing bare_pipeline(const QString& pdf, int pages, int dpi, int workers, const QTemporaryDir& dir) {
  const double cpu0 = cpu_seconds();
  const auto start = clock_type::now();
  std::atomic<int> next{0};
  auto worker = [&] {
    for (int p = next++; p < pages; p = next++) {
      const QString png = dir.filePath(QStringLiteral("bare%1.png").arg(p));
      zel::extractor::_render_page(pdf, p, dpi, std::nullopt).save(png);
      QProcess tess;
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
      tess.setProcessEnvironment(env);
      tess.start(QStringLiteral("tesseract"), {png, dir.filePath(QStringLiteral("bare%1").arg(p)),
                                               QStringLiteral("--psm"), QStringLiteral("6"), QStringLiteral("tsv")});
      tess.waitForFinished(-1);
    }
  };
  std::vector<std::thread> pool;
  for (int i = 0; i < workers; ++i) pool.emplace_back(worker);
  for (std::thread& t : pool) t.join();
  return {seconds_since(start), cpu_seconds() - cpu0};
}

}  // namespace bench
