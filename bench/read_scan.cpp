// Reads three generated scanned statements, each slightly skewed and speckled,
// with 1, 2 and 4 OCR workers, and sets each reading beside the public
// pipeline over the same pages at the same dpi with the same parallelism (see
// bench/bare_ocr.h): the reading's CPU (its own and its engine runs') over the
// pipeline's, and the wall times.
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
//   bench_read_scan --against [--runs N] FILE...
//                                             each file read by Korvane and by the public pipeline, each
//                                             reading a process of its own, in turn N times (3): the medians
//                                             of their CPU, wall time and peak memory, and of the ratios pair
//                                             by pair, at the worker count Korvane takes (KORVANE_OCR_WORKERS);
//                                             beside them Korvane's page reading alone (until the step after
//                                             its page OCR: its re-reads left out) over the whole pipeline
//   bench_read_scan --memory [pages...]       Korvane's own peak memory reading generated scans of 10, 50,
//                                             100 and 200 pages, each in a process of its own, and its
//                                             growth per page
//   bench_read_scan --write DIR [pages]       writes the three scans and three scanned one-page forms (no
//                                             statement) to DIR: one whose top half tells it from a
//                                             statement, one whose top half holds too little to tell,
//                                             and one filled in by hand, photographed and stamped,
//                                             that the engine reads unsure throughout
//   bench_read_scan --read FILE               reads one file, as its own process, and prints its steps
//                                             as they begin and its own peak memory
//   bench_read_scan --bare FILE WORKERS       the public pipeline over every page of FILE, WORKERS pages
//                                             at a time, as its own process
//   bench_read_scan --lines FILE              reads one file and prints every line it read, one a row (page,
//                                             date, narration, amounts, balance, note), so that two builds'
//                                             readings can be set side by side line by line
//
// The public pipeline needs pdftoppm (poppler-utils) and tesseract on the search path.
// CPU figures are the steadier ones on a shared machine.
#include <sys/resource.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <random>

#include "bench/bare_ocr.h"
#include "bench/measured_run.h"
#include "bench/process_memory.h"
#include "tests/support/pdf_fixtures.h"
#include "tests/support/statement_layouts.h"
#include "zel/extractor/extract.h"
#include "zel/extractor/images/render.h"
#include "zel/extractor/ocr/parallel_ocr.h"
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

// The largest peak among this process's finished children, in MB.
double children_peak_mb() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

// This process's own peak since it started its program: the system's
// maximum resident size would also count the bench that started it, whose
// memory a started process shares until it runs its program.
double own_peak_mib() { return double(bench::status_kb("VmHWM")) / 1024.0; }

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

// A one-page scanned application form whose top half holds little to read:
// the bank's name and the form's title in large print over boxes for a
// photograph and the applicant's details; its fields and declaration fill the
// lower half. A look at the top half alone cannot tell it from a statement.
void write_boxed_form(const QString& path) {
  fixtures::Page form;
  form.texts.push_back({"MARROW BANK", 50, 80, 22});
  form.texts.push_back({"ACCOUNT OPENING FORM", 50, 120, 16});
  form.rects.push_back(QRectF(440, 60, 110, 130));  // the photograph
  for (int i = 0; i < 5; ++i) form.rects.push_back(QRectF(50, 160.0 + 45 * i, 360, 30));
  const QStringList printed = {
      "Full name of the applicant", "Name of the father or spouse", "Permanent address", "Address for letters",
      "Occupation and annual income", "Nominee and relationship", "Type of account: savings / current",
      "I declare that the particulars given above are true and complete to the best of my knowledge",
      "and I undertake to inform the bank of any change in them within thirty days.",
      "I have read the rules of the account and agree to be bound by them as amended from time to time.",
      "Signature or thumb impression of the applicant", "Place", "Introduced by", "For office use only",
      "Customer number allotted", "Checked by the officer", "Account opened by"};
  for (qsizetype i = 0; i < printed.size(); ++i) form.texts.push_back({printed[i], 50, 440.0 + 22 * double(i), 10});
  fixtures::write_scanned_pdf(path, {form}, 0.4, 3, DPI);
}

