// Reads the generated degraded-scan corpus — every bank layout of the reading
// tests scanned with each fault users' scans have (low resolution, JPEG
// blocks, grey or coloured amounts, skew, speckle and blur, thick rules, a
// stamp, a page upside down) — and prints per fault how the reading went
// against the true lines:
//   exact    true lines read with their date, amounts and balance exactly;
//   proven   lines with their amounts right whose running balance checks
//            out (a balance not read is checked by the next one);
//   review   lines the reading put in review;
//   gaps     missing-line placeholders the running balance located;
//   lost     true lines not read, beyond one for each placeholder and each
//            misread line in review (unflagged);
//   unflag   lines with their amounts right but neither checked out by the
//            balance nor in review;
//   date     lines with their amounts right, another date and not in review;
//   silent   lines with a wrong amount or balance, not in review (must stay 0);
// and the reading's CPU and wall time against the public pipeline (each page
// rendered by pdftoppm at the reading's dpi and read once by the bare engine,
// see bench/bare_ocr.h), with the same number of pages at a time. CPU
// includes the engine runs; it is the steadier figure on a shared machine.
//
//   bench_degraded_scans [--only fault,fault] [--layouts 0,3] [--workers N]
//                        [--pages N] [--lines N] [--verbose]
//   (every fault, every layout, 3 workers, 2 pages of 20 lines; a layout
//   whose rows do not fit gets more pages; --verbose prints every scan and,
//   where not every line was proven, its lines as read and the true lines
//   nothing matched)
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <map>

#include "bench/bare_ocr.h"
#include "tests/support/degraded_scans.h"
#include "zel/checks/gaps.h"
#include "zel/extractor/extract.h"

namespace {

using bench::cpu_seconds;
using bench::seconds_since;
using clock_type = bench::clock_type;
using fixtures::Degradation;

constexpr int DPI = 300;

struct Figures {
  int scans = 0, pages = 0, truth = 0, exact = 0, proven = 0, review = 0, gaps = 0, silent = 0;
  int unflagged = 0;   // lines with their amounts right, neither checked out nor in review
  int wrong_date = 0;  // lines with their amounts right and another date, not in review
  int lost = 0;        // true lines not read, beyond one for each gap placeholder
  int first_attempt = 0;  // scans whose first reading attempt was the last
  int page_ocrs = 0;
  double cpu = 0, wall = 0, bare_cpu = 0, bare_wall = 0;
  double first_cpu = 0, first_bare_cpu = 0;  // of the scans read in the first attempt

