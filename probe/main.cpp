// The PDF check program: PDFium's load and page count of one PDF, in a
// process of its own, so that a file that keeps PDFium going without end or
// crashes it costs Korvane nothing but this process. Korvane starts it with
// the file's path, writes the password (if any) to its standard input, waits
// a bound of the file's size and kills it when that passes or the open is
// cancelled. Its one line of output tells the load.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "zel/pdf/pdfium_load.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: korvane-pdfprobe FILE.pdf   (the password, if any, on standard input)\n", stderr);
    return 2;
  }
  // Never on the command line, where every user's process list shows it.
  const std::string password{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  const zel::pdfium_load::Loaded loaded = zel::pdfium_load::load_and_count(
      QString::fromLocal8Bit(argv[1]), QString::fromUtf8(password.data(), qsizetype(password.size())));
  const QByteArray line = zel::pdfium_load::answer(loaded);
  std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