// A pen stroke of joined loops, as a hand writes a word: letters of random
// height and slant along the baseline from x, each a curve up and down.
void scrawl(QPainter& p, std::mt19937& rng, double x, double baseline, double width, double height) {
  std::uniform_real_distribution<double> unit(0, 1);
  QPainterPath path(QPointF(x, baseline));
  double at = x;
  while (at < x + width) {
    const double step = height * (0.45 + 0.5 * unit(rng));
    const double top = baseline - height * (unit(rng) < 0.25 ? 1.6 : 0.8 + 0.3 * unit(rng));
    const double low = baseline + (unit(rng) < 0.15 ? 0.6 * height : 0);
    path.cubicTo(QPointF(at + 0.9 * step, baseline), QPointF(at + 0.2 * step, top), QPointF(at + 0.5 * step, top));
    path.cubicTo(QPointF(at + 0.8 * step, top), QPointF(at + 0.4 * step, low), QPointF(at + step, baseline));
    at += step;
  }
  p.drawPath(path);
}

// A one-page scanned mandate form filled in by hand: printed labels over
// rows of boxes, each row and box filled with handwriting-like strokes, a
// passport photograph pasted in its box, the branch's round rubber stamp
// over the signatures, and the page saved as a JPEG before it went into the
// PDF. The engine reads it at a low confidence throughout, as it reads a
// real filled-in form: a look must tell it from a statement by what it
// holds, not by how surely it reads.
void write_marked_form(const QString& path) {
  const double scale = DPI / 72.0;
  QImage scan(int(std::ceil(fixtures::A4_WIDTH * scale)), int(std::ceil(fixtures::A4_HEIGHT * scale)),
              QImage::Format_RGB32);
  scan.setDotsPerMeterX(int(std::lround(DPI / 0.0254)));
  scan.setDotsPerMeterY(int(std::lround(DPI / 0.0254)));
  scan.fill(QColor(246, 244, 238));
  std::mt19937 rng(23);
  {
    QPainter p(&scan);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    QFont title(QStringLiteral("DejaVu Sans"));
    // Sizes in points: the painter draws in points.
    title.setPixelSize(14);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::black);
    p.drawText(QPointF(50, 60), QStringLiteral("MARROW BANK - NACH / ECS DEBIT MANDATE"));
    QFont label(QStringLiteral("DejaVu Sans"));
    label.setPixelSize(8);
    p.setFont(label);
    const QStringList fields = {"Name of the account holder", "Bank account number", "Name of the bank and branch",
                                "IFSC / MICR code", "Amount in words", "Amount in figures", "Frequency",
                                "Reference number", "Period from", "Period to", "Telephone", "Email"};
    const QPen ink(QColor(25, 35, 120), 0.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    for (qsizetype i = 0; i < fields.size(); ++i) {
      const double top = 90 + 40 * double(i);
      p.setPen(QPen(Qt::black, 0.6));
      p.drawText(QPointF(50, top + 14), fields[i]);
      // A row of boxes, one a letter, each with its mark.
      for (int b = 0; b < 18; ++b) {
        const QRectF box(190 + 19 * b, top, 17, 20);
        p.setPen(QPen(Qt::black, 0.6));
        p.drawRect(box);
        if (b < 8 + int(i % 7)) {
          p.setPen(ink);
          scrawl(p, rng, box.left() + 3, box.bottom() - 5, 10, 9);
        }
      }
    }
    // Signatures: long strokes across their lines.
    for (int s = 0; s < 3; ++s) {
      const double x = 50 + 170 * s, y = 640;
      p.setPen(QPen(Qt::black, 0.6));
      p.drawLine(QPointF(x, y), QPointF(x + 150, y));
      p.drawText(QPointF(x, y + 12), QStringLiteral("Signature of holder %1").arg(s + 1));
      p.setPen(ink);
      scrawl(p, rng, x + 10, y - 6, 120, 14);
    }
    // The photograph: a face of soft greys in its box.
    const QRectF photo(430, 520, 100, 110);
    QLinearGradient back(photo.topLeft(), photo.bottomRight());
    back.setColorAt(0, QColor(120, 130, 150));
    back.setColorAt(1, QColor(60, 60, 70));
    p.fillRect(photo, back);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(190, 160, 140));
    p.drawEllipse(QRectF(455, 540, 50, 62));
    p.setBrush(QColor(40, 40, 50));
    p.drawEllipse(QRectF(445, 600, 70, 50));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, 0.8));
    p.drawRect(photo);
    // The round stamp over the signatures and the photograph's corner.
    p.save();
    p.translate(420, 640);
    p.rotate(-18);
    const QPen stamp(QColor(110, 40, 150, 190), 1.6);
    p.setPen(stamp);
    p.drawEllipse(QPointF(0, 0), 48, 48);
    p.drawEllipse(QPointF(0, 0), 36, 36);
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(6);
    small.setBold(true);
    p.setFont(small);
    const QString around = QStringLiteral("MARROW BANK * MAIN BRANCH * VERIFIED * ");
    for (qsizetype c = 0; c < around.size(); ++c) {
      p.save();
      p.rotate(360.0 * double(c) / double(around.size()));
      p.drawText(QPointF(-2, -39), QString(around[c]));
      p.restore();
    }
    p.drawText(QRectF(-30, -8, 60, 16), Qt::AlignCenter, QStringLiteral("RECEIVED"));
    p.restore();
    p.setPen(QPen(Qt::black, 0.6));
    p.setFont(label);
    p.drawText(QPointF(50, 700), QStringLiteral("I authorise the bank to debit my account as above. This mandate stays "
                                               "in force until I cancel it in writing."));
  }
  // The scanner's JPEG.
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  scan.save(&buffer, "JPG", 35);
  QImage scanned;
  scanned.loadFromData(jpeg, "JPG");
  QPdfWriter writer(path);
  writer.setResolution(72);
  writer.setPageSize(QPageSize(QSizeF(fixtures::A4_WIDTH, fixtures::A4_HEIGHT), QPageSize::Point));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  QPainter pdf(&writer);
  pdf.drawImage(QRectF(0, 0, fixtures::A4_WIDTH, fixtures::A4_HEIGHT), scanned.convertToFormat(QImage::Format_Grayscale8));
  pdf.end();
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
  std::printf("%.0f\n", own_peak_mib());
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
  std::printf("%.0f\n", children_peak_mb());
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

