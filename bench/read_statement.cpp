// Reads generated text statements end to end on one core: a 100-page
// statement (pages per second, peak memory) and a dense 165-page one. The
// scanned statement has its own bench (read_scan).
//
// Speed work must leave every reading exactly as it was:
//   bench_read_statement --dump before.txt   (on the old build)
//   bench_read_statement --check before.txt  (on the new one)
// writes, and then compares, the whole result of reading both bench statements,
// every layout of the reading tests (as text and, for a few, as scans) and the
// self-test's samples: every line with all its fields, the statement's
// findings, and where the columns were placed on each page.
#include <sys/resource.h>

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>
#include <chrono>
#include <cstdio>
#include <functional>

#include "tests/support/pdf_fixtures.h"
#include "tests/support/statement_layouts.h"
#include "tests/support/test_data.h"
#include "zel/extractor/extract.h"
#include "zel/statement/record_text.h"
#include "zel/system/heap.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Timed on the steady clock, so a change of the system's time during a run cannot bend the figure.
double seconds_since(clock_type::time_point start) {
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

// Linux gives ru_maxrss in kilobytes, hence the one division by 1024. It is the highest the whole
// process has reached and never falls, so the figure also covers whatever ran before the call,
// such as generating the PDF.
double peak_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

// Only the time the kernel spent for this process. It counts from the start of the process, so
// callers take it before and after and subtract.
double sys_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
}

// Page faults served without reading from disk, as when fresh memory is first touched. This too is
// a running total, to be used as a difference.
long minor_faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// User and system time together, summed over all threads of the process, so work moved to another
// thread still counts here while it may vanish from the wall time.
double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

fixtures::Layout text_layout() {
  constexpr int PAGES = 100;
  fixtures::Layout layout;
  layout.pages = PAGES;
  // 100 pages of 30 lines, so 3000 lines are asked for.
  layout.lines = PAGES * 30;
  layout.ruled = true;
  layout.furniture = true;
  layout.empty_cell = QStringLiteral("-");
  return layout;
}

// The dense layout of the big real statements: two-line headings, value
// dates, three-line narrations, 165 pages.
fixtures::Layout dense_layout() {
  constexpr int PAGES = 165;
  fixtures::Layout layout;
  layout.pages = PAGES;
  // 165 pages of 17 lines, so 2805 lines are asked for; each takes more height than in the text
  // layout because its narration wraps.
  layout.lines = PAGES * 17;
  layout.wrap = 3;
  layout.two_line_heading = true;
  layout.value_date = true;
  layout.empty_cell = QStringLiteral("0.00");
  layout.furniture = true;
  layout.split_across_pages = true;
  return layout;
}

// Shared by dense_statement and whole_readings, so the statement that is timed is also the one
// whose reading is compared.
constexpr unsigned DENSE_SEED = 5;

void text_statement(const QTemporaryDir& dir) {
  const fixtures::Layout layout = text_layout();
  const fixtures::GeneratedStatement gen = fixtures::make_statement(layout);
  const QString pdf = dir.filePath(QStringLiteral("text.pdf"));
  fixtures::write_text_pdf(pdf, gen.pages);

  // The clocks start once the PDF is on disk: generating and writing it is in neither time, though
  // it does count towards the peak memory printed below.
  const double cpu0 = cpu_seconds();
  const auto start = clock_type::now();
  const zel::models::Statement st = zel::extractor::extract(pdf);
  const double wall = seconds_since(start), cpu = cpu_seconds() - cpu0;
  int ok = 0;
  // Adds one for a line whose balance_ok equals true and nothing for any other, so the count can
  // be held against the number of lines read.
  for (const auto& t : st.txns) ok += t->balance_ok == true;
  std::printf("text statement: %d pages, %zu/%zu lines read, %d check out\n", st.pages, st.txns.size(),
              gen.truth.size(), ok);
  std::printf("  %.3f s wall, %.3f s CPU: %.0f pages/s; peak memory %.0f MB\n", wall, cpu, layout.pages / wall,
              peak_mb());
}

