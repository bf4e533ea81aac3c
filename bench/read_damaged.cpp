// Damaged statement PDFs, each read by Korvane beside MuPDF's own text tool
// (`mutool draw -F stext -o /dev/null`, when it is on the PATH). Each reading
// runs in a process of its own; its wall time, CPU and peak memory are set
// beside the tool's on the same file. What the damage adds to Korvane's reading
// of the intact statement (the first file read: the window's libraries alone
// hold more memory than the tool needs) may not exceed what the tool spends on
// the damaged file. A damaged file's reading is bound by its text reading
// (Korvane's reading of the file without OCR) with a bare OCR pass of each
// page it sent to OCR (the public pipeline of bench/bare_ocr.h over those
// pages), and a fifth more: the tool gives up at the damage while Korvane
// reads on. The intact
// statement is also set beside the usual public text extractor,
// `pdftotext -layout` (when it is on the PATH).
//
//   bench_read_damaged [INTACT.pdf FILE.pdf...]   (default: a generated statement, then damaged copies)
//   bench_read_damaged --read FILE [--text]
//                                      (one reading in this process, as the bench runs it; --text:
//                                       without OCR, the text reading of the bound)
//   bench_read_damaged --write DIR [FROM.pdf]
//                                      (writes the generated files there, or the copies of FROM that
//                                       --from reads, to read them by hand)
//   bench_read_damaged --from FILE.pdf (FILE intact, then copies of it cut short and with stream bytes
//                                       overwritten at random, made in a temporary folder)
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>

#include "bench/bare_ocr.h"
#include "bench/measured_run.h"
#include "tests/support/pdf_fixtures.h"
#include "tests/support/reading_faults.h"
#include "tests/support/statement_layouts.h"
#include "zel/checks/gaps.h"
#include "zel/errors.h"
#include "zel/extractor/extract.h"
#include "zel/extractor/ocr/parallel_ocr.h"
#include "zel/system/heap.h"

namespace {

constexpr int PAGES = 48;

using bench::Cost;

std::vector<fixtures::Page> statement_pages() {
  fixtures::Layout layout;
  layout.pages = PAGES;
  layout.lines = PAGES * 30;
  return fixtures::make_statement(layout, 48).pages;
}

void write_all(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
    throw std::runtime_error("cannot write " + path.toStdString());
}

// The file with a few bytes overwritten late in the content stream of each
// of the pages (from 0), as a run of damage through a compressed stream leaves
// it: the page's text decodes with errors from there on, while a drawing of
// the page keeps most of its print. The pages' streams are found as the
// writer lays them out: each page names its content object, which holds one
// stream.
QByteArray with_late_stream_damage(QByteArray bytes, const std::vector<int>& pages) {
  static const QRegularExpression page_contents(
      QStringLiteral("/Type /Page\\n/Parent \\d+ 0 R\\n/Contents (\\d+) 0 R"));
  std::vector<QByteArray> contents;
  for (const QRegularExpressionMatch& m : page_contents.globalMatch(QString::fromLatin1(bytes)))
    contents.push_back(m.captured(1).toLatin1());
  for (int page : pages) {
    if (page < 0 || page >= int(contents.size())) continue;
    const qsizetype object = bytes.indexOf("\n" + contents[std::size_t(page)] + " 0 obj\n");
    const qsizetype stream = object < 0 ? -1 : bytes.indexOf("stream\n", object);
    const qsizetype data = stream + 7, end = stream < 0 ? -1 : bytes.indexOf("endstream", data);
    if (end < data) continue;
    for (qsizetype i = data + (end - data) * 8 / 10, stop = std::min(end, i + 24); i < stop; ++i)
      bytes[i] = char(uchar(bytes[i]) * 7 + 13);
  }
  return bytes;
}

// The damages met in the wild and by fuzzing: a page drawing forms nested
// deeper than a reader can follow, a file cut short, stream bytes overwritten
// at random or late in some pages' content, or with words that are no drawing
// operator.
// The damages any file's bytes can be given: cut short, or stream bytes
// overwritten at random, written beside the file into dir.
QStringList write_byte_damage(const QDir& dir, const QByteArray& bytes) {
  QStringList out;
  const QString cut = dir.filePath(QStringLiteral("cut-at-60-percent.pdf"));
  write_all(cut, bytes.left(bytes.size() * 6 / 10));
  out << cut;

  std::mt19937 rng(44);
  for (int runs : {1, 40}) {
    QByteArray garbled = bytes;
    std::uniform_int_distribution<qsizetype> at(garbled.size() / 10, garbled.size() * 9 / 10);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int r = 0; r < runs; ++r) {
      const qsizetype from = at(rng);
      for (qsizetype i = from; i < std::min(garbled.size(), from + 64); ++i) garbled[i] = char(byte(rng));
    }
    const QString path = dir.filePath(QStringLiteral("garbled-%1-runs.pdf").arg(runs));
    write_all(path, garbled);
    out << path;
  }
  return out;
}

