// The fallback chain and the best-reading step with a stand-in OCR engine:
// engine failures, pages without a table, and an old engine.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "tests/support/pdf_fixtures.h"
#include "tests/support/qt_print.h"
#include "tests/support/reading_faults.h"
#include "tests/support/statement_layouts.h"
#include "zel/errors.h"
#include "zel/extractor/basics/events.h"
#include "zel/extractor/extract.h"
#include "zel/extractor/ocr/ocr_engine.h"
#include "zel/system/winproc.h"

namespace zel::extractor {
namespace {

class Chain : public testing::Test {
 protected:
  void SetUp() override {
    fixtures::Layout layout;
    layout.pages = 1;
    layout.lines = 6;
    fixtures::write_scanned_pdf(pdf(), fixtures::make_statement(layout).pages, 0.0, 0, 100);
    // A page of OCR words that holds no table (pixels at 72 dpi).
    QFile tsv(dir.filePath(QStringLiteral("words.tsv")));
    ASSERT_TRUE(tsv.open(QIODevice::WriteOnly));
    tsv.write(
        "level\tleft\ttop\twidth\theight\tconf\ttext\n"
        "5\t72\t72\t50\t10\t90\tDear\n5\t130\t72\t70\t10\t90\tcustomer\n");
    tsv.close();
    winproc::set_env("FAKE_TESS_TSV", tsv.fileName().toLocal8Bit());
  }
  // OCR words of a dated line with an amount, and no table heading.
  void use_dated_words() {
    QFile tsv(dir.filePath(QStringLiteral("words.tsv")));
    ASSERT_TRUE(tsv.open(QIODevice::WriteOnly));
    tsv.write(
        "level\tleft\ttop\twidth\theight\tconf\ttext\n"
        "5\t72\t72\t60\t10\t90\t01/04/2024\n5\t140\t72\t60\t10\t90\tREFUND\n"
        "5\t300\t72\t60\t10\t90\t1,234.00\n");
  }
  // OCR words of a form, eight a row, its first form_count words; those
  // after them start a line of their own lower down, as a statement prints a
  // dated line.
  void use_form_words(const QStringList& words, qsizetype form_count) {
    QFile tsv(dir.filePath(QStringLiteral("words.tsv")));
    ASSERT_TRUE(tsv.open(QIODevice::WriteOnly));
    tsv.write("level\tleft\ttop\twidth\theight\tconf\ttext\n");
    for (qsizetype i = 0; i < words.size(); ++i) {
      const bool dated = i >= form_count;
      const int left = dated ? 20 + 150 * int(i - form_count) : 20 + 60 * int(i % 8);
      const int top = dated ? 400 : 40 + 30 * int(i / 8);
      tsv.write(QStringLiteral("5\t%1\t%2\t50\t12\t90\t%3\n").arg(left).arg(top).arg(words[i]).toUtf8());
    }
  }
  void TearDown() override {
    qunsetenv("FAKE_TESS_FAIL");
    qunsetenv("FAKE_TESS_VERSION");
  }
  QString pdf() const { return dir.filePath(QStringLiteral("scan.pdf")); }
  models::Statement read(const QString& engine) {
    return extract(pdf(), std::nullopt, QStringLiteral("auto"), 72, engine, QStringLiteral("eng"),
                   [this](const QString& line) { events << line; });
  }
  QStringList passes() const { return events.filter(QStringLiteral("§pass|")); }
  // Reads path with the stand-in engine, which writes down its runs in ran.
  models::Statement read_logged(const QString& path, QString& ran) {
    const QString log = dir.filePath(QStringLiteral("engine.log"));
    QFile::remove(log);
    winproc::set_env("FAKE_TESS_LOG", log.toLocal8Bit());
    models::Statement st = extract(path, std::nullopt, QStringLiteral("auto"), 72, fixtures::fake_tesseract(),
                                   QStringLiteral("eng"), [this](const QString& line) { events << line; });
    qunsetenv("FAKE_TESS_LOG");
    QFile runs(log);
    ran = runs.open(QIODevice::ReadOnly) ? QString::fromUtf8(runs.readAll()) : QString();
    return st;
  }
  // Reads path with the stand-in engine as read_logged does, a refusal as
  // no statement taken as the reading's outcome.
  struct Judged {
    bool refused = false;
    QString ran;  // the engine's runs
  };
  Judged read_judged(const QString& path) {
    const QString log = dir.filePath(QStringLiteral("engine.log"));
    QFile::remove(log);
    winproc::set_env("FAKE_TESS_LOG", log.toLocal8Bit());
    Judged judged;
    try {
      extract(path, std::nullopt, QStringLiteral("auto"), 72, fixtures::fake_tesseract(), QStringLiteral("eng"),
              [this](const QString& line) { events << line; });
    } catch (const RuntimeError& e) {
      judged.refused = e.message().startsWith(QStringLiteral("This file doesn't look like a bank statement"));
    }
    qunsetenv("FAKE_TESS_LOG");
    QFile runs(log);
    if (runs.open(QIODevice::ReadOnly)) judged.ran = QString::fromUtf8(runs.readAll());
    return judged;
  }

