// The heading re-reads of a pass made on the OCR workers before its pages are
// walked: the same statement as re-reading each page's heading in turn.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "tests/support/pdf_fixtures.h"
#include "tests/support/qt_print.h"
#include "tests/support/reader_log.h"
#include "tests/support/statement_layouts.h"
#include "zel/extractor/basics/events.h"
#include "zel/extractor/layout/heading_search.h"
#include "zel/extractor/layout/rules.h"
#include "zel/extractor/ocr/ocr_engine.h"
#include "zel/extractor/pass/heading_rereads.h"
#include "zel/extractor/pass/pass_result.h"
#include "zel/extractor/pass/reading_pass.h"
#include "zel/extractor/pass/table_segments.h"
#include "zel/pdf/textlayer.h"
#include "zel/system/winproc.h"

namespace zel::extractor {
namespace {

using fixtures::ReaderLog;

// Scale from PDF points, 72 to the inch, to pixels at the re-read's resolution. The word boxes
// handed to the fake engine are written in those pixels.
constexpr double K = HEADING_REREAD_DPI / 72.0;

// The map's keys count pages from 0. A text goes only when its whole string equals a label, so a
// narration that merely contains the word stays. The pages come by value, which leaves the
// caller's set complete for the full statement.
std::vector<fixtures::Page> without(std::vector<fixtures::Page> pages, const std::map<int, QStringList>& missing) {
  for (const auto& [p, labels] : missing)
    std::erase_if(pages[std::size_t(p)].texts, [&](const fixtures::Text& t) { return labels.contains(t.text); });
  return pages;
}

// The page readings are built from the PDFs' own text layers, so the fake engine runs for heading
// re-reads alone, and its log can be counted as such.
class HeadingsAhead : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString scan;  // the statement whose headings lost some labels in the page OCR
  QString full;  // the same statement with every label
  QStringList events;

  QString path(const char* name) { return dir.filePath(QString::fromLatin1(name)); }

  void SetUp() override {
    fixtures::Layout layout;
    layout.pages = 4;
    layout.lines = 16;
    const std::vector<fixtures::Page> pages = fixtures::make_statement(layout).pages;
    // Pages cut short below their last line: every re-read renders one.
    double lowest = 0;
    for (const fixtures::Page& page : pages)
      for (const fixtures::Text& t : page.texts) lowest = std::max(lowest, t.baseline);
    // Both PDFs get this one size, so a heading stands at the same height in either and the full
    // one's words fit the scan's band.
    const QSizeF size(fixtures::A4_WIDTH, lowest + 20);
    full = path("full.pdf");
    scan = path("scan.pdf");
    fixtures::write_text_pdf(full, pages, size);
    // Without its Date the heading search guesses a date column, and then a
    // withdrawal column where none is printed. Page 2 keeps its heading
    // whole: nothing to read again there; page 3 only its date column, which
    // the re-read never replaces.
    const QStringList date_and_withdrawal{QStringLiteral("Date"), QStringLiteral("Withdrawal")};
    // Keys 0, 2 and 3 are the pages logged as 1, 3 and 4. Key 1 is left out, which keeps page 2 as
    // printed.
    fixtures::write_text_pdf(
        scan, without(pages, {{0, date_and_withdrawal}, {2, {QStringLiteral("Date")}}, {3, date_and_withdrawal}}),
        size);
    // Has to follow the writing of both PDFs, since it opens each to find its heading.
    write_band_words();
    winproc::set_env("FAKE_TESS_LOG", path("log").toLocal8Bit());
    winproc::set_env("KORVANE_OCR_WORKERS", "3");
    set_engine_cmd(fixtures::fake_tesseract());
    EVENTS::set([this](const QString& e) { events << e; });
  }
  // The environment and the engine command belong to the whole process and would carry over into
  // later tests, naming files in a directory that is gone by then. The event callback holds this
  // fixture's address, so it must go too.
  void TearDown() override {
    EVENTS::clear();
    qunsetenv("FAKE_TESS_TSV");
    qunsetenv("FAKE_TESS_LOG");
    qunsetenv("KORVANE_OCR_WORKERS");
    set_engine_cmd(QStringLiteral("tesseract"));
  }

  // Every page's text-layer words as if the page OCR had read them.
  static PreOcr as_ocr(const QString& pdf) {
    // Keyed from 0 like the document's pages, with the word boxes in points.
    PreOcr pre;
    auto doc = textlayer::Document::open(pdf);
    for (int i = 0; i < doc->page_count(); ++i) pre[i].page.words = _text_page_words({doc.get(), i});
    return pre;
  }

