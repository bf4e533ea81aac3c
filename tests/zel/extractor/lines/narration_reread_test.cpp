#include <gtest/gtest.h>

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>

#include "tests/support/pdf_fixtures.h"
#include "tests/support/qt_print.h"
#include "zel/errors.h"
#include "zel/extractor/layout/column.h"
#include "zel/extractor/basics/events.h"
#include "zel/extractor/lines/narration_reread.h"
#include "zel/extractor/ocr/parallel_ocr.h"
#include "zel/extractor/ocr/ocr_engine.h"
#include "zel/system/winproc.h"

using namespace zel::extractor;
using zel::models::Box;
using zel::models::PageColumn;
using zel::models::Statement;
using zel::models::StatementTxn;
using zel::models::VerticalRule;
namespace winproc = zel::winproc;

namespace {

StatementTxn line_with(const char* narration, std::optional<double> narr_conf) {
  StatementTxn t;
  t.narration = QString::fromUtf8(narration);
  if (narr_conf) t.raw.set("narr_conf", *narr_conf);
  return t;
}

TEST(StripTextAccepted, SurerOrLongerAndNotShorter) {
  const struct {
    const char* current;
    std::optional<double> old_conf;
    const char* strip;
    double conf;
    bool accepted;
  } cases[] = {
      // Without a first confidence 75 is enough.
      {"NEFT ACNE TRADER5", std::nullopt, "NEFT ACME TRADERS", 75, true},
      {"NEFT ACNE TRADER5", std::nullopt, "NEFT ACME TRADERS", 74.9, false},
      // With one, 15 more; or below 60, at least 70 and 12 more.
      {"NEFT ACNE TRADER5", 62, "NEFT ACME TRADERS", 76, false},
      {"NEFT ACNE TRADER5", 62, "NEFT ACME TRADERS", 77, true},
      {"NEFT ACNE TRADER5", 58, "NEFT ACME TRADERS", 70, true},
      {"NEFT ACNE TRADER5", 59.9, "NEFT ACME TRADERS", 70, false},
      // A lost second line: longer by three letters or digits and begins alike.
      // (17 letters and digits).
      {"NEFT ACME TRADERS 12", 85, "NEFT ACME TRADERS 12 INV", 80, true},
      {"NEFT ACME TRADERS 12", 85, "NEFT ACME TRADERS 12 IN", 80, false},
      {"NEFT ACME TRADERS 12", 85, "NEFT ACME TRADERS 12 INV", 79.9, false},
      {"NEFT ACME TRADERS 12", 85, "IMPS ZETA STORES 99 INV", 95, false},
      // Fewer than 80 % of the letters and digits: never.
      {"NEFT ACME TRADERS 1234", std::nullopt, "NEFT ACME TRAD", 95, false},
      // Unchanged, empty, a closing-balance or page mark, a web address.
      {"NEFT ACME TRADERS", std::nullopt, "NEFT ACME TRADERS", 99, false},
      {"NEFT ACME TRADERS", std::nullopt, "", 99, false},
      {"NEFT ACME TRADERS", std::nullopt, "NEFT ACME TRADERS Closing Balance", 99, false},
      {"NEFT ACME TRADERS", std::nullopt, "NEFT ACME TRADERS Page 2 of 5", 99, false},
      {"NEFT ACME TRADERS", std::nullopt, "NEFT ACME TRADERS www.bank.in", 99, false},
      // The same letters spaced otherwise: the page's spacing stands.
      {"NEFT-ACME- 1234", 20, "NEFT-ACME-1234", 95, false},
      {"NEFT-ACME-1234", 20, "NEFT- ACME -1234", 95, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.current) + " -> " + c.strip + " @" + std::to_string(c.conf));
    EXPECT_EQ(_strip_text_accepted(line_with(c.current, c.old_conf), QString::fromUtf8(c.strip), c.conf), c.accepted);
  }
}