// Read on one core (run the bench under taskset); several rounds, as the
// machine's other work makes single figures noisy.
void dense_statement(const QTemporaryDir& dir, int rounds) {
  // Only printed beside the result; missing it does not change the exit code.
  constexpr double TARGET_PAGES_PER_SECOND = 275;
  const fixtures::Layout layout = dense_layout();
  const fixtures::GeneratedStatement gen = fixtures::make_statement(layout, DENSE_SEED);
  const QString pdf = dir.filePath(QStringLiteral("dense.pdf"));
  fixtures::write_text_pdf(pdf, gen.pages);

  double best_cpu = 0;
  for (int round = 0; round < rounds; ++round) {
    const double cpu0 = cpu_seconds();
    const long faults0 = minor_faults();
    const double sys0 = sys_seconds();
    const auto start = clock_type::now();
    const zel::models::Statement st = zel::extractor::extract(pdf);
    const double wall = seconds_since(start), cpu = cpu_seconds() - cpu0;
    const long faults = minor_faults() - faults0;
    const double sys = sys_seconds() - sys0;
    // The first round sets the best outright. Starting from the initial 0 with std::min would
    // leave it at 0 for good.
    best_cpu = round == 0 ? cpu : std::min(best_cpu, cpu);
    int ok = 0;
    for (const auto& t : st.txns) ok += t->balance_ok == true;
    std::printf("dense text statement: %d pages, %zu/%zu lines read, %d check out\n", st.pages, st.txns.size(),
                gen.truth.size(), ok);
    // The rate divides by CPU time, not wall time, so waiting for other processes does not lower
    // it: 165 pages in 0.6 s of CPU give 275 pages/s.
    std::printf("  %.3f s wall, %.3f s CPU: %.0f pages/s by CPU (target %.0f); %ld page faults, %.3f s sys\n", wall, cpu,
                layout.pages / cpu, TARGET_PAGES_PER_SECOND, faults, sys);
  }
  if (rounds > 1) std::printf("  best of %d: %.0f pages/s by CPU\n", rounds, layout.pages / best_cpu);
}

// ---- the whole reading, written out for comparing builds ----

QString number(double x) { return zel::record_text::value(x); }

// Takes the statement by value, as the file name is changed before writing. The text is compared
// line by line between builds, so any change of format or order here makes earlier dumps differ.
void write_statement(QTextStream& out, const QString& name, zel::models::Statement st) {
  namespace rt = zel::record_text;
  st.file = QFileInfo(st.file).fileName();  // the temporary folder differs from run to run
  out << "== " << name << '\n' << zel::models::to_string(st) << '\n';
  for (const QString& w : st.warnings) out << "warning " << rt::quoted(w) << '\n';
  for (const auto& [page, conf] : st.ocr_confidence) out << "ocr confidence " << page << ' ' << conf << '\n';
  for (int page : st.vector_pages) out << "vector page " << page << '\n';
  for (const auto& t : st.txns) out << zel::models::to_string(*t) << '\n';
  for (const auto& row : st.schedule) out << "schedule " << rt::value(row) << '\n';
  for (const auto& issue : st.issues) out << zel::validate::to_string(issue) << '\n';
  for (const auto& [page, cols] : st.page_cols) {
    out << "columns " << page;
    for (const auto& c : cols) out << ' ' << c.name << ' ' << number(c.left) << ' ' << number(c.right);
    out << '\n';
  }
  for (const auto& [page, rules] : st.page_vr) {
    out << "borders " << page;
    for (const auto& r : rules) out << ' ' << number(r.x) << ' ' << number(r.top) << ' ' << number(r.bottom);
    out << '\n';
  }
}

using Writer = std::function<void(const QString&, const std::vector<fixtures::Page>&)>;

// Every generated reading uses the same file name and overwrites the one before, so the name
// cannot add a difference. Progress goes to stderr, apart from the results on stdout.
void write_reading(QTextStream& out, const QTemporaryDir& dir, const QString& name,
                   const fixtures::GeneratedStatement& gen, const Writer& write) {
  const QString pdf = dir.filePath(QStringLiteral("reading.pdf"));
  write(pdf, gen.pages);
  write_statement(out, name, zel::extractor::extract(pdf));
  std::fprintf(stderr, "read %s\n", qPrintable(name));
}

