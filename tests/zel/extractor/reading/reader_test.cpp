// The statement reader's entry and its fallback chain on generated PDFs, with
// the real OCR engine for the scanned ones.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "tests/support/pdf_fixtures.h"
#include "tests/support/qt_print.h"
#include "tests/support/reading_faults.h"
#include "tests/support/statement_layouts.h"
#include "zel/extractor/basics/events.h"
#include "zel/extractor/basics/words.h"
#include "zel/extractor/extract.h"
#include "zel/pdf/textlayer.h"

namespace zel::extractor {
namespace {

// Each test draws a statement into a temporary PDF, reads it back through extract, and compares
// the result with the generator's own truth. The fixture records the progress lines extract sends,
// and their exact order shows which route a reading took: the PDF's own text, a second pass with
// wider letter spacing, or OCR. The recorded list is not cleared between reads, so a test that
// compares it whole reads only once. Some tests call extract directly, to pass a password or a
// callback of their own.
class Reader : public testing::Test {
 protected:
  // The counter is raised before it is used, so a test's first file is s1.pdf, a name the first
  // test checks, and a second write in the same test cannot overwrite the first.
  QString write(const std::vector<fixtures::Page>& pages, bool scanned = false) {
    const QString path = dir.filePath(QStringLiteral("s%1.pdf").arg(++files));
    if (scanned)
      fixtures::write_scanned_pdf(path, pages, 0.3, 7);
    else
      fixtures::write_text_pdf(path, pages);
    return path;
  }
  models::Statement read(const QString& path, const QString& ocr = QStringLiteral("auto")) {
    return extract(path, std::nullopt, ocr, 300, std::nullopt, QStringLiteral("eng"),
                   [this](const QString& line) { events << line; });
  }
  // Matches on the marker text, so it keeps only the lines that announce a further pass; an empty
  // list means the first reading was enough.
  QStringList passes() const { return events.filter(QStringLiteral("§pass|")); }