// A strip that reads the page's words again and puts back short words the
// page's reading dropped in the cell needs only a fair confidence.
TEST(StripTextAccepted, PuttingBackDroppedShortWords) {
  const struct {
    const char* strip;
    double conf;
    QStringList dropped;
    bool accepted;
  } cases[] = {
      {"NEFT CR ACME TRADERS CR 12", 60, {"CR", "CR"}, true},
      {"NEFT CR ACME TRADERS CR 12", 59.9, {"CR", "CR"}, false},
      // Each dropped word is put back once at most.
      {"NEFT CR ACME TRADERS CR 12", 70, {"CR"}, false},
      {"NEFT CR ACME TRADERS 12", 70, {"CR", "CR"}, true},
      // A word put in that the page did not drop, or one of the page's words read otherwise.
      {"NEFT CR ACME TRADERS XY 12", 70, {"CR", "CR"}, false},
      {"NEFT CR ACNE TRADERS 12", 70, {"CR"}, false},
      {"NEFT CR ACME TRADERS 12", 70, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.strip) + " @" + std::to_string(c.conf));
    EXPECT_EQ(_strip_text_accepted(line_with("NEFT ACME TRADERS 12", 88), QString::fromUtf8(c.strip), c.conf,
                                   c.dropped),
              c.accepted);
  }
}

std::shared_ptr<StatementTxn> ocr_line(const char* narration, double top, double bottom, int page = 1) {
  auto t = std::make_shared<StatementTxn>();
  t->narration = QString::fromUtf8(narration);
  t->source = QStringLiteral("ocr");
  t->page = page;
  t->bbox = Box{40, top, 560, bottom};
  t->raw.set("narration", t->narration.toStdString());
  t->raw.set("narr_conf", 40.0);
  return t;
}

Statement vector_statement(double left = 100, double right = 200) {
  Statement st;
  st.page_cols[1] = {{QStringLiteral("date"), OPEN_LEFT, left},
                     {QStringLiteral("narration"), left, right},
                     {QStringLiteral("balance"), right, OPEN_RIGHT}};
  st.vector_pages = {1};
  st.txns = {ocr_line("A", 120, 130), ocr_line("B", 150, 160)};
  return st;
}

std::vector<StatementTxn*> lines_of(const Statement& st) {
  std::vector<StatementTxn*> out;
  for (const auto& t : st.txns) out.push_back(t.get());
  return out;
}

TEST(NarrationStrip, BordersMoveInsideNearbyRules) {
  const struct {
    std::vector<double> rule_xs;
    double left, right;
  } cases[] = {
      {{}, 100, 200},
      {{95.04, 205}, 96.5, 203.5},
      {{95, 97}, 98.5, 200},  // a double border: the second rule is compared with the moved border
      {{91.9, 208.1}, 100, 200},
      {{150}, 100, 200},
  };
  for (const auto& c : cases) {
    Statement st = vector_statement();
    for (double x : c.rule_xs) st.page_vr[1].push_back(VerticalRule{x, 100, 400});
    const auto strip = _narration_strip(st, 1, lines_of(st));
    ASSERT_TRUE(strip);
    EXPECT_DOUBLE_EQ(strip->left, c.left);
    EXPECT_DOUBLE_EQ(strip->right, c.right);
    EXPECT_DOUBLE_EQ(strip->top, 117);
    EXPECT_DOUBLE_EQ(strip->bottom, 163);
  }
}

TEST(NarrationStrip, BandAndSkippedPages) {
  Statement st = vector_statement();
  st.page_vr[1] = {{95, 100, 140}, {205, 100, 155}};
  EXPECT_DOUBLE_EQ(_narration_strip(st, 1, lines_of(st))->bottom, 157) << "the rules end above the last row";

  Statement open_left = vector_statement();
  open_left.page_cols[1] = {{QStringLiteral("narration"), OPEN_LEFT, 200}, {QStringLiteral("balance"), 200, OPEN_RIGHT}};
  EXPECT_FALSE(_narration_strip(open_left, 1, lines_of(open_left)));
  Statement open_right = vector_statement();
  open_right.page_cols[1] = {{QStringLiteral("date"), OPEN_LEFT, 100}, {QStringLiteral("narration"), 100, OPEN_RIGHT}};
  EXPECT_FALSE(_narration_strip(open_right, 1, lines_of(open_right)));
  Statement narrow = vector_statement(100, 119.9);
  EXPECT_FALSE(_narration_strip(narrow, 1, lines_of(narrow)));
  Statement no_column = vector_statement();
  no_column.page_cols[1].erase(no_column.page_cols[1].begin() + 1);
  EXPECT_FALSE(_narration_strip(no_column, 1, lines_of(no_column)));
}

