// The memory a spreadsheet statement's reading takes beside the file's size:
// generated CSV downloads of a bank's shape at a few sizes up to the bound,
// each read on its own after the peak is reset, and a file of 2 GB (sparse),
// which the bound refuses before any of it is read. With --xlsx, workbooks of
// the lines those CSVs hold are read instead (their own size is a fraction
// of the CSV's, as a workbook is compressed): the "x file" column is then
// beside the CSV of the same lines. With --xls, legacy workbooks of those
// lines are read (a sheet holds at most 65536 rows, so a large one is
// several sheets, each with the heading, as Excel would save it).
//   bench_read_sheet_memory [--xlsx | --xls] [MB ...]   (default: 1 4 8 16 20)
#include <malloc.h>
#include <xlsxwriter.h>

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

#include "bench/process_memory.h"
#include "bench/xls_writer.h"
#include "zel/config/config.h"
#include "zel/errors.h"
#include "zel/pipeline/read.h"

namespace {

const char* const HEADING[] = {"Date", "Narration", "Chq./Ref.No.", "Withdrawal Amt.", "Deposit Amt.", "Closing Balance"};

// One line of a download: its date, narration and ref, and its amounts in paise
// (the withdrawal or the deposit, the other none).
struct Line {
  QString date;
  QString narration;
  QString ref;
  long long amount = 0;
  bool out = false;
  long long balance = 0;
};

QString rupees(long long paise) { return QString::number(paise / 100.0, 'f', 2); }

QString csv_text(const Line& l) {
  return QStringLiteral("%1,%2,%3,%4,%5,%6\n")
      .arg(l.date, l.narration, l.ref, l.out ? rupees(l.amount) : QString(), l.out ? QString() : rupees(l.amount),
           rupees(l.balance));
}

// The lines of a CSV download of about `mb` MB: a year of a busy account's
// lines, oldest first and many a day, as a bank writes it: lines whose dates
// break the order would each carry a finding a real download does not.
// Each is given with its CSV text.
void each_line(int mb, const std::function<void(const Line&, const QByteArray&)>& take) {
  constexpr qint64 ABOUT_A_LINE = 95;  // bytes
  const qint64 a_day = std::max<qint64>(1, (qint64(mb) << 20) / ABOUT_A_LINE / 365);
  const QDate first(2024, 1, 1);
  long long balance = 100000000;  // paise
  qint64 size = qint64(std::strlen("Date,Narration,Chq./Ref.No.,Withdrawal Amt.,Deposit Amt.,Closing Balance\n"));
  for (long long i = 0; size < qint64(mb) << 20; ++i) {
    Line l;
    l.out = i % 3 != 0;
    l.amount = 1000 + (i * 7919) % 500000;
    balance += l.out ? -l.amount : l.amount;
    l.balance = balance;
    l.date = first.addDays(std::min<qint64>(i / a_day, 365)).toString(QStringLiteral("dd/MM/yyyy"));
    l.narration = QStringLiteral("UPI/CR/4%1/MERCHANT NUMBER %2/PAYMENT").arg(i % 100000000, 8, 10, QLatin1Char('0')).arg(i % 977);
    l.ref = QString::number(i);
    const QByteArray text = csv_text(l).toUtf8();
    size += text.size();
    take(l, text);
  }
}

QString write_csv(const QString& path, int mb) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) std::exit(2);
  QStringList heading;
  for (const char* h : HEADING) heading << QString::fromLatin1(h);
  file.write((heading.join(u',') + u'\n').toUtf8());
  each_line(mb, [&](const Line&, const QByteArray& text) { file.write(text); });
  return path;
}

// A workbook of the same lines, its amounts as numbers, as a bank's is.
QString write_xlsx(const QString& path, int mb) {
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  lxw_workbook* book = workbook_new_opt(path.toUtf8().constData(), &options);
  lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
  for (lxw_col_t c = 0; c < 6; ++c) worksheet_write_string(sheet, 0, c, HEADING[c], nullptr);
  lxw_row_t row = 0;
  each_line(mb, [&](const Line& l, const QByteArray&) {
    ++row;
    worksheet_write_string(sheet, row, 0, l.date.toUtf8().constData(), nullptr);
    worksheet_write_string(sheet, row, 1, l.narration.toUtf8().constData(), nullptr);
    worksheet_write_string(sheet, row, 2, l.ref.toUtf8().constData(), nullptr);
    worksheet_write_number(sheet, row, l.out ? 3 : 4, double(l.amount) / 100, nullptr);
    worksheet_write_number(sheet, row, 5, double(l.balance) / 100, nullptr);
  });
  if (workbook_close(book) != LXW_NO_ERROR) std::exit(2);
  return path;
}