  QTemporaryDir dir;
  int files = 0;
  QStringList events;
};

TEST_F(Reader, TextStatementSendsPagesThenBothSteps) {
  fixtures::Layout layout;
  layout.pages = 2;
  const fixtures::GeneratedStatement gen = fixtures::make_statement(layout);
  const models::Statement st = read(write(gen.pages));
  EXPECT_EQ(st.pages, 2);
  EXPECT_EQ(st.txns.size(), gen.truth.size());
  EXPECT_EQ(st.file.endsWith(QStringLiteral("s1.pdf")), true);
  // The whole list is compared, so an OCR step or an extra pass on a plain text file would fail
  // here, even if the lines came out right.
  EXPECT_EQ(events, (QStringList{"§total|2", "§page|1|2|text", "§page|2|2|text", "§step|2", "§step|3"}));
  EXPECT_TRUE(st.warnings.isEmpty()) << st.warnings.join(QLatin1Char('\n'));
}

TEST_F(Reader, ABrokenProgressDisplayDoesNotChangeTheReading) {
  const QString path = write(fixtures::make_statement(fixtures::Layout{}).pages);
  const models::Statement quiet = extract(path);
  int calls = 0;
  const models::Statement loud = extract(path, std::nullopt, QStringLiteral("auto"), 300, std::nullopt,
                                         QStringLiteral("eng"), [&calls](const QString&) {
                                           ++calls;
                                           throw std::runtime_error("display gone");
                                         });
  // Five is the full run for two pages: one total, two pages, two steps. A reader that dropped the
  // callback after its first throw would stop at one.
  EXPECT_EQ(calls, 5);
  EXPECT_EQ(loud, quiet);
  _ev(QStringLiteral("step"), 2);  // the slot was emptied on the way out
  EXPECT_EQ(calls, 5);
}

TEST_F(Reader, AnUnreadableFileFailsAndLeavesNoCallbackBehind) {
  const QString path = dir.filePath(QStringLiteral("missing.pdf"));
  EXPECT_THROW(read(path), textlayer::ReaderError);
  // The file fails before a total is announced, so a display never starts on a statement that
  // cannot be opened.
  EXPECT_TRUE(events.isEmpty());
  // Sent by hand after the throw: if the callback were still installed, this line would land in
  // events, so the slot must be emptied on the error path too.
  _ev(QStringLiteral("step"), 2);
  EXPECT_TRUE(events.isEmpty());
}

TEST_F(Reader, AProtectedStatementIsReadWithItsPassword) {
  fixtures::Layout layout;
  layout.pages = 1;
  const fixtures::GeneratedStatement gen = fixtures::make_statement(layout);
  const QString plain = write(gen.pages);
  const QString locked = dir.filePath(QStringLiteral("locked.pdf"));
  fixtures::write_encrypted_copy(plain, locked, QStringLiteral("secret"));
  const models::Statement st = extract(locked, QStringLiteral("secret"));
  EXPECT_EQ(st.txns.size(), gen.truth.size());
  EXPECT_THROW(extract(locked, QStringLiteral("wrong")), textlayer::PasswordError);
  // Leaving the password out raises the same error type as a wrong one, so callers can handle both
  // in one place.
  EXPECT_THROW(extract(locked), textlayer::PasswordError);
}

TEST_F(Reader, LetterSpacedHeadingIsFoundWithWiderLetterSpacing) {
  fixtures::Layout layout;
  layout.letter_spaced_heading = true;
  const fixtures::GeneratedStatement gen = fixtures::make_statement(layout);
  const models::Statement st = read(write(gen.pages));
  EXPECT_EQ(passes(), QStringList{"§pass|No table found in the PDF's text - reading again with wider letter spacing."});
  // Two totals for one two-page file: the second pass reads the document from the start and
  // announces its pages again.
  EXPECT_EQ(events.count(QStringLiteral("§total|2")), 2);
  ASSERT_EQ(st.txns.size(), gen.truth.size());
  EXPECT_EQ(st.txns.back()->balance, gen.truth.back().balance);
  EXPECT_TRUE(st.warnings.isEmpty()) << st.warnings.join(QLatin1Char('\n'));
  // The wider spacing is global to the reader, so it must be back at its usual value afterwards or
  // the next statement would be split into words differently.
  EXPECT_EQ(TEXT::xtol(), 1.5);
}

TEST_F(Reader, WithoutAHeadingTheClosestLineIsExplained) {
  fixtures::Page page;
  page.texts.push_back({QStringLiteral("Txn Date"), 40, 60});
  page.texts.push_back({QStringLiteral("Particulars"), 120, 60});
  page.texts.push_back({QStringLiteral("Withdrawal"), 330, 60});
  // The dates sit inside sentences, so the page has dated text but no table rows; the three titles
  // above stay the closest thing to a header.
  for (int i = 0; i < 20; ++i)
    page.texts.push_back({QStringLiteral("Dear customer, line %1 of a letter 01/04/2024").arg(i), 40, 80.0 + i * 14});
  const models::Statement st = read(write({page}), QStringLiteral("never"));
  EXPECT_TRUE(st.txns.empty());
  // The run ends at step 2: with no header found there are no lines to go on to step 3 with.
  EXPECT_EQ(events, (QStringList{"§total|1", "§page|1|1|text", "§step|2"}));
  EXPECT_EQ(st.warnings,
            QStringList{"Could not find the transactions table header. Closest line (page 1): Txn Date → date | "
                        "Particulars → narration | Withdrawal → debit. Not found: credit, balance. Korvane needs a "
                        "Date column and Debit + Credit, or Amount with Dr/Cr or Balance. Teach it the bank's words "
                        "in config.yaml under 'header_aliases' (see the examples there) and open the PDF again."});
}

TEST_F(Reader, ScannedStatementIsReadByOcr) {
  fixtures::Layout layout;
  layout.pages = 1;
  layout.lines = 10;
  const fixtures::GeneratedStatement gen = fixtures::make_statement(layout, 3);
  const models::Statement st = read(write(gen.pages, true));
  // OCR comes first as step 1 with its own count from 0 to 1, and only then are the pages
  // announced, marked ocr instead of text.
  EXPECT_EQ(events, (QStringList{"§step|1", "§count|0|1|Reading scanned pages (OCR)",
                                 "§count|1|1|Reading scanned pages (OCR)", "§total|1", "§page|1|1|ocr", "§step|2",
                                 "§step|3"}));
  EXPECT_EQ(st.ocr_pages, std::vector<int>{1});
  EXPECT_EQ(st.ocr_confidence.count(1), 1u);
  ASSERT_EQ(st.txns.size(), gen.truth.size());
  // The running balance checks each line's amounts without comparing them to the truth one by one;
  // narrations are not compared.
  for (const auto& t : st.txns) EXPECT_EQ(t->balance_ok, true) << t->idx;
  EXPECT_EQ(st.page_cols.count(1), 1u);
  EXPECT_EQ(st.page_vr.count(1), 1u);
}

// "1 of 2" must not be taken for the file's pages when only some are scans.
TEST_F(Reader, OcrOfSomePagesCountsThemAgainstTheFilesPages) {
  const QString path = dir.filePath(QStringLiteral("mixed.pdf"));
  fixtures::write_text_pdf_with_covered_scan(path, {fixtures::statement_page(0, 10), fixtures::statement_page(1, 10)},
                                             1, {});
  read(path);
  const QStringList counts = events.filter(QStringLiteral("§count|"));
  // Stops the test here when no count was sent, since front() on an empty list is undefined.
  ASSERT_FALSE(counts.isEmpty()) << events.join(' ').toStdString();
  // The count runs over the scanned pages alone, 0 of 1, while the wording gives the file's 2
  // pages. When the whole file is scanned, the plain wording without numbers is used.
  EXPECT_EQ(counts.front(), QStringLiteral("§count|0|1|Reading the 1 scanned page of 2 (OCR)"));
}

TEST_F(Reader, TextDrawnAsShapesIsReadByOcrAsAVectorPage) {
  fixtures::Layout layout;
  layout.pages = 1;
  layout.lines = 8;
  const fixtures::GeneratedStatement gen = fixtures::make_statement(layout, 6);
  const QString path = dir.filePath(QStringLiteral("shapes.pdf"));
  fixtures::write_vector_text_pdf(path, gen.pages.front());
  const models::Statement st = read(path);
  EXPECT_EQ(st.ocr_pages, std::vector<int>{1});
  // The page is listed here as well as in ocr_pages, which keeps drawn text apart from a true
  // scan.
  EXPECT_EQ(st.vector_pages, std::set<int>{1});
  ASSERT_EQ(st.txns.size(), gen.truth.size());
  for (const auto& t : st.txns) EXPECT_EQ(t->balance_ok, true) << t->idx;
}

TEST_F(Reader, OcrNeverOnAScanReadsNothingAndRaisesNothing) {
  fixtures::Layout layout;
  layout.pages = 1;
  layout.lines = 5;
  const models::Statement st = read(write(fixtures::make_statement(layout).pages, true), QStringLiteral("never"));
  EXPECT_TRUE(st.txns.empty());
  EXPECT_TRUE(st.ocr_pages.empty());
  // With OCR off the page is still reported as text, though the reading finds no lines on it.
  EXPECT_EQ(events, (QStringList{"§total|1", "§page|1|1|text", "§step|2"}));
}

TEST_F(Reader, OcrAlwaysOnATextPdfKeepsTheTextReadingOnATie) {
  fixtures::Layout layout;
  layout.pages = 1;
  layout.lines = 8;
  const fixtures::GeneratedStatement gen = fixtures::make_statement(layout, 4);
  const models::Statement st = read(write(gen.pages), QStringLiteral("always"));
  ASSERT_EQ(st.txns.size(), gen.truth.size());
  // Both readings were made, but the statement returned is the text one, so it names no OCR pages.
  EXPECT_TRUE(st.ocr_pages.empty());
  // Eight lines check out on each side, and the tie goes to the text. The note is the last
  // warning, so earlier ones do not disturb this check.
  EXPECT_EQ(st.warnings.back(),
            QStringLiteral("Setting 'Use OCR: Always' - the PDF's own text gave the better reading (8 lines check "
                           "out, OCR 8), so it was used."));
  EXPECT_EQ(events.mid(0, 5), (QStringList{"§step|1", "§count|0|1|Reading scanned pages (OCR)",
                                           "§count|1|1|Reading scanned pages (OCR)", "§total|1", "§page|1|1|ocr"}));
  // The text reading runs after the OCR one and sends its own total and pages. Only both ends of
  // the list are compared; what lies between them is left open.
  EXPECT_EQ(events.mid(events.size() - 4), (QStringList{"§total|1", "§page|1|1|text", "§step|2", "§step|3"}));
}

}  // namespace
}  // namespace zel::extractor