QStringList write_damaged(const QDir& dir) {
  const std::vector<fixtures::Page> pages = statement_pages();
  QStringList out;
  const QString whole = dir.filePath(QStringLiteral("whole.pdf"));
  fixtures::write_text_pdf(whole, pages);
  const QByteArray bytes = bench::read_file(whole);
  out << whole;  // the same statement intact: what a reading costs without damage
  for (int damaged : {0, PAGES / 2}) {
    const QString path = dir.filePath(QStringLiteral("nested-forms-page-%1.pdf").arg(damaged + 1));
    fixtures::write_pdf_with_damaged_page(path, pages, damaged);
    out << path;
  }
  out << write_byte_damage(dir, bytes);

  const QString late = dir.filePath(QStringLiteral("late-stream-damage-pages-5-20-33.pdf"));
  write_all(late, with_late_stream_damage(bytes, {4, 19, 32}));
  out << late;

  // A run of damage the text reader gives the rest of its page up at, while
  // the page's drawing goes on past it.
  const QString given_up = dir.filePath(QStringLiteral("unknown-operators-pages-5-20-33.pdf"));
  std::vector<bool> flagged(pages.size(), false);
  for (int page : {4, 19, 32}) flagged[std::size_t(page)] = true;
  fixtures::write_pdf_with_unknown_operators(given_up, pages, flagged);
  out << given_up;
  return out;
}

// Reads the file and prints what came of it.
int read_one(const QString& path, const QString& ocr) {
  try {
    // The reading's notes on what it does again ("Poor scan - ..."), as the window shows them.
    const auto notes = [](const QString& event) {
      if (event.startsWith(QStringLiteral("\u00a7pass|")))
        std::printf("    note: %s\n", qPrintable(event.mid(6).left(140)));
    };
    const zel::models::Statement st =
        zel::extractor::extract(path, std::nullopt, ocr, 300, std::nullopt, QStringLiteral("eng"), notes);
    QStringList ocr;
    for (int page : st.ocr_pages) ocr << QString::number(page);
    int proven = 0, gaps = 0;
    for (const auto& t : st.txns) proven += t->balance_ok == true, gaps += zel::gaps::is_gap(*t);
    std::printf("    %zu lines (%d check out, %d missing-line placeholders), pages read by OCR: %s\n", st.txns.size(),
                proven, gaps, ocr.isEmpty() ? "none" : qPrintable(ocr.join(u' ')));
    std::printf("    %lld warning(s)%s%s\n", static_cast<long long>(st.warnings.size()),
                st.warnings.isEmpty() ? "" : ", first: ",
                st.warnings.isEmpty() ? "" : qPrintable(st.warnings.front().left(140)));
  } catch (const zel::Error& e) {
    std::printf("    ended: %s\n", qPrintable(e.message().left(160)));
  } catch (const std::exception& e) {
    std::printf("    ended: %s\n", e.what());
  }
  return 0;
}

// The pages (from 0) a reading sent to OCR, from what read_one said of it.
std::vector<int> pages_sent_to_ocr(const QByteArray& said) {
  static const QRegularExpression sent(QStringLiteral("pages read by OCR: ([0-9 ]+)$"),
                                       QRegularExpression::MultilineOption);
  std::vector<int> pages;
  const QRegularExpressionMatch m = sent.match(QString::fromUtf8(said));
  if (!m.hasMatch()) return pages;
  for (const QString& page : m.captured(1).split(u' ', Qt::SkipEmptyParts)) pages.push_back(page.toInt() - 1);
  return pages;
}

// The damaged file's bound: its text reading with a bare OCR pass of each
// page the reading sent to OCR, and a fifth more.
constexpr double BOUND_MARGIN = 1.2;
constexpr int OCR_DPI = 300;

void print_bound(const char* self, const QString& file, const QByteArray& said, const Cost& korvane,
                 const QTemporaryDir& dir) {
  const Cost text = bench::measured_run(dir.path(), {self, "--read", file.toStdString(), "--text"});
  const std::vector<int> sent = pages_sent_to_ocr(said);
  bench::Timing bare{};
  if (!sent.empty()) {
    if (!bench::pipeline_tools_found()) return;
    try {
      bare = bench::bare_pages(file, sent, OCR_DPI, zel::extractor::ocr_workers(), dir);
    } catch (const std::exception& e) {
      std::printf("  bound not measured: %s\n", e.what());
      return;
    }
  }
  const double cpu = BOUND_MARGIN * (text.cpu + bare.cpu), wall = BOUND_MARGIN * (text.wall + bare.wall);
  std::printf("  bound (text reading cpu %.2f s + bare OCR of %zu page(s) cpu %.2f s, +20%%): cpu %.2f s, wall %.2f s; "
              "Korvane %.2fx its cpu, %.2fx its wall (%s)\n",
              text.cpu, sent.size(), bare.cpu, cpu, wall, cpu > 0 ? korvane.cpu / cpu : 0.0, wall > 0 ? korvane.wall / wall : 0.0,
              korvane.cpu <= cpu && korvane.wall <= wall ? "within" : "OVER");
}