// A legacy workbook of the same lines, as write_xlsx writes them. What the
// writer held is given back to the system, so the reading is not measured in
// memory it left behind.
QString write_xls(const QString& path, int mb) {
  {
    bench::XlsBook book;
    std::vector<bench::XlsCell> heading;
    for (const char* h : HEADING) heading.emplace_back(QString::fromLatin1(h));
    each_line(mb, [&](const Line& l, const QByteArray&) {
      if (book.sheet_rows.empty() || book.sheet_rows.back() == bench::XLS_MAX_ROWS) {
        bench::add_sheet(book, QStringLiteral("Sheet%1").arg(book.sheet_rows.size() + 1));
        bench::add_row(book, heading);
      }
      const bench::XlsCell amount = double(l.amount) / 100;
      bench::add_row(book, {l.date, l.narration, l.ref, l.out ? amount : bench::XlsCell(),
                            l.out ? bench::XlsCell() : amount, double(l.balance) / 100});
    });
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bench::xls_file(book)) < 0) std::exit(2);
  }
  malloc_trim(0);
  return path;
}

double mb_of_kb(long kb) { return double(kb) / 1024.0; }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QList<int> sizes;
  bool workbook = false;
  bool legacy = false;
  for (int i = 1; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    if (arg == u"--xlsx") workbook = true;
    else if (arg == u"--xls") legacy = true;
    else sizes << arg.toInt();
  }
  if (sizes.isEmpty()) sizes = {1, 4, 8, 16, 20};
  QTemporaryDir dir;
  const zel::config::Map cfg = zel::config::DEFAULTS;
  std::printf("%8s %10s %12s %10s %8s%s\n", "file MB", "lines", "before MB", "peak MB", "x file",
              workbook || legacy ? "  workbook MB" : "");
  for (const int mb : sizes) {
    const QString csv = write_csv(dir.filePath(QStringLiteral("s%1.csv").arg(mb)), mb);
    const double file_mb = double(QFile(csv).size()) / (1 << 20);
    const QString path = legacy     ? write_xls(dir.filePath(QStringLiteral("s%1.xls").arg(mb)), mb)
                         : workbook ? write_xlsx(dir.filePath(QStringLiteral("s%1.xlsx").arg(mb)), mb)
                                    : csv;
    const double workbook_mb = double(QFile(path).size()) / (1 << 20);
    const long before = bench::status_kb("VmRSS");
    bench::reset_peak();
    std::size_t lines = 0;
    try {
      lines = zel::pipeline::read_statement(path, cfg, [](const QString&) {}).txns.size();
    } catch (const zel::Error& e) {
      std::printf("%8.1f refused: %s\n", file_mb, qPrintable(e.message()));
      continue;
    }
    const long peak = bench::status_kb("VmHWM");
    std::printf("%8.1f %10zu %12.1f %10.1f %8.2f", file_mb, lines, mb_of_kb(before), mb_of_kb(peak),
                mb_of_kb(peak - before) / file_mb);
    if (workbook || legacy) std::printf(" %12.1f", workbook_mb);
    std::printf("\n");
    QFile::remove(csv);
    QFile::remove(path);
  }
  // Refused before any of it is read.
  const QString huge = dir.filePath(QStringLiteral("huge.csv"));
  {
    QFile file(huge);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(2) << 30)) return 2;
  }
  const long before = bench::status_kb("VmRSS");
  bench::reset_peak();
  try {
    zel::pipeline::read_statement(huge, cfg, [](const QString&) {});
    std::printf("2 GB: read\n");
  } catch (const zel::Error& e) {
    std::printf("2 GB: refused, peak %.1f MB (%.1f MB before): %s\n", mb_of_kb(bench::status_kb("VmHWM")),
                mb_of_kb(before), qPrintable(e.message().left(60)));
  }
  return 0;
}
