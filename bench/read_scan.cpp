// Reads two generated scanned statements, both slightly skewed and speckled,
// with 1, 2 and 4 OCR workers, and sets each reading beside rendering plus the
// bare engine over the same pages at the same dpi with the same parallelism:
// the reading's CPU (its own and its engine runs') over the bare pipeline's,
// and the wall times.
//   - clean: every line checks out after the first reading attempt, so each
//     page is OCR'd once, as the bare pipeline does;
//   - poor: amounts printed in light grey, which the first attempt misreads, so
//     the reading runs its further attempts on the unclear pages. It OCRs more
//     pages than the bare pipeline, so beside its ratios it prints them per
//     page OCR'd (the bare figures scaled to the reading's page OCRs);
//   - mixed: faint grey amounts in heavy speckle on every third page only, as
//     a real scan has a few poor pages among fair ones: the first attempt leaves lines unproven
//     on some pages, and the further attempts must read only those.
// Then the peak memory of a reading with 8 workers against the pool's budget.
//
//   bench_read_scan [pages [workers...]]      (20 pages, workers 1 2 4)
//   bench_read_scan --write DIR [pages]       writes the three scans and a scanned
//                                             one-page form (no statement) to DIR
//   bench_read_scan --read FILE               reads one file, as its own process
//   bench_read_scan --bare FILE WORKERS       renders and reads every page of FILE with the bare
//                                             engine, WORKERS at a time, as its own process
//
// CPU figures are the steadier ones on a shared machine.
#include <sys/resource.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <random>

#include "bench/bare_ocr.h"
#include "tests/support/pdf_fixtures.h"
#include "tests/support/statement_layouts.h"
#include "zel/extractor/extract.h"
#include "zel/extractor/images/render.h"
#include "zel/system/heap.h"