// Builds the text that both dump and check use. Readings are compared by position, so a layout
// added, removed or moved here needs a new dump from the old build.
QString whole_readings(const QTemporaryDir& dir) {
  QString text;
  QTextStream out(&text);
  const Writer as_text = [](const QString& path, const std::vector<fixtures::Page>& pages) {
    fixtures::write_text_pdf(path, pages);
  };
  const Writer as_scan = [](const QString& path, const std::vector<fixtures::Page>& pages) {
    fixtures::write_scanned_pdf(path, pages, 0.4, 3);
  };
  write_reading(out, dir, QStringLiteral("text bench"), fixtures::make_statement(text_layout()), as_text);
  write_reading(out, dir, QStringLiteral("dense bench"), fixtures::make_statement(dense_layout(), DENSE_SEED),
                as_text);
  // Counts on across both lists, so the number in a reading's name tells apart layouts that share
  // a name.
  int n = 0;
  for (const std::vector<fixtures::Layout>& layouts : {fixtures::bank_layouts(), fixtures::misread_layouts()})
    for (const fixtures::Layout& layout : layouts) {
      ++n;
      for (unsigned seed : {1u, 11u})
        write_reading(out, dir, QStringLiteral("%1 %2 seed %3").arg(n).arg(layout.name).arg(seed),
                      fixtures::make_statement(layout, seed), as_text);
      // Every fourth layout, starting with the first (1, 5, 9 and so on), is also read as a scan,
      // from a copy cut to one page of 14 lines.
      if (n % 4 == 1) {
        fixtures::Layout scanned = layout;
        scanned.pages = 1;
        scanned.lines = 14;
        write_reading(out, dir, QStringLiteral("%1 %2 scanned").arg(n).arg(layout.name),
                      fixtures::make_statement(scanned, 5), as_scan);
      }
    }
  for (const char* sample : {"A_hdfc_style.pdf", "D_scanned.pdf"}) {
    const QString path = fixtures::test_data(QStringLiteral("../samples/")) + QLatin1String(sample);
    write_statement(out, QLatin1String(sample), zel::extractor::extract(path));
  }
  out.flush();
  return text;
}

// The file is opened before the long reading, so a path that cannot be written fails at once. An
// existing file is emptied at that point.
int dump(const QTemporaryDir& dir, const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return 2;
  }
  file.write(whole_readings(dir).toUtf8());
  return 0;
}

// Returns 0 when the readings are identical, 1 when they differ and 2 when the earlier dump cannot
// be opened, so a script can tell the cases apart.
int check(const QTemporaryDir& dir, const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
    return 2;
  }
  // The text ends in a line break, so both splits yield a last empty piece; it is included in the
  // count printed at the end.
  const QStringList before = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
  const QStringList now = whole_readings(dir).split(QLatin1Char('\n'));
  // Runs to the end of the longer text. Where one side has run out, "<end>" stands in, so a
  // reading that only lost or gained lines at the end is still reported.
  for (qsizetype i = 0; i < std::max(before.size(), now.size()); ++i) {
    const QString a = i < before.size() ? before[i] : QStringLiteral("<end>");
    const QString b = i < now.size() ? now[i] : QStringLiteral("<end>");
    if (a == b) continue;
    std::printf("readings differ at line %lld:\n  before: %s\n  now:    %s\n", static_cast<long long>(i + 1),
                qPrintable(a), qPrintable(b));
    // Stops at the first difference, as one extra or missing line would shift all that follow and
    // make them differ too.
    return 1;
  }
  std::printf("readings identical: %lld lines\n", static_cast<long long>(now.size()));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  zel::heap::keep_freed_memory();  // as the program does
  // Both variables must be set before the application object is built, since Qt picks its platform
  // then. Offscreen lets the bench run without a display; a value the caller has set is kept.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES")) qputenv("QT_LOGGING_RULES", "zel.extract.debug=false");
  QGuiApplication app(argc, argv);
  QTemporaryDir dir;
  const QStringList args = QGuiApplication::arguments();
  if (args.size() == 3 && args[1] == QLatin1String("--dump")) return dump(dir, args[2]);
  if (args.size() == 3 && args[1] == QLatin1String("--check")) return check(dir, args[2]);
  if (args.size() == 3 && args[1] == QLatin1String("--dense")) {
    // toInt gives 0 for text that is no number, so "--dense x" and "--dense 0" both run one round.
    dense_statement(dir, std::max(1, args[2].toInt()));
    return 0;
  }
  // Also reached by a known option with its value missing, so "--dump" alone prints the usage
  // instead of starting the benches.
  if (args.size() > 1) {
    std::fprintf(stderr, "usage: %s [--dump FILE | --check FILE | --dense ROUNDS]\n", argv[0]);
    return 2;
  }
  text_statement(dir);
  dense_statement(dir, 1);
  return 0;
}