std::vector<std::vector<QString>> narrations_of(const std::vector<std::vector<StatementTxn*>>& runs) {
  std::vector<std::vector<QString>> out;
  for (const auto& run : runs) {
    out.emplace_back();
    for (const StatementTxn* t : run) out.back().push_back(t->narration);
  }
  return out;
}

// Only the lines whose narration may read better are read again, in runs of
// neighbouring rows: read unsure (or without a confidence), or with a short
// word the page's reading dropped inside the narration cell (100..200 across,
// the row's height down).
TEST(UnsureRuns, UnsureOrWithADroppedWordInTheCell) {
  Statement st = vector_statement();
  st.txns = {ocr_line("A", 100, 110), ocr_line("B", 120, 130), ocr_line("C", 140, 150), ocr_line("D", 160, 170),
             ocr_line("E", 180, 190), ocr_line("F", 200, 210)};
  for (auto& t : st.txns) t->raw.set("narr_conf", 92.0);
  st.txns[1]->raw.set("narr_conf", 84.9);
  st.txns[2]->raw.erase("narr_conf");
  st.ocr_dropped[1] = {{"ab", Box{150, 182, 158, 188}},   // in E's cell
                       {"cd", Box{300, 202, 308, 208}},   // in F's row, but in another column
                       {"ef", Box{150, 112, 158, 118}}};  // between rows, beyond their cells
  EXPECT_EQ(narrations_of(_unsure_runs(st, 1, lines_of(st))),
            (std::vector<std::vector<QString>>{{"B", "C"}, {"E"}}));

  // The lines come in any order; runs follow the page from the top.
  std::vector<StatementTxn*> reversed = lines_of(st);
  std::reverse(reversed.begin(), reversed.end());
  EXPECT_EQ(narrations_of(_unsure_runs(st, 1, reversed)), (std::vector<std::vector<QString>>{{"B", "C"}, {"E"}}));

  // Another page's dropped words are not this page's.
  st.ocr_dropped[2] = st.ocr_dropped[1];
  st.ocr_dropped.erase(1);
  EXPECT_EQ(narrations_of(_unsure_runs(st, 1, lines_of(st))), (std::vector<std::vector<QString>>{{"B", "C"}}));
}

// Below a sure mean, a run of narrations is read again only where the page's
// reading lost letters of one of them: a narration read without confidences
// (empty), or a word dropped in its cell. A word read unsure is spelt from the
// page's letters already and reads the same on a strip. A run is read whole:
// over fewer rows the engine may read its unsure words otherwise.
TEST(UnsureRuns, BelowSureOnlyWhereLettersWereLost) {
  const struct {
    std::optional<double> mean;
    std::optional<double> least;
    bool read;
  } cases[] = {
      {70, 50, false}, {70, 0, false}, {80.9, 10, false}, {84.9, 60, false}, {85, 10, false},
      {70, std::nullopt, true}, {std::nullopt, std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mean.value_or(-1) << " / " << c.least.value_or(-1));
    Statement st = vector_statement();
    st.txns = {ocr_line("A", 100, 110)};
    st.txns[0]->raw.erase("narr_conf");
    if (c.mean) st.txns[0]->raw.set("narr_conf", *c.mean);
    if (c.least) st.txns[0]->raw.set("narr_least_conf", *c.least);
    EXPECT_EQ(_unsure_runs(st, 1, lines_of(st)).size(), c.read ? 1u : 0u);
  }
  Statement st = vector_statement();
  st.txns = {ocr_line("A", 100, 110), ocr_line("B", 120, 130), ocr_line("C", 140, 150), ocr_line("D", 160, 170),
             ocr_line("E", 180, 190)};
  const double least[] = {20, 20, 60, 90, 20};  // D is read surely: the runs are A..C and E
  for (std::size_t i = 0; i < st.txns.size(); ++i) {
    st.txns[i]->raw.set("narr_conf", 70.0);
    st.txns[i]->raw.set("narr_least_conf", least[i]);
  }
  st.txns[3]->raw.set("narr_conf", 92.0);
  st.txns[1]->raw.erase("narr_conf");  // B was read empty: its run is read, E's run is not
  EXPECT_EQ(narrations_of(_unsure_runs(st, 1, lines_of(st))), (std::vector<std::vector<QString>>{{"A", "B", "C"}}));

  // A short word dropped in the cell has the line read however sure its words.
  st = vector_statement();
  st.txns = {ocr_line("A", 100, 110)};
  st.txns[0]->raw.set("narr_conf", 90.0);
  st.txns[0]->raw.set("narr_least_conf", 80.0);
  st.ocr_dropped[1] = {{"ab", Box{150, 102, 158, 108}}};
  EXPECT_EQ(_unsure_runs(st, 1, lines_of(st)).size(), 1u);
}