  // The sparse-text reading of a heading band: the whole printed heading, in
  // pixels of the band (every page draws its heading at the same height).
  void write_band_words() {
    // The band is placed from the scan's heading, because that shortened line is what the reading
    // under test starts from. The words themselves come from the full print below.
    const std::vector<Line> scanned = _group_lines(as_ocr(scan).at(0).page.words);
    const HeadingEntry head = _page_headings(scanned).at(0);
    double band_top = scanned[head.i].front().top;
    for (const Word& w : scanned[head.i]) band_top = std::min(band_top, w.top);
    // Starts the band 8 points above the heading's highest word, so that word lands 8 * K pixels
    // down in the table, cut to a whole pixel.
    band_top -= 8;
    const std::vector<Line> printed = _group_lines(as_ocr(full).at(0).page.words);
    QByteArray tsv = "level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\ttext\n";
    // All words share one block, paragraph and line number, so they read back as a single printed
    // line.
    for (const Word& w : printed.at(_page_headings(printed).at(0).i))
      tsv += "5\t1\t1\t1\t1\t1\t" + QByteArray::number(int(w.x0 * K)) + "\t" +
             QByteArray::number(int((w.top - band_top) * K)) + "\t" + QByteArray::number(int((w.x1 - w.x0) * K)) +
             "\t" + QByteArray::number(int((w.bottom - w.top) * K)) + "\t91\t" + w.text.toUtf8() + "\n";
    QFile f(path("words.tsv"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(tsv);
    winproc::set_env("FAKE_TESS_TSV", path("words.tsv").toLocal8Bit());
  }

  // The log is never emptied within a test, so this is a running total: a second reading with
  // three re-reads brings it from 3 to 6. No log file yet means no run.
  int engine_runs() {
    QFile f(path("log"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return int(QString::fromUtf8(f.readAll()).split('\n').filter(QStringLiteral("args:")).size());
  }

  models::Statement pass(const PreOcr& pre) {
    return _extract_pass(scan, std::nullopt, QStringLiteral("always"), 300, 3, std::nullopt, QStringLiteral("eng"),
                         &pre);
  }

  // The pages walked one by one, each re-reading its own headings in turn.
  models::Statement read_in_turn(const PreOcr& pre) {
    // One state gathers all the pages before the statement is finished from it, so columns found
    // on an earlier page can carry over to later ones.
    PassState ps;
    ps.pdf_path = scan;
    for (const auto& [pno, result] : pre) {
      _read_page_table(ps, pno, QStringLiteral("ocr"), _group_lines(result.page.words), {});
    }
    return _finish_pass(ps);
  }
};

// Flattens each line to text so that a mismatch prints readably. A missing balance becomes a dash
// and stays distinct from a zero one. Page, note and status are not compared.
QStringList rows_of(const models::Statement& st) {
  QStringList out;
  for (const auto& t : st.txns)
    out << QStringLiteral("%1 | %2 | %3 | %4 | %5")
               .arg(t->date.toString(Qt::ISODate), t->narration, t->debit.to_string(), t->credit.to_string(),
                    t->balance ? t->balance->to_string() : QStringLiteral("-"));
  return out;
}

TEST_F(HeadingsAhead, SameStatementAsReadingEachHeadingInTurn) {
  const PreOcr pre = as_ocr(scan);
  ReaderLog log;
  const models::Statement in_turn = read_in_turn(pre);
  const QStringList in_turn_log = log.rereads();
  ASSERT_EQ(engine_runs(), 3) << "pages 1, 3 and 4 have a guessed column";
  // Three runs but two log lines: page 3 lacks only its date column, which a re-read does not
  // replace.
  ASSERT_EQ(in_turn_log.size(), 2);
  EXPECT_TRUE(in_turn_log[0].startsWith("page 1 heading re-read: ")) << in_turn_log[0];
  EXPECT_TRUE(in_turn_log[1].startsWith("page 4 heading re-read: ")) << in_turn_log[1];

  log.lines().clear();
  const models::Statement ahead = pass(pre);
  EXPECT_EQ(engine_runs(), 6) << "each heading read once more, none twice";
  EXPECT_EQ(log.rereads(), in_turn_log) << "logged as each page is walked";
  EXPECT_EQ(ahead.page_cols, in_turn.page_cols);
  EXPECT_EQ(rows_of(ahead), rows_of(in_turn));
  // The layout's 16 lines are spread over the four pages, not printed on each.
  EXPECT_EQ(ahead.txns.size(), 16u);

  // Without the re-read page 1's guessed column stands elsewhere (the later
  // pages record the columns carried over to their first lines).
  set_engine_cmd(path("no-engine"));
  EXPECT_NE(pass(pre).page_cols.at(1), ahead.page_cols.at(1));
}

TEST_F(HeadingsAhead, CountEventsBeforeThePagesAndOnlyWhenThereIsARereading) {
  pass(as_ocr(scan));
  const QString label = QStringLiteral("Reading table headings again");
  ASSERT_GE(events.size(), 9);
  // Nine events: the total, the count from 0 to 3 for the three headings read again, then the four
  // pages.
  EXPECT_EQ(events.mid(0, 9),
            (QStringList{"§total|4", "§count|0|3|" + label, "§count|1|3|" + label, "§count|2|3|" + label,
                         "§count|3|3|" + label, "§page|1|4|ocr", "§page|2|4|ocr", "§page|3|4|ocr", "§page|4|4|ocr"}));

  events.clear();
  const PreOcr whole = as_ocr(full);
  const models::Statement st =
      _extract_pass(full, std::nullopt, QStringLiteral("always"), 300, 3, std::nullopt, QStringLiteral("eng"), &whole);
  EXPECT_EQ(st.txns.size(), 16u);
  EXPECT_TRUE(events.filter(QStringLiteral("§count")).isEmpty()) << events.join(' ');
  // Still the three runs of the first pass, as the log adds up over the test.
  EXPECT_EQ(engine_runs(), 3) << "no page of the whole statement is read again";
}

TEST_F(HeadingsAhead, AFailedRereadKeepsTheHeading) {
  const PreOcr pre = as_ocr(scan);
  set_engine_cmd(path("no-engine"));
  const models::Statement in_turn = read_in_turn(pre);
  // Made after the in-turn reading, so the three lines counted below are the pass's own.
  ReaderLog log;
  const models::Statement ahead = pass(pre);
  const QStringList lines = log.rereads();
  ASSERT_EQ(lines.size(), 3);
  for (const QString& l : lines) EXPECT_TRUE(l.startsWith("heading re-read skipped: ")) << l;
  EXPECT_TRUE(lines[0].contains("no-engine")) << lines[0];
  EXPECT_EQ(ahead.page_cols, in_turn.page_cols);
  EXPECT_EQ(rows_of(ahead), rows_of(in_turn));
  EXPECT_EQ(events.filter(QStringLiteral("§count")).size(), 4) << "progress runs all the same";
}

TEST_F(HeadingsAhead, RereadsRunSideBySideWhenWorkersAllowIt) {
  // An engine that notes when each run starts and ends, and takes a while.
  const QString slow = path("slow-engine");
  {
    QFile f(slow);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The marks enclose just the sleep, long enough for runs started together to overlap. The exec
    // then passes the same arguments on, so the output is the fake engine's.
    f.write(("#!/bin/sh\necho start >> \"" + path("spans") + "\"\nsleep 0.4\necho end >> \"" + path("spans") +
             "\"\nexec \"" + fixtures::fake_tesseract() + "\" \"$@\"\n")
                .toLocal8Bit());
    // Closing writes the script out, and Linux refuses to execute a file still open for writing.
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
  }
  // Replays the marks as a counter: start, start, end, start, end, end gives 1, 2, 1, 2, 1, 0, so
  // the answer is 2. Without a file it is 0, which fails both checks below.
  auto most_at_once = [&] {
    QFile f(path("spans"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    int running = 0, most = 0;
    for (const QByteArray& l : f.readAll().split('\n')) {
      running += l == "start" ? 1 : l == "end" ? -1 : 0;
      most = std::max(most, running);
    }
    // Removed so that the next pass is counted from nothing.
    f.remove();
    return most;
  };
  set_engine_cmd(slow);
  const PreOcr pre = as_ocr(scan);
  const models::Statement ahead = pass(pre);
  // Two is enough: whether the third run also overlaps depends on how the machine schedules them.
  EXPECT_GE(most_at_once(), 2);

  winproc::set_env("KORVANE_OCR_WORKERS", "1");
  const models::Statement alone = pass(pre);
  EXPECT_EQ(most_at_once(), 1);
  EXPECT_EQ(alone.page_cols, ahead.page_cols);
  EXPECT_EQ(rows_of(alone), rows_of(ahead));
}

TEST(HeadingRereadsFor, OnlyTheLinesAndHeadingsTheyWereMadeFrom) {
  const Line heading{Word{"Date", 40, 60, 100, 109, 90}, Word{"Balance", 500, 535, 100, 109, 90}};
  const Line body{Word{"01/04/2024", 40, 85, 120, 129, 90}, Word{"10.00", 500, 525, 120, 129, 90}};
  const HeadingEntry head{0, {Column{QStringLiteral("date"), 40, 60, QStringLiteral("Date")}}, 1};
  HeadingRereads made;
  made[2] = PageHeadingRereads{{heading, body}, {head}, {HeadingRereadOutcome{head, {}}}};

  // The lookup gives the address of the stored entry, not a copy, so the map has to outlive its
  // use.
  EXPECT_EQ(_rereads_for(made, 2, {heading, body}, {head}), &made.at(2));
  EXPECT_EQ(_rereads_for(made, 1, {heading, body}, {head}), nullptr) << "another page";
  Line read_otherwise = body;
  // The box stays the same and one figure changes, so comparing positions alone would not pass.
  read_otherwise[1].text = QStringLiteral("70.00");
  EXPECT_EQ(_rereads_for(made, 2, {heading, read_otherwise}, {head}), nullptr) << "other lines";
  EXPECT_EQ(_rereads_for(made, 2, {heading, body}, {}), nullptr) << "other headings";
}

}  // namespace
}  // namespace zel::extractor
