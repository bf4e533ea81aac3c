// Reads generated statements end to end: a 100-page text statement (pages per
// second on one core, peak memory) and an 8-page scanned statement (time per
// page beside the bare OCR engine's time per page).
#include <sys/resource.h>

#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

#include "tests/support/pdf_fixtures.h"
#include "tests/support/statement_layouts.h"
#include "zel/extractor/extract.h"
#include "zel/extractor/render.h"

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

void scanned_statement(const QTemporaryDir& dir) {
  constexpr int PAGES = 8;
  fixtures::Layout layout;
  layout.pages = PAGES;
  layout.lines = PAGES * 25;
  layout.wrap = 1;
  layout.furniture = true;
  const fixtures::GeneratedStatement gen = fixtures::make_statement(layout, 9);
  const QString pdf = dir.filePath(QStringLiteral("scan.pdf"));
  fixtures::write_scanned_pdf(pdf, gen.pages, 0.3, 5);

  const auto start = clock_type::now();
  const zel::models::Statement st = zel::extractor::extract(pdf);
  const double reader = seconds_since(start);
  int ok = 0;
  for (const auto& t : st.txns) ok += t->balance_ok == true;

  // The bare engine on the same pages, one after another, single-threaded.
  double engine = 0;
  for (int p = 0; p < PAGES; ++p) {
    const QString png = dir.filePath(QStringLiteral("page%1.png").arg(p));
    zel::extractor::_render_page(pdf, p, 300, std::nullopt).save(png);
    QProcess tess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    tess.setProcessEnvironment(env);
    const auto t0 = clock_type::now();
    tess.start(QStringLiteral("tesseract"), {png, dir.filePath(QStringLiteral("out%1").arg(p)), QStringLiteral("--psm"),
                                             QStringLiteral("6"), QStringLiteral("tsv")});
    tess.waitForFinished(-1);
    engine += seconds_since(t0);
  }
  std::printf("scanned statement: %d pages, %zu/%zu lines read, %d check out\n", st.pages, st.txns.size(),
              gen.truth.size(), ok);
  std::printf("  reader %.2f s per page (%.1f s in all); bare tesseract %.2f s per page\n", reader / PAGES, reader,
              engine / PAGES);
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES")) qputenv("QT_LOGGING_RULES", "zel.extract.debug=false");
  QGuiApplication app(argc, argv);
  QTemporaryDir dir;
  text_statement(dir);
  scanned_statement(dir);
  return 0;
}