  void add(const Figures& o) {
    scans += o.scans, pages += o.pages, truth += o.truth, exact += o.exact, proven += o.proven;
    review += o.review, gaps += o.gaps, silent += o.silent, first_attempt += o.first_attempt;
    unflagged += o.unflagged, wrong_date += o.wrong_date, lost += o.lost;
    page_ocrs += o.page_ocrs;
    cpu += o.cpu, wall += o.wall, bare_cpu += o.bare_cpu, bare_wall += o.bare_wall;
    first_cpu += o.first_cpu, first_bare_cpu += o.first_bare_cpu;
  }
};

// By value: a reading may give an empty side as 0 or as 0.00.
QString key_of(const zel::Decimal& debit, const zel::Decimal& credit) {
  return debit.fixed(2) + QLatin1Char('|') + credit.fixed(2);
}

// The lines as read, marked, and the true lines nothing read matched: what
// --verbose shows of a scan not every line of which was proven.
template <typename Unmatched>
void print_lines(const zel::models::Statement& st, const Unmatched& unmatched) {
  for (const auto& t : st.txns) {
    const char* mark = zel::gaps::is_gap(*t) ? "gap" : t->status == u"review" ? "review" : t->balance_ok == true ? "ok" : "-";
    std::printf("      p%d %s %12s %12s %14s %-6s %s | %s\n", t->page, qPrintable(t->date.toString(Qt::ISODate)),
                qPrintable(t->debit.to_string()), qPrintable(t->credit.to_string()),
                t->balance ? qPrintable(t->balance->to_string()) : "-", mark, qPrintable(t->narration.left(40)),
                qPrintable(t->note));
  }
  for (const auto& [key, printed] : unmatched)
    std::printf("      not read: %s %s balance %s\n", qPrintable(printed.date.toString(Qt::ISODate)), qPrintable(key),
                qPrintable(printed.balance.to_string()));
}

Figures read_scan(const QString& pdf, const fixtures::GeneratedStatement& gen, int workers, bool verbose,
                  const QString& label, const QTemporaryDir& dir) {
  qputenv("KORVANE_OCR_WORKERS", QByteArray::number(workers));
  static const QRegularExpression again(QStringLiteral("reading (\\d+) unclear page"));
  Figures f;
  f.scans = 1;
  f.pages = int(gen.pages.size());
  f.truth = int(gen.truth.size());
  f.page_ocrs = f.pages;
  int attempts = 1;
  auto events = [&](const QString& event) {
    const QRegularExpressionMatch m = again.match(event);
    if (!event.startsWith(QStringLiteral("§pass|")) || !m.hasMatch()) return;
    f.page_ocrs += m.captured(1).toInt();
    ++attempts;
  };
  const double cpu0 = cpu_seconds();
  const auto start = clock_type::now();
  zel::models::Statement st;
  try {
    st = zel::extractor::extract(pdf, std::nullopt, QStringLiteral("auto"), DPI, std::nullopt, QStringLiteral("eng"),
                                 events);
  } catch (const std::exception& e) {
    std::printf("    %s: the reading failed: %s\n", qPrintable(label), e.what());
  }
  f.wall = seconds_since(start);
  f.cpu = cpu_seconds() - cpu0;
  zel::gaps::insert_gaps(st);
  const bench::Timing bare = bench::bare_pipeline(pdf, f.pages, DPI, workers, dir);
  f.bare_cpu = bare.cpu;
  f.bare_wall = bare.wall;
  if (attempts == 1) {
    f.first_attempt = 1;
    f.first_cpu = f.cpu;
    f.first_bare_cpu = f.bare_cpu;
  }

  // Truth lines by their amounts, each with its date and balance.
  struct Printed {
    QDate date;
    zel::Decimal balance;
  };
  std::multimap<QString, Printed> unmatched;
  for (const fixtures::TrueLine& t : gen.truth) unmatched.emplace(key_of(t.debit, t.credit), Printed{t.date, t.balance});
  QStringList wrong;
  int misread_in_review = 0;  // lines in review matching no true line: each flags one that was misread
  for (const auto& t : st.txns) {
    if (zel::gaps::is_gap(*t)) {
      ++f.gaps;
      continue;
    }
    const QString key = key_of(t->debit, t->credit);
    const bool in_review = t->status == u"review";
    f.review += in_review;
    // The truth line with these amounts and this balance (any, for a balance
    // not read), the one of the same date first.
    auto best = unmatched.end();
    for (auto [it, end] = unmatched.equal_range(key); it != end; ++it) {
      if (t->balance && it->second.balance != *t->balance) continue;
      if (best == unmatched.end() || it->second.date == t->date) best = it;
    }
    if (best == unmatched.end()) {
      misread_in_review += in_review;
      if (!in_review) {
        ++f.silent;
        wrong << key + QStringLiteral("|") + (t->balance ? t->balance->to_string() : QStringLiteral("-"));
      }
      continue;
    }
    const bool same_date = best->second.date == t->date;
    unmatched.erase(best);
    // A line whose balance was not read has its amounts right but is not
    // read exactly; the next balance read can still check it out.
    f.exact += t->balance && same_date;
    f.wrong_date += !same_date && !in_review;
    if (t->balance_ok == true) ++f.proven;
    else f.unflagged += !in_review;
  }
  f.lost = std::max(0, int(unmatched.size()) - f.gaps - misread_in_review);
  if (verbose && f.proven < f.truth) print_lines(st, unmatched);
  if (verbose || f.silent || f.unflagged || f.wrong_date || f.lost)
    std::printf("    %s: %d/%d exact, %d proven, %d review, %d gaps, %d lost, %d unflagged, %d wrong date, %d silent%s%s; "
                "%d attempt(s); CPU %.1f s vs bare %.1f s\n",
                qPrintable(label), f.exact, f.truth, f.proven, f.review, f.gaps, f.lost, f.unflagged, f.wrong_date,
                f.silent,
                wrong.isEmpty() ? "" : ": ", qPrintable(wrong.join(QStringLiteral(", "))), attempts, f.cpu,
                f.bare_cpu);
  if (verbose)
    for (const QString& w : st.warnings)
      if (w.startsWith(QStringLiteral("Poor scan: read"))) std::printf("      %s\n", qPrintable(w));
  return f;
}

void print_row(const QString& name, const Figures& f) {
  std::printf("%-13s %5d %5d %6.1f%% %6.1f%% %6d %5d %5d %6d %5d %6d %5d/%-3d %6.0f %6.0f %6.2f %6.2f %6.2f\n",
              qPrintable(name), f.pages, f.truth, 100.0 * f.exact / std::max(1, f.truth),
              100.0 * f.proven / std::max(1, f.truth), f.review, f.gaps, f.lost, f.unflagged, f.wrong_date, f.silent, f.first_attempt, f.scans, f.cpu, f.bare_cpu, f.cpu / f.bare_cpu,
              f.wall / f.bare_wall, f.first_bare_cpu > 0 ? f.first_cpu / f.first_bare_cpu : 0.0);
  std::fflush(stdout);
}

std::vector<int> numbers(const QString& list) {
  std::vector<int> out;
  for (const QString& n : list.split(u',', Qt::SkipEmptyParts)) out.push_back(n.toInt());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES")) qputenv("QT_LOGGING_RULES", "zel.extract.debug=false");
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  QStringList only;
  std::vector<int> layout_indexes;
  int workers = 3, pages = 2, lines = 20;
  bool verbose = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    const QString value = i + 1 < args.size() ? args[i + 1] : QString();
    if (a == u"--only") only = value.split(u',', Qt::SkipEmptyParts), ++i;
    else if (a == u"--layouts") layout_indexes = numbers(value), ++i;
    else if (a == u"--workers") workers = std::max(1, value.toInt()), ++i;
    else if (a == u"--pages") pages = std::max(1, value.toInt()), ++i;
    else if (a == u"--lines") lines = std::max(2, value.toInt()), ++i;
    else if (a == u"--verbose") verbose = true;
    else {
      std::fprintf(stderr, "unknown argument %s\n", qPrintable(a));
      return 2;
    }
  }
  if (!bench::pipeline_tools_found()) return 2;
  const std::vector<fixtures::Layout> layouts = fixtures::bank_layouts();
  if (layout_indexes.empty())
    for (int i = 0; i < int(layouts.size()); ++i) layout_indexes.push_back(i);

