// The memory a spreadsheet statement's reading takes beside the file's size:
// generated CSV downloads of a bank's shape at a few sizes up to the bound,
// each read on its own after the peak is reset, and a file of 2 GB (sparse),
// which the bound refuses before any of it is read.
//   bench_read_sheet_memory [MB ...]   (default: 1 4 8 16 20)
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "bench/process_memory.h"
#include "zel/config/config.h"
#include "zel/errors.h"
#include "zel/pipeline/read.h"

namespace {

// A download of about `mb` MB: a heading, then a year of a busy account's
// lines, oldest first and many a day, as a bank writes it: lines whose dates
// break the order would each carry a finding a real download does not.
QString write_csv(const QString& path, int mb) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) std::exit(2);
  file.write("Date,Narration,Chq./Ref.No.,Withdrawal Amt.,Deposit Amt.,Closing Balance\n");
  constexpr qint64 ABOUT_A_LINE = 95;  // bytes
  const qint64 a_day = std::max<qint64>(1, (qint64(mb) << 20) / ABOUT_A_LINE / 365);
  const QDate first(2024, 1, 1);
  long long balance = 100000000;  // paise
  for (long long i = 0; file.size() < qint64(mb) << 20; ++i) {
    const bool out = i % 3 != 0;
    const long long amount = 1000 + (i * 7919) % 500000;
    balance += out ? -amount : amount;
    const QDate day = first.addDays(std::min<qint64>(i / a_day, 365));
    const QString line = QStringLiteral("%1,UPI/CR/4%2/MERCHANT NUMBER %3/PAYMENT,%4,%5,%6,%7\n")
                             .arg(day.toString(QStringLiteral("dd/MM/yyyy")))
                             .arg(i % 100000000, 8, 10, QLatin1Char('0'))
                             .arg(i % 977)
                             .arg(i)
                             .arg(out ? QString::number(amount / 100.0, 'f', 2) : QString())
                             .arg(out ? QString() : QString::number(amount / 100.0, 'f', 2))
                             .arg(QString::number(balance / 100.0, 'f', 2));
    file.write(line.toUtf8());
  }
  return path;
}

double mb_of_kb(long kb) { return double(kb) / 1024.0; }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QList<int> sizes;
  for (int i = 1; i < argc; ++i) sizes << QString::fromLocal8Bit(argv[i]).toInt();
  if (sizes.isEmpty()) sizes = {1, 4, 8, 16, 20};
  QTemporaryDir dir;
  const zel::config::Map cfg = zel::config::DEFAULTS;
  std::printf("%8s %10s %12s %10s %8s\n", "file MB", "lines", "before MB", "peak MB", "x file");
  for (const int mb : sizes) {
    const QString path = write_csv(dir.filePath(QStringLiteral("s%1.csv").arg(mb)), mb);
    const double file_mb = double(QFile(path).size()) / (1 << 20);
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
    std::printf("%8.1f %10zu %12.1f %10.1f %8.2f\n", file_mb, lines, mb_of_kb(before), mb_of_kb(peak),
                mb_of_kb(peak - before) / file_mb);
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