namespace {

using bench::cpu_seconds;
using bench::seconds_since;
using bench::Timing;
using clock_type = bench::clock_type;

constexpr int DPI = 300;
constexpr double SKEW_DEGREES = 0.3;
constexpr double MEMORY_PER_WORKER_MB = 450;  // the pool's allowance per worker
const QColor LIGHT_GREY(150, 150, 150);
const QColor FAINT_GREY(200, 200, 200);
constexpr int SPECKS = 3000;
constexpr int HEAVY_SPECKS = 200000;  // on the pages of faint amounts

double peak_mb(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

// The pages as a 300 dpi scan: turned by a fraction of a degree, with speckle,
// and the amounts (the fixtures' monospaced texts) in the given inks, page by
// page in turn.
void write_scan(const QString& path, const std::vector<fixtures::Page>& pages, const std::vector<QColor>& inks) {
  const double scale = DPI / 72.0;
  QPdfWriter writer(path);
  writer.setResolution(72);
  writer.setPageSize(QPageSize(QSizeF(fixtures::A4_WIDTH, fixtures::A4_HEIGHT), QPageSize::Point));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  QPainter pdf(&writer);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const QColor& amount_ink = inks[i % inks.size()];
    QImage scan(int(std::ceil(fixtures::A4_WIDTH * scale)), int(std::ceil(fixtures::A4_HEIGHT * scale)),
                QImage::Format_RGB32);
    // Point sizes follow the image's resolution.
    scan.setDotsPerMeterX(int(std::lround(DPI / 0.0254)));
    scan.setDotsPerMeterY(int(std::lround(DPI / 0.0254)));
    scan.fill(Qt::white);
    {
      QPainter p(&scan);
      p.setRenderHint(QPainter::Antialiasing);
      p.setRenderHint(QPainter::TextAntialiasing);
      p.translate(scan.width() / 2.0, scan.height() / 2.0);
      p.rotate(SKEW_DEGREES);
      p.translate(-scan.width() / 2.0, -scan.height() / 2.0);
      p.setPen(QPen(Qt::black, 0.8 * scale));
      for (const QLineF& l : pages[i].lines) p.drawLine(QLineF(l.p1() * scale, l.p2() * scale));
      for (const fixtures::Text& t : pages[i].texts) {
        QFont f(t.mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans"));
        f.setPointSizeF(t.size);
        p.setFont(f);
        p.setPen(t.mono ? amount_ink : QColor(Qt::black));
        p.drawText(QPointF(t.x * scale, t.baseline * scale), t.text);
      }
    }
    std::mt19937 rng(7 + unsigned(i));
    std::uniform_int_distribution<int> xs(0, scan.width() - 1), ys(0, scan.height() - 1), grey(0, 120);
    for (int k = 0; k < (amount_ink == FAINT_GREY ? HEAVY_SPECKS : SPECKS); ++k) {
      const int g = grey(rng);
      scan.setPixel(xs(rng), ys(rng), qRgb(g, g, g));
    }
    if (i) writer.newPage();
    pdf.drawImage(QRectF(0, 0, fixtures::A4_WIDTH, fixtures::A4_HEIGHT),
                  scan.convertToFormat(QImage::Format_Grayscale8));
  }
  pdf.end();
}

struct Scan {
  const char* name;
  std::vector<QColor> inks;
  const char* amounts;
};

std::vector<Scan> scans() {
  const QColor black(Qt::black);
  return {Scan{"clean", {black}, "black"}, Scan{"poor", {LIGHT_GREY}, "light grey"},
          Scan{"mixed", {black, black, FAINT_GREY}, "faint grey and heavy speckle on every third page"}};
}

fixtures::GeneratedStatement statement_of(int pages) {
  fixtures::Layout layout;
  layout.pages = pages;
  layout.lines = pages * 25;
  layout.wrap = 1;
  layout.furniture = true;
  return fixtures::make_statement(layout, 9);
}

// A one-page scanned form, such as a payment mandate: labelled fields and
// prose, no table of dated amounts. A reading must refuse it quickly.
void write_form(const QString& path) {
  fixtures::Page form;
  const QStringList printed = {
      "STANDING INSTRUCTION MANDATE FORM", "Please fill in capital letters and sign in the boxes below",
      "Name of the account holder", "Account number", "Branch name and address", "Telephone number",
      "Email address", "I authorise the bank to act on this instruction until I withdraw it in writing",
      "Purpose of the instruction", "Frequency: monthly / quarterly / as and when presented",
      "Signature of the first account holder", "Signature of the second account holder",
      "For office use only", "Verified by", "Entered by", "Remarks"};
  for (qsizetype i = 0; i < printed.size(); ++i)
    form.texts.push_back({printed[i], 50, 70.0 + 42 * double(i), i == 0 ? 14.0 : 10.0});
  for (int i = 2; i < 7; ++i) form.rects.push_back(QRectF(250, 56.0 + 42 * i, 290, 20));
  fixtures::write_scanned_pdf(path, {form}, 0.4, 3, DPI);
}

// What a reading found, condensed so that two readings can be compared.
QString digest(const zel::models::Statement& st) {
  QCryptographicHash hash(QCryptographicHash::Sha1);
  for (const auto& t : st.txns)
    hash.addData(QStringLiteral("%1|%2|%3|%4|%5|%6\n")
                     .arg(t->date.toString(Qt::ISODate), t->narration, t->debit.to_string(), t->credit.to_string(),
                          t->balance ? t->balance->to_string() : QString(), t->note)
                     .toUtf8());
  for (const QString& w : st.warnings) hash.addData(w.toUtf8());
  return QString::fromLatin1(hash.result().toHex().left(12));
}

struct Reading {
  Timing time;
  int lines = 0;
  int ok = 0;
  int attempts = 1;
  int page_ocrs = 0;  // the first attempt's pages and every attempt's unclear pages
  QString result;
};

Reading read_with(const QString& pdf, int pages, int workers) {
  qputenv("KORVANE_OCR_WORKERS", QByteArray::number(workers));
  static const QRegularExpression again(QStringLiteral("reading (\\d+) unclear page"));
  Reading r;
  r.page_ocrs = pages;
  auto events = [&](const QString& event) {
    const QRegularExpressionMatch m = again.match(event);
    if (!event.startsWith(QStringLiteral("§pass|")) || !m.hasMatch()) return;
    r.page_ocrs += m.captured(1).toInt();
    ++r.attempts;
  };
  const double cpu0 = cpu_seconds();
  const auto start = clock_type::now();
  const zel::models::Statement st = zel::extractor::extract(pdf, std::nullopt, QStringLiteral("auto"), DPI,
                                                            std::nullopt, QStringLiteral("eng"), events);
  r.time = {seconds_since(start), cpu_seconds() - cpu0};
  for (const auto& txn : st.txns) r.ok += txn->balance_ok == true;
  r.lines = int(st.txns.size());
  r.result = digest(st);
  return r;
}

// The child run of the reader's memory figure: one reading with the given
// workers, then this process's peak in MB. (The engine runs' peaks cannot be
// taken here: each engine process starts as a copy of this large process.)
int peak_run(const QString& pdf, int workers) {
  read_with(pdf, 1, workers);
  std::printf("%.0f\n", peak_mb(RUSAGE_SELF));
  return 0;
}

// The child run of the engine's memory figure: from this small process, the
// engine reads one page image as the page OCR runs it; its peak in MB.
int engine_peak_run(const QString& png, const QString& out_base) {
  QProcess tess;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
  tess.setProcessEnvironment(env);
  tess.start(QStringLiteral("tesseract"),
             {png, out_base, QStringLiteral("-l"), QStringLiteral("eng"), QStringLiteral("-c"),
              QStringLiteral("tessedit_create_tsv=1"), QStringLiteral("--oem"), QStringLiteral("1"),
              QStringLiteral("--psm"), QStringLiteral("6"), QStringLiteral("-c"),
              QStringLiteral("preserve_interword_spaces=1")});
  tess.waitForFinished(-1);
  std::printf("%.0f\n", peak_mb(RUSAGE_CHILDREN));
  return 0;
}

double child_figure(const QStringList& args) {
  QProcess child;
  child.start(QCoreApplication::applicationFilePath(), args);
  child.waitForFinished(-1);
  bool ok = false;
  const double mb = QString::fromLatin1(child.readAllStandardOutput()).trimmed().toDouble(&ok);
  return ok ? mb : -1;
}

void memory_figure(const QString& pdf, int workers, const QTemporaryDir& dir) {
  const QString png = dir.filePath(QStringLiteral("peak.png"));
  zel::extractor::_render_page(pdf, 0, DPI, std::nullopt).save(png);
  const double reader = child_figure({QStringLiteral("--peak-run"), pdf, QString::number(workers)});
  const double engine = child_figure({QStringLiteral("--engine-peak"), png, dir.filePath(QStringLiteral("peak"))});
  if (reader < 0 || engine < 0) {
    std::printf("peak memory: the %d-worker reading or the engine run failed\n", workers);
    return;
  }
  const double worst = reader + workers * engine;
  std::printf("peak memory, %d workers: reader %.0f MB + %d x engine %.0f MB = %.0f MB of %.0f MB budget (%s)\n",
              workers, reader, workers, engine, worst, workers * MEMORY_PER_WORKER_MB,
              worst <= workers * MEMORY_PER_WORKER_MB ? "within" : "OVER");
}

}  // namespace

// Reads the file as a user's reading does and prints what came of it.
int read_one(const QString& pdf) {
  int ok = 0, lines = 0;
  try {
    const zel::models::Statement st = zel::extractor::extract(pdf, std::nullopt, QStringLiteral("auto"), DPI,
                                                              std::nullopt, QStringLiteral("eng"), {});
    for (const auto& txn : st.txns) ok += txn->balance_ok == true;
    lines = int(st.txns.size());
    std::printf("%d lines read, %d check out, result %s\n", lines, ok, qPrintable(digest(st)));
    for (const QString& w : st.warnings) std::printf("  ! %s\n", qPrintable(w.left(160)));
  } catch (const std::exception& e) {
    std::printf("ended: %s\n", e.what());
  }
  // The reader's own share beside its engine runs'.
  const double own = bench::cpu_of(RUSAGE_SELF), engine = bench::cpu_of(RUSAGE_CHILDREN);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("cpu: reader %.2f s, engine runs %.2f s (%.2fx); reader page faults %ld\n", own, engine,
              engine > 0 ? own / engine : 0.0, usage.ru_minflt);
  return 0;
}

// The bare pipeline over every page of the file, for timing beside --read as
// whole processes.
int bare_one(const QString& pdf, int workers) {
  QTemporaryDir dir;
  QPdfDocument doc;
  doc.load(pdf);
  const int pages = doc.pageCount();
  const Timing t = bench::bare_pipeline(pdf, pages, DPI, workers, dir);
  std::printf("%d pages, cpu %.2f s, wall %.2f s\n", pages, t.cpu, t.wall);
  return 0;
}

int main(int argc, char** argv) {
  zel::heap::keep_freed_memory();  // as the program does
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES")) qputenv("QT_LOGGING_RULES", "zel.extract.debug=false");
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.size() == 3 && args[0] == u"--peak-run") return peak_run(args[1], args[2].toInt());
  if (args.size() == 3 && args[0] == u"--engine-peak") return engine_peak_run(args[1], args[2]);
  if (args.size() == 2 && args[0] == u"--read") return read_one(args[1]);
  if (args.size() == 3 && args[0] == u"--bare") return bare_one(args[1], std::max(1, args[2].toInt()));
  if (args.size() >= 2 && args[0] == u"--write") {
    const int pages = args.size() > 2 ? std::max(1, args[2].toInt()) : 20;
    if (!QDir().mkpath(args[1])) {
      std::fprintf(stderr, "cannot make the folder %s\n", qPrintable(args[1]));
      return 2;
    }
    const fixtures::GeneratedStatement gen = statement_of(pages);
    for (const Scan& scan : scans()) {
      const QString pdf = QDir(args[1]).filePath(QStringLiteral("%1.pdf").arg(QLatin1String(scan.name)));
      write_scan(pdf, gen.pages, scan.inks);
      std::printf("%s\n", qPrintable(pdf));
    }
    const QString form = QDir(args[1]).filePath(QStringLiteral("form.pdf"));
    write_form(form);
    std::printf("%s\n", qPrintable(form));
    return 0;
  }