  QTemporaryDir dir;
  QStringList events;
};

TEST_F(Chain, AScanNoEngineRunCanReadEndsInTheSupportMessage) {
  winproc::set_env("FAKE_TESS_FAIL", "1");
  try {
    read(fixtures::fake_tesseract());
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    const QString head =
        QStringLiteral("This is a scanned PDF and the OCR engine could not read it:\n\nPage 1: OCR failed (");
    EXPECT_TRUE(e.message().startsWith(head)) << e.message();
    EXPECT_TRUE(e.message().endsWith(QStringLiteral("\n\nPlease send this message to Korvane support.")))
        << e.message();
  }
  EXPECT_EQ(passes().size(), 2);
  const int seen = int(events.size());
  _ev(QStringLiteral("step"), 2);
  EXPECT_EQ(events.size(), seen);
}

// Once the file is open, a scan's OCR is shown as reading its pages, not as opening the file.
TEST_F(Chain, AScansOcrIsReportedAsReadingItsPages) {
  use_dated_words();
  read(fixtures::fake_tesseract());
  const auto first = [this](const QString& start) {
    for (int i = 0; i < int(events.size()); ++i)
      if (events[i].startsWith(start)) return i;
    return -1;
  };
  ASSERT_GE(first(QStringLiteral("§step|1")), 0);
  ASSERT_GE(first(QStringLiteral("§count|")), 0);
  EXPECT_LT(first(QStringLiteral("§step|1")), first(QStringLiteral("§count|")));
  EXPECT_LT(first(QStringLiteral("§step|1")), first(QStringLiteral("§page|")));
}

// A scan whose OCR shows neither a table heading nor a line with a date and
// an amount is no statement: no further clean-up is tried.
TEST_F(Chain, ScanWithoutAnythingOfAStatementStopsAfterItsFirstOcr) {
  try {
    read(fixtures::fake_tesseract());
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("This file doesn't look like a bank statement: OCR found no table heading, "
                                          "and no line with a date and an amount. Check that the right file was "
                                          "chosen."));
  }
  EXPECT_TRUE(passes().isEmpty()) << passes().join(u'\n');
  EXPECT_TRUE(events.filter(QStringLiteral("Reading unclear pages again")).isEmpty());
}

// A scan whose OCR shows a dated line with an amount but no table heading is
// read again with stronger clean-up, and the attempts end with the first one
// that proves nothing more.
TEST_F(Chain, ScanWithDatedLinesButNoTableIsReadAgainOnceAndComesBackEmpty) {
  use_dated_words();
  const models::Statement st = read(fixtures::fake_tesseract());
  EXPECT_TRUE(st.txns.empty());
  EXPECT_EQ(st.ocr_pages, std::vector<int>{1});
  EXPECT_EQ(passes(), (QStringList{"§pass|Poor scan - reading 1 unclear page(s) again with stronger image cleanup "
                                   "(attempt 2 of 4)."}));
  EXPECT_EQ(events.filter(QStringLiteral("Reading unclear pages again")).size(), 2);
  EXPECT_TRUE(st.warnings.contains(QStringLiteral(
      "Poor scan: read 2 times with different image cleanup; kept reading 1 (cleanup 3, 72 dpi: 0/0 lines check "
      "out, quality 0%).")))
      << st.warnings.join(QLatin1Char('\n'));
}

// A one-page scanned form: the engine reads its page drawn small, and
// whether the file is refused before any page is OCR'd at the reading's
// resolution depends on what that look shows.
TEST_F(Chain, AScannedFormIsRefusedFromALookAtItsPage) {
  fixtures::Page form;
  const QStringList printed = {"Mandate form for standing instructions", "Name of the customer",
                               "Signature of the account holder", "Please tick the box that applies"};
  for (qsizetype i = 0; i < printed.size(); ++i) form.texts.push_back({printed[i], 60, 80.0 + 30 * double(i)});
  fixtures::write_scanned_pdf(pdf(), {form}, 0.0, 0, 100);
  struct Case {
    const char* what;
    QStringList words;  // the words the engine reads, one line of them
    bool refused;
    bool full_ocr;  // the page was OCR'd whole before the verdict
  };
  const QStringList form_words = QStringLiteral("Mandate form for standing instructions Name of the customer "
                                                "Signature of the account holder").split(u' ');
  const QStringList dated_words = form_words + QStringList{"01/04/2024", "REFUND", "1,234.00"};
  for (const Case& c : {Case{"a form's words", form_words, true, false},
                        Case{"too few words to tell", form_words.mid(0, 5), true, true},
                        Case{"a dated line with an amount", dated_words, false, true}}) {
    use_form_words(c.words, form_words.size());
    events.clear();
    const Judged judged = read_judged(pdf());
    EXPECT_EQ(judged.refused, c.refused) << c.what;
    EXPECT_TRUE(judged.ran.contains(QStringLiteral("cut.tif"))) << c.what << ": the look ran\n" << judged.ran;
    EXPECT_EQ(judged.ran.contains(QStringLiteral("page.tif")), c.full_ocr)
        << c.what << ": a full-page OCR\n"
        << judged.ran;
  }
}

// A scan of several pages takes no look of its own: its pages are read for
// the reading at once, each judged as it is read, so a statement's pages
// are read once and a form is refused from the reading of its pages. Nor
// does a one-page scan whose ink already stands in a table's rows and
// columns: its page is read and judged so too.
TEST_F(Chain, AScanOfSeveralPagesOrShowingATableIsJudgedFromItsOwnReading) {
  fixtures::Page form;
  for (int i = 0; i < 4; ++i) form.texts.push_back({QStringLiteral("Mandate form field %1").arg(i), 60, 80.0 + 30 * i});
  const QString pages = dir.filePath(QStringLiteral("pages.pdf"));
  fixtures::write_scanned_pdf(pages, {form, form}, 0.0, 0, 100);
  fixtures::Layout layout;
  layout.pages = 1;
  layout.lines = 20;
  const QString table = dir.filePath(QStringLiteral("table.pdf"));
  fixtures::write_scanned_pdf(table, fixtures::make_statement(layout).pages, 0.0, 0, 100);
  const QStringList form_words = QStringLiteral("Mandate form for standing instructions Name of the customer "
                                                "Signature of the account holder").split(u' ');
  const QStringList dated_words = form_words + QStringList{"01/04/2024", "1,234.00"};
  struct Case {
    const char* what;
    QString path;
    QStringList words;  // what the engine reads on each page
    bool refused;
    int page_runs;  // of a refused file: its pages each read once, and nothing after them
  };
  for (const Case& c : {Case{"two pages read as a form's words", pages, form_words, true, 2},
                        Case{"two pages read as a dated line with an amount", pages, dated_words, false, 0},
                        Case{"a table's page read as a form's words", table, form_words, true, 1},
                        Case{"a table's page read as a dated line with an amount", table, dated_words, false, 0}}) {
    use_form_words(c.words, form_words.size());
    const Judged judged = read_judged(c.path);
    EXPECT_EQ(judged.refused, c.refused) << c.what;
    EXPECT_FALSE(judged.ran.contains(QStringLiteral("cut.tif"))) << c.what << ": a look of its own\n" << judged.ran;
    if (c.refused) {
      EXPECT_EQ(judged.ran.count(QStringLiteral("page.tif")), c.page_runs) << c.what << "\n" << judged.ran;
    }
  }
}

TEST_F(Chain, ATextStatementWithoutATableEndsWithoutOcr) {
  // Every page's text layer is usable, so OCR would only read the same words again.
  fixtures::Page letter;
  for (int i = 0; i < 30; ++i)
    letter.texts.push_back({QStringLiteral("Dear customer, your account %1 is active.").arg(i), 40, 60.0 + 20 * i});
  const QString path = dir.filePath(QStringLiteral("letter.pdf"));
  fixtures::write_text_pdf(path, {letter, letter});
  const models::Statement st = extract(path, std::nullopt, QStringLiteral("auto"), 72, fixtures::fake_tesseract(),
                                       QStringLiteral("eng"), [this](const QString& line) { events << line; });
  EXPECT_TRUE(st.txns.empty());
  EXPECT_TRUE(st.ocr_pages.empty());
  EXPECT_EQ(passes(),
            QStringList{"§pass|No table found in the PDF's text - reading again with wider letter spacing."});
}

// A text statement whose damage leaves the strings of two pages as characters
// no font maps: those pages are read by OCR, once. They hold no picture, so a
// stronger clean-up would render them the same, and no further attempt reads
// them again though the OCR's words do not check out; the readable pages are
// never OCR'd.
TEST_F(Chain, DamagedTextPagesAreReadByOcrOnceNotInEveryAttempt) {
  fixtures::Layout layout;
  layout.pages = 6;
  layout.lines = 60;
  const QString path = dir.filePath(QStringLiteral("damaged.pdf"));
  fixtures::write_pdf_with_overwritten_strings(path, fixtures::make_statement(layout, 3).pages,
                                               {false, true, false, false, true, false});
  use_dated_words();
  QString ran;
  const models::Statement st = read_logged(path, ran);
  EXPECT_EQ(st.ocr_pages, (std::vector<int>{2, 5}));
  // Runs started for narration strips before their images (on their standard input) are no page's.
  static const QRegularExpression page_run(QStringLiteral("^args:(?!stdin ).*tessedit_create_tsv=1"));
  const QStringList page_runs = ran.split(QLatin1Char('\n')).filter(page_run);
  EXPECT_EQ(page_runs.size(), 2) << page_runs.join(QLatin1Char('\n'));
  EXPECT_TRUE(passes().filter(QStringLiteral("Poor scan")).isEmpty()) << passes().join(QLatin1Char('\n'));
}

// Every page of a text statement damaged so that no font maps its strings:
// every page is read by OCR, but the layer's words still stand in the
// table's rows, so no look at the tops of the pages is taken first.
TEST_F(Chain, AJunkTextLayerInTableRowsNeedsNoLook) {
  fixtures::Layout layout;
  layout.pages = 2;
  layout.lines = 30;
  const QString path = dir.filePath(QStringLiteral("junk.pdf"));
  fixtures::write_pdf_with_overwritten_strings(path, fixtures::make_statement(layout, 3).pages, {true, true});
  use_dated_words();
  QString ran;
  const models::Statement st = read_logged(path, ran);
  EXPECT_EQ(st.ocr_pages, (std::vector<int>{1, 2}));
  EXPECT_FALSE(ran.contains(QStringLiteral("cut.tif"))) << "a look was taken\n" << ran;
  EXPECT_TRUE(ran.contains(QStringLiteral("page.tif"))) << ran;
}

// A page whose resources object was lost to damage still holds its strings;
// with the fonts of the pages beside it (all pages share them) they read as
// the page printed them, and no page is OCR'd.
TEST_F(Chain, ATextPageThatLostItsFontsIsReadWithThoseOfTheNextPageNotByOcr) {
  fixtures::Layout layout;
  layout.pages = 4;
  layout.lines = 40;
  const fixtures::GeneratedStatement statement = fixtures::make_statement(layout, 5);
  const QString intact = dir.filePath(QStringLiteral("intact.pdf"));
  fixtures::write_text_pdf(intact, statement.pages);
  const models::Statement expected =
      extract(intact, std::nullopt, QStringLiteral("auto"), 72, fixtures::fake_tesseract(), QStringLiteral("eng"), {});
  ASSERT_EQ(expected.txns.size(), 40u);
  const QString log = dir.filePath(QStringLiteral("engine.log"));
  winproc::set_env("FAKE_TESS_LOG", log.toLocal8Bit());
  const struct {
    const char* what;
    std::vector<bool> damaged;
  } cases[] = {
      {"the first page, which borrows from the second", {true, false, false, false}},
      {"two pages, one beside the other", {false, true, true, false}},
  };
  for (const auto& c : cases) {
    const QString path = dir.filePath(QStringLiteral("lost.pdf"));
    fixtures::write_text_pdf_with_lost_resources(path, statement.pages, c.damaged);
    const models::Statement st =
        extract(path, std::nullopt, QStringLiteral("auto"), 72, fixtures::fake_tesseract(), QStringLiteral("eng"), {});
    EXPECT_TRUE(st.ocr_pages.empty()) << c.what;
    ASSERT_EQ(st.txns.size(), expected.txns.size()) << c.what;
    for (std::size_t i = 0; i < st.txns.size(); ++i) {
      EXPECT_EQ(st.txns[i]->narration, expected.txns[i]->narration) << c.what << ", line " << i;
      EXPECT_EQ(st.txns[i]->balance, expected.txns[i]->balance) << c.what << ", line " << i;
    }
  }
  qunsetenv("FAKE_TESS_LOG");
  QFile runs(log);
  const QString ran = runs.open(QIODevice::ReadOnly) ? QString::fromUtf8(runs.readAll()) : QString();
  EXPECT_FALSE(ran.contains(QStringLiteral("page.tif"))) << "the engine read a page\n" << ran;
}

TEST_F(Chain, AnOldEngineIsNamedFirst) {
  const QString engine = dir.filePath(QStringLiteral("old-tesseract"));
  ASSERT_TRUE(QFile::copy(fixtures::fake_tesseract(), engine));
  winproc::set_env("FAKE_TESS_VERSION", "tesseract 3.05.01");
  use_dated_words();
  const models::Statement st = read(engine);
  const QString notice = QString(OLD_TESSERACT).replace(QStringLiteral("{v}"), QStringLiteral("3.05"));
  EXPECT_TRUE(notice.startsWith(QStringLiteral(
      "This PC uses an old Tesseract OCR (3.05). Scanned statements are read less accurately and more slowly. ")));
  EXPECT_TRUE(notice.endsWith(winproc::ON_WINDOWS
                                  ? QStringLiteral("Install Tesseract 5 (64-bit) or reinstall Korvane, which brings its own.")
                                  : QStringLiteral("Install Tesseract 5: sudo apt install tesseract-ocr tesseract-ocr-eng")));
  ASSERT_FALSE(events.isEmpty());
  EXPECT_EQ(events.front(), QStringLiteral("§pass|") + notice);
  ASSERT_FALSE(st.warnings.isEmpty());
  EXPECT_EQ(st.warnings.front(), notice);
}

}  // namespace
}  // namespace zel::extractor
