// Writes the self-test's sample statements into the folder given as the only
// argument: "A_hdfc_style.pdf" (text layer) and "D_scanned.pdf" (a slightly
// skewed, speckled 300 dpi scan of the same page). The page prints the account
// number of the demo Tally's bank ledger, so the sample can be tried with it.
#include <QGuiApplication>
#include <QDir>
#include <cstdio>

#include "tests/support/fake_tally_demo.h"
#include "tests/support/pdf_fixtures.h"

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fputs("usage: make_selftest_samples <folder>\n", stderr);
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  fixtures::Page page = fixtures::statement_page(0, 14, true);
  page.texts.push_back(
      {QStringLiteral("Account No: ") + QLatin1String(test_support::DEMO_ACCOUNT_NO), fixtures::COL_WITHDRAWAL, 70});
  fixtures::write_text_pdf(folder.filePath(QStringLiteral("A_hdfc_style.pdf")), {page});
  fixtures::write_scanned_pdf(folder.filePath(QStringLiteral("D_scanned.pdf")), {page}, 0.3, 7, 300);
  return 0;
}