void print(const char* who, const Cost& c) {
  if (!c.ran) {
    std::printf("  %-9s not run\n", who);
    return;
  }
  std::printf("  %-9s wall %7.2f s  cpu %7.2f s  peak %7.1f MB%s\n", who, c.wall, c.cpu, c.peak_mb,
              c.ended_cleanly() ? "" : "  (did not end cleanly)");
}

}  // namespace

int main(int argc, char** argv) {
  zel::heap::keep_freed_memory();  // as the program does
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES")) qputenv("QT_LOGGING_RULES", "zel.extract.debug=false");
  // A reading alone runs as the program's command-line reading does: with no
  // window-system application, which only writing the files needs.
  const bool text_only = argc == 4 && std::strcmp(argv[3], "--text") == 0;
  if ((argc == 3 || text_only) && std::strcmp(argv[1], "--read") == 0) {
    QCoreApplication core(argc, argv);
    return read_one(QString::fromLocal8Bit(argv[2]), text_only ? QStringLiteral("never") : QStringLiteral("auto"));
  }
  QGuiApplication app(argc, argv);
  const QStringList args = QGuiApplication::arguments();
  if ((args.size() == 3 || args.size() == 4) && args[1] == QLatin1String("--write")) {
    QDir().mkpath(args[2]);
    const QStringList written =
        args.size() == 4 ? write_byte_damage(QDir(args[2]), bench::read_file(args[3])) : write_damaged(QDir(args[2]));
    std::printf("%s\n", qPrintable(written.join(u'\n')));
    return 0;
  }

  QTemporaryDir dir;
  QStringList files = args.mid(1);
  if (files.size() == 2 && files[0] == QLatin1String("--from")) {
    const QByteArray bytes = bench::read_file(files[1]);
    if (bytes.isEmpty()) {
      std::fprintf(stderr, "cannot read %s\n", qPrintable(files[1]));
      return 2;
    }
    files = QStringList{files[1]} + write_byte_damage(QDir(dir.path()), bytes);
  }
  if (files.isEmpty()) files = write_damaged(QDir(dir.path()));
  const QString mutool = QStandardPaths::findExecutable(QStringLiteral("mutool"));
  if (mutool.isEmpty()) std::printf("mutool is not installed: Korvane's figures only\n");
  const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
  int worse = 0;
  std::optional<Cost> intact;  // Korvane on the first file
  for (const QString& file : files) {
    std::printf("%s\n", qPrintable(QFileInfo(file).fileName()));
    std::fflush(stdout);
    QByteArray said;
    const Cost korvane = bench::measured_run(dir.path(), {argv[0], "--read", file.toStdString()}, &said);
    std::printf("%s", said.constData());
    print("korvane", korvane);
    if (intact) print_bound(argv[0], file, said, korvane, dir);
    if (!intact) {
      intact = korvane;
      if (!pdftotext.isEmpty()) {
        const Cost text = bench::measured_run(dir.path(), {pdftotext.toStdString(), "-layout", file.toStdString(), "/dev/null"});
        print("pdftotext", text);
        std::printf("  the intact statement costs %.2fx the cpu of pdftotext -layout\n",
                    text.cpu > 0 ? korvane.cpu / text.cpu : 0.0);
      }
    }
    if (mutool.isEmpty()) continue;
    const Cost tool = bench::measured_run(dir.path(), {mutool.toStdString(), "draw", "-F", "stext", "-o", "/dev/null", file.toStdString()});
    print("mutool", tool);
    // What the damage adds to a reading, against what the tool spends on the file.
    const double extra_wall = korvane.wall - intact->wall, extra_mb = korvane.peak_mb - intact->peak_mb;
    std::printf("  damage adds wall %+.2f s, peak %+.1f MB; the whole file costs %.1fx the tool's cpu\n", extra_wall,
                extra_mb, tool.cpu > 0 ? korvane.cpu / tool.cpu : 0.0);
    if (extra_wall > tool.wall || extra_mb > tool.peak_mb) ++worse;
  }
  if (!mutool.isEmpty())
    std::printf("%d of %lld file(s): the damage costs Korvane more than mutool spends on the file\n", worse,
                static_cast<long long>(files.size()));
  return 0;
}