int page_count(const QString& pdf) {
  QPdfDocument doc;
  doc.load(pdf);
  return doc.pageCount();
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
  const auto start = clock_type::now();
  // Each step of the reading as it begins (its first count, or a note that it
  // reads again), with the wall and CPU spent and the peak memory reached so
  // far: where the time and the memory go.
  const auto step = [&](const QString& what) {
    std::printf("  %6.2f s wall %7.2f s cpu %5.0f MiB  %s\n", seconds_since(start), cpu_seconds(), own_peak_mib(),
                qPrintable(what.left(100)));
    std::fflush(stdout);
  };
  const auto steps = [&](const QString& event) {
    const QStringList f = event.mid(1).split(u'|');
    const bool begins = f.size() >= 4 && f[0] == u"count" && f[1] == u"0";
    if (begins) step(f[3] + QStringLiteral(" (") + f[2] + QStringLiteral(")"));
    else if (f[0] == u"pass" && f.size() >= 2) step(f[1]);
  };
  try {
    const zel::models::Statement st = zel::extractor::extract(pdf, std::nullopt, QStringLiteral("auto"), DPI,
                                                              std::nullopt, QStringLiteral("eng"), steps);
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
  step(QStringLiteral("read"));
  std::printf("cpu: reader %.2f s, engine runs %.2f s (%.2fx); reader page faults %ld\n", own, engine,
              engine > 0 ? own / engine : 0.0, usage.ru_minflt);
  std::printf("own peak %.0f MiB\n", own_peak_mib());
  return 0;
}

// Every line the reading found, one a row, for comparing two builds' readings.
int print_lines(const QString& pdf) {
  try {
    const zel::models::Statement st = zel::extractor::extract(pdf, std::nullopt, QStringLiteral("auto"), DPI,
                                                              std::nullopt, QStringLiteral("eng"), {});
    for (const auto& t : st.txns)
      std::printf("%d|%s|%s|%s|%s|%s|%s\n", t->page, qPrintable(t->date.toString(Qt::ISODate)),
                  qPrintable(t->narration), qPrintable(t->debit.to_string()), qPrintable(t->credit.to_string()),
                  t->balance ? qPrintable(t->balance->to_string()) : "", qPrintable(t->note));
    for (const QString& w : st.warnings) std::printf("! %s\n", qPrintable(w));
  } catch (const std::exception& e) {
    std::printf("ended: %s\n", e.what());
  }
  return 0;
}

// The bare pipeline over every page of the file, for timing beside --read as
// whole processes.
int bare_one(const QString& pdf, int workers) {
  QTemporaryDir dir;
  const int pages = page_count(pdf);
  try {
    const Timing t = bench::bare_pipeline(pdf, pages, DPI, workers, dir);
    std::printf("%d pages, cpu %.2f s, wall %.2f s\n", pages, t.cpu, t.wall);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}

namespace {

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// One reading by Korvane in a process of its own: its whole-process figures,
// its own peak, what it said of the statement (the lines it read, or why it
// ended), and the CPU and wall time from the reading's start to the end of its
// page reading (the step after the page OCR: a re-read, a further attempt, or
// the end), which is what the public pipeline does.
struct KorvaneRun {
  bench::Cost cost;
  double own_peak = 0;
  QString outcome;
  double pages_cpu = 0, pages_wall = 0;
};

KorvaneRun korvane_run(const QString& pdf, const QTemporaryDir& dir) {
  static const QRegularExpression step(QStringLiteral("^\\s*([0-9.]+) s wall\\s+([0-9.]+) s cpu\\s+[0-9]+ MiB  (.*)$"));
  KorvaneRun run;
  QByteArray said;
  run.cost = bench::measured_run(dir.path(), {QCoreApplication::applicationFilePath().toStdString(), "--read",
                                              pdf.toStdString()}, &said);
  bool reading_pages = false;
  for (const QByteArray& line : said.split('\n')) {
    if (line.startsWith("own peak ")) run.own_peak = line.mid(9).split(' ').front().toDouble();
    if (line.contains(" lines read, ") || line.startsWith("ended: "))
      run.outcome = QString::fromUtf8(line.left(140));
    const QRegularExpressionMatch m = step.match(QString::fromUtf8(line));
    if (!m.hasMatch()) continue;
    if (reading_pages) {
      run.pages_wall = m.captured(1).toDouble(), run.pages_cpu = m.captured(2).toDouble();
      reading_pages = false;
    }
    if (m.captured(3).startsWith(zel::extractor::OCR_DEFAULT_LABEL)) reading_pages = true;
  }
  return run;
}

// The worker count Korvane takes, given to its readings too so that both
// sides run as many pages at a time.
int korvane_workers() {
  const int workers = zel::extractor::ocr_workers();
  qputenv("KORVANE_OCR_WORKERS", QByteArray::number(workers));
  return workers;
}

int against(const QStringList& files, int runs) {
  if (!bench::pipeline_tools_found()) return 2;
  const int workers = korvane_workers();
  QTemporaryDir dir;
  const std::string self = QCoreApplication::applicationFilePath().toStdString();
  std::printf("each file read by Korvane and by the public pipeline (pdftoppm -r %d -gray, tesseract --psm 6), "
              "%d page(s) at a time, in turn %d time(s); medians, ratios pair by pair\n",
              DPI, workers, runs);
  for (const QString& pdf : files) {
    std::vector<double> cpu, wall, own, largest, bare_cpu, bare_wall, bare_peak, cpu_x, wall_x, pages_cpu_x,
        pages_wall_x;
    QString outcome;
    bool clean = true;
    for (int r = 0; r < runs; ++r) {
      const KorvaneRun k = korvane_run(pdf, dir);
      const bench::Cost b =
          bench::measured_run(dir.path(), {self, "--bare", pdf.toStdString(), std::to_string(workers)});
      clean = clean && k.cost.ended_cleanly() && b.ended_cleanly();
      outcome = k.outcome;
      cpu.push_back(k.cost.cpu), wall.push_back(k.cost.wall), own.push_back(k.own_peak);
      largest.push_back(k.cost.peak_mb);
      bare_cpu.push_back(b.cpu), bare_wall.push_back(b.wall), bare_peak.push_back(b.peak_mb);
      cpu_x.push_back(b.cpu > 0 ? k.cost.cpu / b.cpu : 0), wall_x.push_back(b.wall > 0 ? k.cost.wall / b.wall : 0);
      pages_cpu_x.push_back(b.cpu > 0 ? k.pages_cpu / b.cpu : 0);
      pages_wall_x.push_back(b.wall > 0 ? k.pages_wall / b.wall : 0);
    }
    std::printf("%s: %d page(s)%s\n  %s\n", qPrintable(QFileInfo(pdf).fileName()), page_count(pdf),
                clean ? "" : " (a run did not end cleanly)", qPrintable(outcome));
    std::printf("  korvane  cpu %6.2f s  wall %6.2f s  own peak %4.0f MiB (largest process %4.0f MiB)\n", median(cpu),
                median(wall), median(own), median(largest));
    std::printf("  public   cpu %6.2f s  wall %6.2f s  peak %4.0f MiB\n", median(bare_cpu), median(bare_wall),
                median(bare_peak));
    std::printf("  ratio    cpu %5.2fx   wall %5.2fx\n", median(cpu_x), median(wall_x));
    std::printf("  pages    cpu %5.2fx   wall %5.2fx   (Korvane's reading until the step after its page OCR)\n",
                median(pages_cpu_x), median(pages_wall_x));
    std::fflush(stdout);
  }
  return 0;
}

// Korvane's own peak memory reading generated scans of the page counts, and
// what each page adds to it.
int memory_growth(const std::vector<int>& page_counts) {
  const int workers = korvane_workers();
  QTemporaryDir dir;
  std::printf("Korvane's own peak memory reading generated scans (%d dpi, 25 lines a page), %d page(s) at a time\n",
              DPI, workers);
  std::printf("%6s %9s %9s %9s %11s  %s\n", "pages", "cpu s", "wall s", "peak MiB", "MiB/page", "reading");
  std::optional<std::pair<int, double>> before;
  for (int pages : page_counts) {
    const QString pdf = dir.filePath(QStringLiteral("memory-%1.pdf").arg(pages));
    write_scan(pdf, statement_of(pages).pages, scans().front().inks);
    const KorvaneRun k = korvane_run(pdf, dir);
    QFile::remove(pdf);
    const QString growth =
        before ? QString::number((k.own_peak - before->second) / (pages - before->first), 'f', 2) : QStringLiteral("-");
    std::printf("%6d %9.1f %9.1f %9.0f %11s  %s%s\n", pages, k.cost.cpu, k.cost.wall, k.own_peak, qPrintable(growth),
                qPrintable(k.outcome), k.cost.ended_cleanly() ? "" : " (did not end cleanly)");
    std::fflush(stdout);
    before = std::pair{pages, k.own_peak};
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  zel::heap::keep_freed_memory();  // as the program does
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES")) qputenv("QT_LOGGING_RULES", "zel.extract.debug=false");
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.size() == 3 && args[0] == u"--peak-run") return peak_run(args[1], args[2].toInt());
  if (args.size() == 3 && args[0] == u"--engine-peak") return engine_peak_run(args[1], args[2]);
  if (args.size() == 2 && args[0] == u"--read") return read_one(args[1]);
  if (args.size() == 2 && args[0] == u"--lines") return print_lines(args[1]);
  if (args.size() == 3 && args[0] == u"--bare") return bare_one(args[1], std::max(1, args[2].toInt()));
  if (args.size() >= 2 && args[0] == u"--against") {
    const bool counted = args.size() >= 4 && args[1] == u"--runs";
    return against(args.mid(counted ? 3 : 1), counted ? std::max(1, args[2].toInt()) : 3);
  }
  if (!args.isEmpty() && args[0] == u"--memory") {
    std::vector<int> page_counts;
    for (qsizetype i = 1; i < args.size(); ++i) page_counts.push_back(std::max(1, args[i].toInt()));
    if (page_counts.empty()) page_counts = {10, 50, 100, 200};
    return memory_growth(page_counts);
  }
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
    const QString boxed = QDir(args[1]).filePath(QStringLiteral("boxed-form.pdf"));
    write_boxed_form(boxed);
    const QString marked = QDir(args[1]).filePath(QStringLiteral("marked-form.pdf"));
    write_marked_form(marked);
    std::printf("%s\n%s\n%s\n", qPrintable(form), qPrintable(boxed), qPrintable(marked));
    return 0;
  }

  if (!bench::pipeline_tools_found()) return 2;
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
          "    reader %.1f s wall, %.1f s CPU; public pipeline %.1f s wall, %.1f s CPU\n"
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
