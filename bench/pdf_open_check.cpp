// The check a PDF gets when it is opened, for farm-bench to time one way
// against the other: with PDFium's load and page count in the check program
// (as the window opens a PDF), or in this process (as it opened one before
// the check program, and as the fuzz target still does). Each run checks the
// file TIMES times (default 20), so a pair's difference over TIMES is what
// the check program adds to one open.
//
//   bench_pdf_open_check [--in-process] [--times TIMES] FILE.pdf [PASSWORD]
//
//   farm-bench -n 10 -- bench_pdf_open_check FILE.pdf --vs 'bench_pdf_open_check --in-process FILE.pdf'
#include <QStringList>
#include <cstdio>

#include "zel/pdf/pdfcheck.h"

int main(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  const bool in_process = args.removeAll(QStringLiteral("--in-process")) > 0;
  int times = 20;
  if (const qsizetype at = args.indexOf(QStringLiteral("--times")); at >= 0 && at + 1 < args.size()) {
    times = args[at + 1].toInt();
    args.remove(at, 2);
  }
  if (args.isEmpty() || args.size() > 2 || times < 1) {
    std::fputs("usage: bench_pdf_open_check [--in-process] [--times TIMES] FILE.pdf [PASSWORD]\n", stderr);
    return 2;
  }
  const QString path = args[0];
  const QString password = args.value(1);
  const auto here = [](const QString& file, const QString& given) {
    return zel::pdf_probe::Outcome{zel::pdf_probe::Ended::Answered, zel::pdfium_load::load_and_count(file, given)};
  };
  std::pair<QString, QString> status;
  for (int i = 0; i < times; ++i)
    status = in_process ? zel::pdfcheck::_pdf_status(path, password, here) : zel::pdfcheck::pdf_status(path, password);
  std::printf("%s %s\n", qPrintable(status.first), qPrintable(status.second));
  return status.first == u"ok" ? 0 : 1;
}