const QByteArray HEADER =
    "level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\ttext\n";

class NarrationReread : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString pdf;
  static constexpr int DPI = 72;  // one pixel per point keeps the word table readable
  QString path(const char* name) { return dir.filePath(QString::fromLatin1(name)); }
  // Word table rows placed in PDF points on a strip starting at (left, top).
  void words(const std::vector<std::tuple<double, double, const char*, const char*>>& rows, double left, double top) {
    QByteArray tsv = HEADER;
    for (const auto& [x, y, conf, text] : rows)
      tsv += "5\t1\t1\t1\t1\t1\t" + QByteArray::number(int(x - left)) + "\t" + QByteArray::number(int(y - top)) +
             "\t40\t8\t" + conf + "\t" + text + "\n";
    QFile f(path("words.tsv"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(tsv);
  }
  QStringList runs() {
    QFile f(path("log"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n').filter(QStringLiteral("args:"));
  }
  void SetUp() override {
    pdf = path("page.pdf");
    fixtures::write_text_pdf(pdf, {fixtures::Page{}}, QSizeF(300, 300));
    winproc::set_env("FAKE_TESS_TSV", path("words.tsv").toLocal8Bit());
    winproc::set_env("FAKE_TESS_LOG", path("log").toLocal8Bit());
  }
  void TearDown() override {
    qunsetenv("FAKE_TESS_TSV");
    qunsetenv("FAKE_TESS_LOG");
    set_engine_cmd(QStringLiteral("tesseract"));
  }
};

TEST_F(NarrationReread, TextLinesGoToTheRowTheyLieIn) {
  // Rows 120..130 and 128..140 overlap (bands 117..133 and 125..143); the
  // third row's band starts at 157.
  Statement st = vector_statement();
  st.txns = {ocr_line("UPI 123", 120, 130), ocr_line("OLD TWO", 128, 140), ocr_line("OLD THREE", 160, 170)};
  // Strip: left 100, top 117. Centres: 126 (both bands: the upper row), 150
  // (between bands: nobody), 162 (third row).
  words({{102, 122, "91", "UP1/123456"},
         {145, 122, "91", "789/SHOP"},
         {102, 146, "95", "STRAY"},
         {102, 158, "93", "NEW"},
         {130, 158, "93", "THREE"}},
        100, 117);
  EXPECT_EQ(_reread_narrations(st, pdf, std::nullopt, fixtures::fake_tesseract(), DPI), 2);
  EXPECT_EQ(st.txns[0]->narration, "UPI/123456789/SHOP") << "cleaned before it is stored";
  EXPECT_EQ(st.txns[0]->raw.text("narration").value_or(QString()), "UPI/123456789/SHOP");
  EXPECT_EQ(st.txns[0]->raw.get("narr_conf"), 40.0) << "the first reading's confidence stays";
  EXPECT_EQ(st.txns[1]->narration, "OLD TWO");
  EXPECT_EQ(st.txns[2]->narration, "NEW THREE");

  const QStringList r = runs();
  ASSERT_EQ(r.size(), 1);
  EXPECT_TRUE(r[0].endsWith(" -l eng --oem 1 --psm 6 -c preserve_interword_spaces=1 -c tessedit_create_tsv=1"))
      << r[0];
}

TEST_F(NarrationReread, NothingToRereadCostsNothing) {
  Statement text_read = vector_statement();
  for (auto& t : text_read.txns) t->source = QStringLiteral("text");
  Statement scanned = vector_statement();
  scanned.vector_pages.clear();
  Statement no_box = vector_statement();
  for (auto& t : no_box.txns) t->bbox.reset();
  for (Statement* st : {&text_read, &scanned, &no_box})
    EXPECT_EQ(_reread_narrations(*st, path("missing.pdf"), std::nullopt, path("no-engine")), 0);
  EXPECT_TRUE(runs().isEmpty());
}

TEST_F(NarrationReread, FailuresLeaveEarlierPagesReplaced) {
  // Page 2 does not exist in the one-page file: it fails after page 1 is done.
  Statement st = vector_statement();
  st.page_cols[2] = st.page_cols[1];
  st.vector_pages = {1, 2};
  st.txns = {ocr_line("OLD", 120, 130), ocr_line("OLD", 120, 130, 2)};
  words({{102, 122, "91", "NEW"}, {130, 122, "91", "TEXT"}}, 100, 117);
  EXPECT_THROW(_reread_narrations(st, pdf, std::nullopt, fixtures::fake_tesseract(), DPI), zel::Error);
  EXPECT_EQ(st.txns[0]->narration, "NEW TEXT");
  EXPECT_EQ(st.txns[1]->narration, "OLD");

  Statement missing_engine = vector_statement();
  EXPECT_THROW(_reread_narrations(missing_engine, pdf, std::nullopt, path("no-engine"), DPI), zel::Error);
}

// Many pages drawn as shapes share the engine: one run per cut worker reads
// the strips of several pages, and each page gets its own words back; strips
// too small between them to be worth a run each (little more than the
// engine's model loading) share one.
TEST_F(NarrationReread, PagesShareAnEngineRunPerWorker) {
  const struct {
    double side;     // of the page, in points (a pixel each at DPI)
    double top;      // of each page's line, which runs to side - top
    bool run_each;   // the strips are worth a run each
  } cases[] = {{300, 120, false}, {1000, 100, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.side);
    QFile::remove(path("log"));
    fixtures::write_text_pdf(pdf, std::vector<fixtures::Page>(5), QSizeF(c.side, c.side));
    Statement st = vector_statement(100, c.side - 100);
    st.txns.clear();
    for (int page = 1; page <= 5; ++page) {
      st.page_cols[page] = st.page_cols[1];
      st.vector_pages.insert(page);
      st.txns.push_back(ocr_line("OLD", c.top, c.side - c.top, page));
    }
    words({{102, 122, "91", "NEW"}, {130, 122, "91", "TEXT"}}, 100, 117);
    winproc::set_env("KORVANE_OCR_WORKERS", "1");
    const int runs_at_once = cut_workers();
    EXPECT_EQ(_reread_narrations(st, pdf, std::nullopt, fixtures::fake_tesseract(), DPI), 5);
    qunsetenv("KORVANE_OCR_WORKERS");
    for (const auto& t : st.txns) EXPECT_EQ(t->narration, "NEW TEXT") << "page " << t->page;
    EXPECT_EQ(runs().size(), c.run_each ? std::min(runs_at_once, 5) : 1) << runs().join(u'\n');
  }
}

// Strips read ahead over the rows the re-read asks for are taken as read:
// it runs no engine for them and gives what reading them itself gives. A
// strip over rows that moved since is read again.
TEST_F(NarrationReread, StripsReadAheadAreTakenWhereTheRowsAreTheSame) {
  words({{102, 122, "91", "NEW"}, {130, 122, "91", "TEXT"}}, 100, 117);
  for (const bool moved : {false, true}) {
    Statement st = vector_statement();
    st.txns = {ocr_line("OLD", 120, 130)};
    NarrationStripsAhead ahead(pdf, std::nullopt, fixtures::fake_tesseract(), DPI, OCR_PASS::DEFAULT_MEDIAN, nullptr);
    ahead.read(st);
    if (moved) st.txns[0]->bbox->bottom = 132;
    EXPECT_EQ(_reread_narrations(st, pdf, std::nullopt, fixtures::fake_tesseract(), DPI, OCR_PASS::DEFAULT_MEDIAN,
                                 nullptr, &ahead),
              1);
    EXPECT_EQ(st.txns[0]->narration, "NEW TEXT") << moved;
    EXPECT_EQ(runs().size(), moved ? 3 : 1) << runs().join(u'\n').toStdString();
  }
}

// A page's strips are asked for ahead from its own reading as it comes, the
// statement's once its lines are known: a strip asked for twice is read
// once, and a page's reading alone asks for its strips only.
TEST_F(NarrationReread, StripsAskedForPageByPageAreReadOnce) {
  fixtures::write_text_pdf(pdf, std::vector<fixtures::Page>(2), QSizeF(300, 300));
  words({{102, 122, "91", "NEW"}, {130, 122, "91", "TEXT"}}, 100, 117);
  const auto two_pages = [] {
    Statement st = vector_statement();
    st.page_cols[2] = st.page_cols[1];
    st.vector_pages = {1, 2};
    st.txns = {ocr_line("OLD", 120, 130, 1), ocr_line("OLD", 120, 130, 2)};
    return st;
  };
  Statement st = two_pages();
  NarrationStripsAhead ahead(pdf, std::nullopt, fixtures::fake_tesseract(), DPI, OCR_PASS::DEFAULT_MEDIAN, nullptr);
  ahead.read(two_pages(), 1);  // the first page's own reading
  ahead.read(st);              // the statement's: only page 2 is new
  EXPECT_EQ(_reread_narrations(st, pdf, std::nullopt, fixtures::fake_tesseract(), DPI, OCR_PASS::DEFAULT_MEDIAN,
                               nullptr, &ahead),
            2);
  for (const auto& t : st.txns) EXPECT_EQ(t->narration, "NEW TEXT") << "page " << t->page;
  EXPECT_EQ(runs().size(), 2) << runs().join(u'\n').toStdString();
}

// The real engine on a page whose text is drawn as shapes: a garbled
// narration is read again, and a narration whose second line was lost gets it.
TEST(RealEngineNarration, PageDrawnAsShapes) {
  if (QStandardPaths::findExecutable(QStringLiteral("tesseract")).isEmpty()) GTEST_SKIP() << "no tesseract";
  QTemporaryDir dir;
  // Shapes are drawn a third larger than text of the same size: the columns
  // stand further apart than on the text statements.
  const std::vector<fixtures::StatementRow> rows = fixtures::statement_rows(0, 30);
  fixtures::Page page;
  for (const fixtures::StatementRow& row : rows) {
    page.texts.push_back({row.date, 30, row.baseline});
    page.texts.push_back({row.narration, 150, row.baseline});
    page.texts.push_back({row.balance, 450, row.baseline});
  }
  page.texts.push_back({QStringLiteral("INV 4512 APRIL"), 150, rows[2].baseline + 10});
  const QString pdf = dir.filePath(QStringLiteral("vector.pdf"));
  fixtures::write_vector_text_pdf(pdf, page);

  Statement st;
  st.page_cols[1] = {{QStringLiteral("date"), OPEN_LEFT, 140},
                     {QStringLiteral("narration"), 140, 430},
                     {QStringLiteral("balance"), 430, OPEN_RIGHT}};
  st.vector_pages = {1};
  for (int i = 0; i < 4; ++i) {
    auto t = ocr_line("", rows[i].baseline - 9, rows[i].baseline + (i == 2 ? 13 : 3));
    t->narration = rows[i].narration;
    t->raw.set("narr_conf", 88.0);
    st.txns.push_back(t);
  }
  st.txns[0]->narration = QStringLiteral("UPl PAYTN FUEI STAT1ON");  // garbled at a low confidence
  st.txns[0]->raw.set("narr_conf", 45.0);
  const QString lost_second_line = st.txns[2]->narration;
  ASSERT_EQ(lost_second_line, "ATM CASH WITHDRAWAL");
  // The page's reading dropped a short word of the lost line as too unsure.
  st.ocr_dropped[1] = {{"IN", Box{150, rows[2].baseline + 3, 170, rows[2].baseline + 10}}};

  set_engine_cmd(QStringLiteral("tesseract"));
  EXPECT_EQ(_reread_narrations(st, pdf, std::nullopt, std::nullopt), 2);
  EXPECT_EQ(st.txns[0]->narration, rows[0].narration);
  EXPECT_EQ(st.txns[1]->narration, rows[1].narration);
  EXPECT_EQ(st.txns[2]->narration, "ATM CASH WITHDRAWAL INV 4512 APRIL");
  EXPECT_EQ(st.txns[3]->narration, rows[3].narration);
}

}  // namespace