  std::printf("degraded scans: %zu layout(s) x fault, %d page(s) of %d lines each (more pages where they do not fit), "
              "%d worker(s), read at %d dpi\n",
              layout_indexes.size(), pages, lines, workers, DPI);
  std::printf("%-13s %5s %5s %7s %7s %6s %5s %5s %6s %5s %6s %9s %6s %6s %6s %6s %6s\n", "fault", "pages",
              "lines", "exact", "proven", "review", "gaps", "lost", "unflag", "date", "silent", "1st-only", "CPU s", "bare s", "CPU x", "wall x", "1st x");
  QTemporaryDir dir;
  Figures all;
  for (Degradation d : fixtures::all_degradations()) {
    const QString name = fixtures::degradation_name(d);
    if (!only.isEmpty() && !only.contains(name)) continue;
    Figures row;
    for (int li : layout_indexes) {
      if (li < 0 || li >= int(layouts.size())) continue;
      fixtures::Layout layout = layouts[std::size_t(li)];
      layout.pages = pages;
      layout.lines = lines * pages;
      const unsigned seed = 100 + unsigned(li) * 17 + unsigned(d);
      const fixtures::GeneratedStatement gen = fixtures::degraded_statement(layout, d, seed);
      const QString pdf = dir.filePath(QStringLiteral("%1-%2.pdf").arg(name).arg(li));
      fixtures::write_degraded_scan(pdf, gen.pages, d, seed);
      row.add(read_scan(pdf, gen, workers, verbose, QStringLiteral("%1 layout %2").arg(name).arg(li), dir));
    }
    print_row(name, row);
    all.add(row);
  }
  print_row(QStringLiteral("all"), all);
  std::printf("page OCRs %d for %d pages; scans read in the first attempt %d of %d\n", all.page_ocrs, all.pages,
              all.first_attempt, all.scans);
  return 0;
}
