// Reads generated text statements end to end on one core: a 100-page
// statement (pages per second, peak memory) and a dense 165-page one. The
// scanned statement has its own bench (read_scan).
#include <sys/resource.h>

#include <QGuiApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

#include "tests/support/pdf_fixtures.h"
#include "tests/support/statement_layouts.h"
#include "zel/extractor/extract.h"

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point start) {
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

double peak_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void text_statement(const QTemporaryDir& dir) {
  constexpr int PAGES = 100;
  fixtures::Layout layout;
  layout.pages = PAGES;
  layout.lines = PAGES * 30;
  layout.ruled = true;
  layout.furniture = true;
  layout.empty_cell = QStringLiteral("-");
  const fixtures::GeneratedStatement gen = fixtures::make_statement(layout);
  const QString pdf = dir.filePath(QStringLiteral("text.pdf"));
  fixtures::write_text_pdf(pdf, gen.pages);

  const double cpu0 = cpu_seconds();
  const auto start = clock_type::now();
  const zel::models::Statement st = zel::extractor::extract(pdf);
  const double wall = seconds_since(start), cpu = cpu_seconds() - cpu0;
  int ok = 0;
  for (const auto& t : st.txns) ok += t->balance_ok == true;
  std::printf("text statement: %d pages, %zu/%zu lines read, %d check out\n", st.pages, st.txns.size(),
              gen.truth.size(), ok);
  std::printf("  %.3f s wall, %.3f s CPU: %.0f pages/s; peak memory %.0f MB\n", wall, cpu, PAGES / wall, peak_mb());
}

// The dense layout of the big real statements: two-line headings, value
// dates, three-line narrations, 165 pages; read on one core.
void dense_statement(const QTemporaryDir& dir) {
  constexpr int PAGES = 165;
  constexpr double TARGET_PAGES_PER_SECOND = 275;
  fixtures::Layout layout;
  layout.pages = PAGES;
  layout.lines = PAGES * 17;
  layout.wrap = 3;
  layout.two_line_heading = true;
  layout.value_date = true;
  layout.empty_cell = QStringLiteral("0.00");
  layout.furniture = true;
  layout.split_across_pages = true;
  const fixtures::GeneratedStatement gen = fixtures::make_statement(layout, 5);
  const QString pdf = dir.filePath(QStringLiteral("dense.pdf"));
  fixtures::write_text_pdf(pdf, gen.pages);

  const double cpu0 = cpu_seconds();
  const auto start = clock_type::now();
  const zel::models::Statement st = zel::extractor::extract(pdf);
  const double wall = seconds_since(start), cpu = cpu_seconds() - cpu0;
  int ok = 0;
  for (const auto& t : st.txns) ok += t->balance_ok == true;
  std::printf("dense text statement: %d pages, %zu/%zu lines read, %d check out\n", st.pages, st.txns.size(),
              gen.truth.size(), ok);
  std::printf("  %.3f s wall, %.3f s CPU: %.0f pages/s by CPU (target %.0f)\n", wall, cpu, PAGES / cpu,
              TARGET_PAGES_PER_SECOND);
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES")) qputenv("QT_LOGGING_RULES", "zel.extract.debug=false");
  QGuiApplication app(argc, argv);
  QTemporaryDir dir;
  text_statement(dir);
  dense_statement(dir);
  return 0;
}