  const int pages = args.isEmpty() ? 20 : std::max(1, args[0].toInt());
  std::vector<int> worker_counts;
  for (qsizetype i = 1; i < args.size(); ++i) worker_counts.push_back(std::max(1, args[i].toInt()));
  if (worker_counts.empty()) worker_counts = {1, 2, 4};

  QTemporaryDir dir;
  const fixtures::GeneratedStatement gen = statement_of(pages);
  std::printf("scanned statements: %d pages at %d dpi, %zu printed lines; CPU includes the engine runs\n", pages, DPI,
              gen.truth.size());
  QString pdf;
  for (const Scan& scan : scans()) {
    pdf = dir.filePath(QStringLiteral("%1.pdf").arg(QLatin1String(scan.name)));
    write_scan(pdf, gen.pages, scan.inks);
    std::printf("%s scan (amounts in %s):\n", scan.name, scan.amounts);
    for (int workers : worker_counts) {
      const Reading r = read_with(pdf, pages, workers);
      const Timing bare = bench::bare_pipeline(pdf, pages, DPI, workers, dir);
      std::printf(
          "  %d worker(s): %d lines read, %d check out, result %s; %d attempt(s), %d page OCRs\n"
          "    reader %.1f s wall, %.1f s CPU; render + bare tesseract %.1f s wall, %.1f s CPU\n"
          "    CPU ratio %.2f, wall ratio %.2f",
          workers, r.lines, r.ok, qPrintable(r.result), r.attempts, r.page_ocrs, r.time.wall, r.time.cpu, bare.wall,
          bare.cpu, r.time.cpu / bare.cpu, r.time.wall / bare.wall);
      if (r.page_ocrs != pages) {
        const double scale = double(r.page_ocrs) / pages;
        std::printf("; per page OCR'd: CPU ratio %.2f, wall ratio %.2f", r.time.cpu / (bare.cpu * scale),
                    r.time.wall / (bare.wall * scale));
      }
      std::printf("\n");
      std::fflush(stdout);
    }
  }
  memory_figure(pdf, 8, dir);
  return 0;
}
