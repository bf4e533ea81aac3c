// PDF files as they are first opened: the check of their page tree, PDFium's
// load and page count (without a password and with one), and the text
// layer's count of the pages the file holds. PDFium's load runs here, not in
// the check program Korvane runs it in, so that a file that keeps either
// engine going without end is a finding: each input has a few seconds (its
// timeout in CMakeLists.txt).
#include <QCoreApplication>

#include "fuzz/fuzz_input.h"
#include "zel/pdf/pdfcheck.h"
#include "zel/pdf/textlayer.h"

// Qt Pdf keeps a few small records of every load that failed (an encrypted
// or cut-off file) until the program ends: the library's, not this program's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libQt6Pdf.so\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Qt Pdf hands what a load leaves to the event loop to delete, as the
  // window's thread and a job's thread do when they end.
  static QCoreApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = fuzz::write_scratch(QStringLiteral("statement.pdf"), fuzz::bytes(data, size));
  const auto load_here = [](const QString& file, const QString& password) {
    return zel::pdf_probe::Outcome{zel::pdf_probe::Ended::Answered, zel::pdfium_load::load_and_count(file, password)};
  };
  zel::pdfcheck::_pdf_status(path, QString(), load_here);
  zel::pdfcheck::_pdf_status(path, QStringLiteral("stmt-pass"), load_here);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  try {
    const auto doc = zel::textlayer::Document::open(path);
    doc->page_count();
    doc->claimed_page_count();
  } catch (const zel::Error&) {
  }
  return 0;
}
