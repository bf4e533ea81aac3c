// Reads the words of every page of a generated 100-page text statement and
// prints pages per second (one thread).
#include <QGuiApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

#include "tests/support/pdf_fixtures.h"
#include "zel/extractor/basics/words.h"

// The fastest of the rounds is reported, which leaves out slower rounds disturbed by other load;
// writing the PDF is not timed.
int main(int argc, char** argv) {
  // Must come before the application is constructed, since Qt picks its platform plugin there; a
  // value already set is kept.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  constexpr int PAGES = 100;
  constexpr int ROUNDS = 5;
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("statement.pdf"));
  fixtures::write_statement_pdf(pdf, PAGES, 32, /*ruled=*/true);

  using clock = std::chrono::steady_clock;
  double best = 1e9;
  size_t words = 0;
  for (int round = 0; round < ROUNDS; ++round) {
    const auto start = clock::now();
    auto doc = zel::textlayer::Document::open(pdf);
    // Starts again each round, so the printed count is of one pass.
    words = 0;
    for (int i = 0; i < doc->page_count(); ++i) {
      words += zel::extractor::_text_page_words({doc.get(), i}).size();
      doc->release_page(i);
    }
    // The document is still open here, so closing it is not timed.
    best = std::min(best, std::chrono::duration<double>(clock::now() - start).count());
  }
  // A best round of 0.5 s prints 100 / 0.5 = 200 pages/s.
  std::printf("%d pages, %zu words: best of %d rounds %.3f s, %.0f pages/s\n", PAGES, words, ROUNDS, best,
              PAGES / best);
  return 0;
}
