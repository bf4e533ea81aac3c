/*
 * Tests _reread_header, which reads a table heading again by OCR when some of its columns were
 * guessed. Each test builds synthetic page lines, gets a heading from them through _try_header,
 * and compares it with what the re-read returns. The OCR engine is a fake that takes its word
 * table from a file in the test's temporary directory and logs its runs to another, both named by
 * environment variables. The table must therefore be written before a re-read that is meant to
 * find words.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "tests/support/pdf_fixtures.h"
#include "tests/support/qt_print.h"
#include "tests/support/reader_log.h"
#include "zel/extractor/layout/heading_reread.h"
#include "zel/extractor/layout/heading_search.h"
#include "zel/extractor/ocr/ocr_engine.h"
#include "zel/system/winproc.h"

using namespace zel::extractor;
namespace winproc = zel::winproc;

namespace {

using fixtures::ReaderLog;

// A word's text with its left and right edges in points; the vertical position comes from whoever
// places the word.
struct W {
  const char* text;
  double x0, x1;
};

// All words of the line share one top and a bottom 9 points lower, so they stand level as one
// printed row.
Line line_at(double top, const std::vector<W>& words) {
  Line line;
  for (const W& w : words) line.push_back(Word{QString::fromUtf8(w.text), w.x0, w.x1, top, top + 9, 90});
  return line;
}

// A scanned page's lines: a heading whose Date and Withdrawals headings were
// not read, then lines with dates at the table's left edge.
std::vector<Line> page_lines(const std::vector<W>& heading) {
  std::vector<Line> lines{line_at(100, heading)};
  // The rows stand at 120, 134, 148 and 162. Even rows put 250.00 at 345 to 370, where the partial
  // heading has no word, and odd rows put 500.00 at 430 to 455, under Deposits. The unheaded
  // amounts are what the debit column is guessed from.
  for (int i = 0; i < 4; ++i)
    lines.push_back(line_at(120 + 14.0 * i, {{"01/04/2024", 40, 85},
                                            {"NEFT-ACME", 110, 150},
                                            {i % 2 ? "500.00" : "250.00", i % 2 ? 430.0 : 345.0, i % 2 ? 455.0 : 370.0},
                                            {"10,500.00", 500, 545}}));
  return lines;
}

// Leaves two gaps that the rows below fill: the dates left of 110, and the amounts between
// Particulars and Deposits.
const std::vector<W> PARTIAL_HEADING{{"Particulars", 110, 160}, {"Deposits", 420, 455}, {"Balance", 500, 535}};

HeadingEntry found_heading(const std::vector<Line>& lines) {
  const std::optional<HeaderFound> found = _try_header(lines, 0);
  if (!found) return {};
  return HeadingEntry{0, found->cols, found->last + 1};
}

// The column order here must match the order in which reread_words writes its fields, ending with
// conf and text.
const QByteArray HEADER =
    "level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\ttext\n";

class HeadingReread : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString pdf;
  static constexpr int DPI = 72;  // one pixel per point: the word table reads in points
  QString path(const char* name) { return dir.filePath(QString::fromLatin1(name)); }
  // The band's word table; tops in points of the page (the band starts at 92).
  void reread_words(const std::vector<std::tuple<W, double, const char*>>& words) {
    // Writes one row per word, turning edges into left and width, and page tops into tops within
    // the band: a word at 335 to 390 with top 101 becomes left 335, top 9, width 55. Opening the
    // file for writing truncates it, so each call replaces the earlier table and loops can call
    // this again.
    QByteArray tsv = HEADER;
    for (const auto& [w, top, conf] : words)
      tsv += "5\t1\t1\t1\t1\t1\t" + QByteArray::number(int(w.x0)) + "\t" + QByteArray::number(int(top - 92)) + "\t" +
             QByteArray::number(int(w.x1 - w.x0)) + "\t9\t" + conf + "\t" + w.text + "\n";
    QFile f(path("words.tsv"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(tsv);
  }
  // Counts the log lines holding "args:". A log that cannot be opened counts as zero runs, which
  // is the normal state before the engine first starts. The count adds up over a whole test, since
  // the log is not cleared between re-reads.
  int engine_runs() {
    QFile f(path("log"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return int(QString::fromUtf8(f.readAll()).split('\n').filter(QStringLiteral("args:")).size());
  }
  HeadingEntry reread(const std::vector<Line>& lines, const HeadingEntry& head) {
    return _reread_header(pdf, 0, std::nullopt, lines, head, DPI);
  }
  // The page can stay blank because the recognised words come from the table, not from its pixels.
  void SetUp() override {
    pdf = path("page.pdf");
    fixtures::write_text_pdf(pdf, {fixtures::Page{}}, QSizeF(595, 220));
    winproc::set_env("FAKE_TESS_TSV", path("words.tsv").toLocal8Bit());
    winproc::set_env("FAKE_TESS_LOG", path("log").toLocal8Bit());
    set_engine_cmd(fixtures::fake_tesseract());
  }
  // The environment and the engine command outlive the fixture, so they are put back here to keep
  // later tests from using this test's deleted files.
  void TearDown() override {
    qunsetenv("FAKE_TESS_TSV");
    qunsetenv("FAKE_TESS_LOG");
    set_engine_cmd(QStringLiteral("tesseract"));
  }
};

// Gives name=label pairs; in these tests a label in parentheses marks a guessed column, as in
// debit=(Withdrawals).
QStringList labels(const std::vector<Column>& cols) {
  QStringList out;
  for (const Column& c : cols) out << c.name + QLatin1Char('=') + c.label;
  return out;
}

TEST_F(HeadingReread, GuessedAmountColumnTakesThePrintedHeading) {
  const std::vector<Line> lines = page_lines(PARTIAL_HEADING);
  const HeadingEntry head = found_heading(lines);
  ASSERT_EQ(labels(head.cols), (QStringList{"date=(Date)", "narration=Particulars", "debit=(Withdrawals)",
                                            "credit=Deposits", "balance=Balance"}));
  // The band read alone finds every heading word, also the ones in boxes;
  // digits and unsure items are left out.
  reread_words({{{"Date", 40, 62}, 101, "88"},
                {{"Particulars", 110, 160}, 100, "91"},
                {{"Withdrawals", 335, 390}, 101, "84"},
                {{"Deposits", 420, 455}, 100, "90"},
                {{"Balance", 500, 535}, 100, "92"},
                {{"123", 560, 570}, 100, "95"},
                {{"Ghost", 570, 590}, 100, "-1"}});
  ReaderLog log;
  const HeadingEntry got = reread(lines, head);
  // Stops here if the head came back unchanged, since the checks below index into the replaced
  // columns.
  ASSERT_NE(got, head);
  EXPECT_EQ(got.i, head.i);
  EXPECT_EQ(got.body, head.body);
  EXPECT_EQ(labels(got.cols), (QStringList{"date=(Date)", "narration=Particulars", "debit=Withdrawals",
                                           "credit=Deposits", "balance=Balance"}));
  // The guessed column takes the printed word's own edges, 335 and 390.
  const Column& debit = got.cols[2];
  EXPECT_EQ(debit.x0, 335);
  EXPECT_EQ(debit.x1, 390);
  EXPECT_EQ(debit.left, 0.0);
  EXPECT_EQ(debit.right, 0.0);
  // The other columns must stay identical, including the guessed date, although the band also
  // holds a printed Date.
  for (std::size_t c : {0, 1, 3, 4}) EXPECT_EQ(got.cols[c], head.cols[c]);
  ASSERT_EQ(log.lines().size(), 1);
  EXPECT_EQ(log.lines()[0],
            "page 1 heading re-read: [('date', '(Date)'), ('narration', 'Particulars'), ('debit', 'Withdrawals'), "
            "('credit', 'Deposits'), ('balance', 'Balance')]");
  EXPECT_EQ(engine_runs(), 1);
}

// In every case the head must come back equal and nothing may be logged. The first case shows that
// four readable headings are not enough without the narration one.
TEST_F(HeadingReread, HeadKeptWhenTheReReadCannotImproveIt) {
  const std::vector<Line> lines = page_lines(PARTIAL_HEADING);
  const HeadingEntry head = found_heading(lines);
  const Column& guessed = head.cols[2];
  ASSERT_EQ(guessed.label, "(Withdrawals)");
  const struct {
    const char* why;
    std::vector<std::tuple<W, double, const char*>> words;
  } cases[] = {
      {"no narration heading in the band",
       {{{"Date", 40, 62}, 100, "88"}, {{"Withdrawals", 335, 390}, 100, "84"}, {{"Deposits", 420, 455}, 100, "90"},
        {{"Balance", 500, 535}, 100, "92"}}},
      {"the printed heading stands where the guess put it",
       {{{"Date", 40, 62}, 100, "88"},
        {{"Particulars", 110, 160}, 100, "91"},
        {{"Withdrawals", guessed.x0, guessed.x1}, 100, "84"},
        {{"Deposits", 420, 455}, 100, "90"},
        {{"Balance", 500, 535}, 100, "92"}}},
      {"no word with a letter", {{{"1234", 40, 62}, 100, "88"}}},
      {"no heading in the band", {{{"Statement", 40, 90}, 100, "88"}, {{"period", 100, 130}, 100, "88"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    reread_words(c.words);
    // A fresh log for each case keeps one case's messages out of the next.
    ReaderLog log;
    EXPECT_EQ(reread(lines, head), head);
    EXPECT_TRUE(log.lines().isEmpty());
  }
}

TEST_F(HeadingReread, OnlyGuessedAmountColumnsAreReRead) {
  // Every heading printed: nothing is rendered or read (the file is not even there).
  const std::vector<Line> printed = page_lines({{"Date", 40, 62},
                                                {"Particulars", 110, 160},
                                                {"Withdrawals", 335, 390},
                                                {"Deposits", 420, 455},
                                                {"Balance", 500, 535}});
  const HeadingEntry all_printed = found_heading(printed);
  // Rules out the empty entry from found_heading, with which the equality below would prove
  // nothing.
  ASSERT_EQ(all_printed.cols.size(), 5u);
  EXPECT_EQ(_reread_header(path("missing.pdf"), 0, std::nullopt, printed, all_printed, DPI), all_printed);
  EXPECT_EQ(engine_runs(), 0);

  // A guessed date column only: the printed date heading found by the re-read
  // replaces nothing.
  const std::vector<Line> dateless = page_lines(
      {{"Particulars", 110, 160}, {"Withdrawals", 335, 390}, {"Deposits", 420, 455}, {"Balance", 500, 535}});
  const HeadingEntry head = found_heading(dateless);
  ASSERT_EQ(labels(head.cols).first(), "date=(Date)");
  reread_words({{{"Date", 40, 62}, 100, "88"},
                {{"Particulars", 110, 160}, 100, "91"},
                {{"Withdrawals", 335, 390}, 100, "84"},
                {{"Deposits", 420, 455}, 100, "90"},
                {{"Balance", 500, 535}, 100, "92"}});
  EXPECT_EQ(reread(dateless, head), head);
  // The guessed date does start the engine; its result is then left unused because no amount
  // column was guessed.
  EXPECT_EQ(engine_runs(), 1);
}

TEST_F(HeadingReread, TheFullestHeadingInTheBandWins) {
  const std::vector<Line> lines = page_lines(PARTIAL_HEADING);
  const HeadingEntry head = found_heading(lines);
  // Two headings read in the band, 30 points apart; their Withdrawals stand
  // at different places.
  auto heading = [](double top, double withdrawals_x0, bool with_cheque) {
    std::vector<std::tuple<W, double, const char*>> words{{{"Date", 40, 62}, top, "88"},
                                                          {{"Particulars", 110, 160}, top, "91"},
                                                          {{"Withdrawals", withdrawals_x0, 390}, top, "84"},
                                                          {{"Deposits", 420, 455}, top, "90"},
                                                          {{"Balance", 500, 535}, top, "92"}};
    if (with_cheque) words.push_back({{"Cheque", 250, 285}, top, "90"});
    return words;
  };
  const struct {
    bool upper_cheque, lower_cheque;
    double debit_x0;
  } cases[] = {
      {false, true, 337},  // 5 and 6 columns: the one with 6
      {true, true, 335},   // 6 and 6: the upper one
  };
  for (const auto& c : cases) {
    // Tops 96 and 126 become 4 and 34 within the band, so both headings lie in the one table that
    // is read.
    auto words = heading(96, 335, c.upper_cheque);
    const auto lower = heading(126, 337, c.lower_cheque);
    words.insert(words.end(), lower.begin(), lower.end());
    reread_words(words);
    const HeadingEntry got = reread(lines, head);
    ASSERT_EQ(got.cols.size(), 5u) << "columns only the re-read found are not added";
    EXPECT_EQ(got.cols[2].x0, c.debit_x0);
  }
}

TEST_F(HeadingReread, FailuresAreLoggedAndKeepTheHead) {
  const std::vector<Line> lines = page_lines(PARTIAL_HEADING);
  const HeadingEntry head = found_heading(lines);
  // Names a file that does not exist in the temporary directory, so the engine cannot start; the
  // log message must carry that name.
  set_engine_cmd(path("no-engine"));
  {
    ReaderLog log;
    EXPECT_EQ(reread(lines, head), head);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].startsWith("heading re-read skipped: ")) << log.lines()[0];
    EXPECT_TRUE(log.lines()[0].contains("no-engine")) << log.lines()[0];
  }
  // With a working engine again, the page index is the only thing left to fail: pages count from
  // zero and the PDF has one, so 3 is out of range.
  set_engine_cmd(fixtures::fake_tesseract());
  ReaderLog log;
  EXPECT_EQ(_reread_header(pdf, 3, std::nullopt, lines, head, DPI), head) << "no such page";
  ASSERT_EQ(log.lines().size(), 1);
  EXPECT_TRUE(log.lines()[0].startsWith("heading re-read skipped: "));
}

}  // namespace
