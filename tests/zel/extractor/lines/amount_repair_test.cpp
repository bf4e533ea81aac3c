#include <gtest/gtest.h>

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "tests/support/pdf_fixtures.h"
#include "tests/support/qt_print.h"
#include "zel/errors.h"
#include "zel/extractor/layout/column.h"
#include "zel/extractor/lines/amount_repair.h"
#include "zel/extractor/lines/balances.h"
#include "zel/extractor/ocr/ocr_engine.h"
#include "zel/statement/parse_utils.h"
#include "zel/system/winproc.h"

using namespace zel::extractor;
using zel::Decimal;
using zel::models::Box;
using zel::models::PageColumn;
using zel::models::Statement;
using zel::models::StatementTxn;
namespace winproc = zel::winproc;

namespace {

}  // namespace

namespace zel {
inline void PrintTo(const Decimal& d, std::ostream* os) { *os << d.to_std_string(); }
}  // namespace zel

namespace {

Decimal dec(const char* text) { return Decimal::from_text(QString::fromLatin1(text)); }

const QString REMARK = QStringLiteral("amount re-read digit by digit (checks with the balances)");
const QString FAILED = QStringLiteral("failed the running-balance check");
const QString BALANCE_REMARK = QStringLiteral("balance re-read digit by digit (checks with the balances)");

struct Row {
  const char* debit;
  const char* credit;
  const char* balance;  // nullptr: no balance printed
};

// The columns of the generated statement pages; the outer sides are open.
std::vector<PageColumn> bank_columns() {
  return {{QStringLiteral("date"), OPEN_LEFT, 104},
          {QStringLiteral("narration"), 104, 324},
          {QStringLiteral("debit"), 324, 414},
          {QStringLiteral("credit"), 414, 494},
          {QStringLiteral("balance"), 494, OPEN_RIGHT}};
}

// Lines read by OCR from page 1, one per 22 points from the baseline 130,
// with the opening balance 10,000.00.
Statement statement(const std::vector<Row>& rows) {
  Statement st;
  st.opening_balance = dec("10000.00");
  st.page_cols[1] = bank_columns();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    auto t = std::make_shared<StatementTxn>();
    t->date = QDate(2024, 4, 1).addDays(qint64(i));
    t->narration = QStringLiteral("LINE %1").arg(i + 1);
    t->debit = dec(rows[i].debit);
    t->credit = dec(rows[i].credit);
    if (rows[i].balance) t->balance = dec(rows[i].balance);
    t->page = 1;
    t->source = QStringLiteral("ocr");
    t->idx = int(i) + 1;
    const double baseline = 130 + 22.0 * double(i);
    t->bbox = Box{40, baseline - 9, 560, baseline + 3};
    st.txns.push_back(t);
  }
  return st;
}

// A statement whose lines are copies, to compare with the one repaired.
Statement deep_copy(const Statement& st) {
  Statement copy = st;
  for (auto& t : copy.txns) t = std::make_shared<StatementTxn>(*t);
  return copy;
}

class AmountRepair : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString pdf;
  QString path(const char* name) { return dir.filePath(QString::fromLatin1(name)); }
  // The engine's answers, one cell per line: debit, credit, balance of each
  // suspect line in turn.
  void answer(const QByteArray& lines) {
    QFile f(path("answers"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(lines);
  }
  int engine_runs() {
    QFile f(path("log"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return int(QString::fromUtf8(f.readAll()).split('\n').filter(QStringLiteral("args:")).size());
  }
  void SetUp() override {
    pdf = path("page.pdf");
    fixtures::Page page;
    page.texts.push_back({QStringLiteral("cells are read by the fake engine"), 40, 40});
    fixtures::write_text_pdf(pdf, {page}, QSizeF(595, 260));
    winproc::set_env("FAKE_TESS_TXT", path("answers").toLocal8Bit());
    winproc::set_env("FAKE_TESS_LOG", path("log").toLocal8Bit());
    // The fake engine gives its answers in the order it is run, which only
    // one worker keeps.
    winproc::set_env("KORVANE_OCR_WORKERS", "1");
  }
  void TearDown() override {
    qunsetenv("FAKE_TESS_TXT");
    qunsetenv("FAKE_TESS_LOG");
    qunsetenv("KORVANE_OCR_WORKERS");
    set_engine_cmd(QStringLiteral("tesseract"));
  }
  // The repair at 100 dpi: the boxes are in points, and a small render keeps the test fast.
  int repair(Statement& st) { return _repair_amounts(st, pdf, std::nullopt, fixtures::fake_tesseract(), 100); }
  // The repair with the engine's answers, expected to put `put` skipped rows
  // back; a statement none goes back in is left as it was. Whether any did.
  bool rows_put_back(Statement& st, const QByteArray& answers, int put) {
    QFile::remove(path("answers.runs"));
    QFile::remove(path("log"));
    const Statement before = deep_copy(st);
    answer(answers);
    EXPECT_EQ(repair(st), put);
    if (put > 0) return true;
    EXPECT_EQ(st, before);
    return false;
  }
};

// The kept clean-up attempt re-read two lines of its own already: the user is
// told one count, not one warning per re-read.
TEST_F(AmountRepair, OneWarningCountsTheAttemptsReReadsToo) {
  Statement st = statement({{"0", "500.00", "10500.00"}, {"1284.50", "0", "9265.50"}, {"0", "100.00", "9365.50"}});
  st.warnings << QStringLiteral("2 scanned line(s) re-read digit by digit and now check out with the balances.");
  _validate_balances(st);
  answer("1,234.50\n\n9,265.50\n");

  EXPECT_EQ(repair(st), 1);
  EXPECT_EQ(st.warnings.filter(QStringLiteral("re-read digit by digit")),
            QStringList{QStringLiteral("3 scanned line(s) re-read digit by digit and now check out with the balances.")});
}

TEST_F(AmountRepair, MisreadDigitRepairedWhenExactlyOneReadingFits) {
  // The debit 1,234.50 was read as 1,284.50; the balances are right.
  Statement st = statement({{"0", "500.00", "10500.00"}, {"1284.50", "0", "9265.50"}, {"0", "100.00", "9365.50"}});
  _validate_balances(st);
  ASSERT_EQ(st.txns[1]->balance_ok, false);
  ASSERT_TRUE(st.warnings.join(' ').contains(FAILED));
  answer("1,234.50\n\n9,265.50\n");

  EXPECT_EQ(repair(st), 1);
  EXPECT_EQ(engine_runs(), 3);
  const StatementTxn& t = *st.txns[1];
  EXPECT_EQ(t.debit, dec("1234.50"));
  EXPECT_EQ(t.credit, dec("0"));
  EXPECT_EQ(t.balance, dec("9265.50"));
  EXPECT_EQ(t.note, REMARK);
  for (const auto& line : st.txns) EXPECT_EQ(line->balance_ok, true);
  EXPECT_FALSE(st.warnings.join(' ').contains(FAILED));
  ASSERT_FALSE(st.warnings.isEmpty());
  EXPECT_EQ(st.warnings.back(), "1 scanned line(s) re-read digit by digit and now check out with the balances.");
  EXPECT_FALSE(st.quality.empty()) << "the statement was validated again";
}

TEST_F(AmountRepair, TwoFittingReadingsLeaveTheLineForReview) {
  // The re-read debit fits with the printed balance, and the re-read balance
  // with the printed debit; the last line sets no further condition.
  Statement st = statement({{"0", "500.00", "10500.00"}, {"1284.50", "0", "9265.50"}});
  _validate_balances(st);
  const Statement before = deep_copy(st);
  answer("1,234.50\n\n9,215.50\n");

  EXPECT_EQ(repair(st), 0);
  EXPECT_EQ(engine_runs(), 3);
  EXPECT_EQ(st, before);
  EXPECT_EQ(st.txns[1]->balance_ok, false);
  EXPECT_TRUE(st.txns[1]->note->contains(QStringLiteral("balance mismatch")));
  EXPECT_EQ(st.warnings, before.warnings);
}

TEST_F(AmountRepair, ReReadZeroAndZeroAlternativeCountOnce) {
  // Both a debit and a credit of 500.00 were read; the credit cell is empty
  // and reads as 0.00, which is also the zero alternative.
  Statement st = statement({{"0", "500.00", "10500.00"}, {"500.00", "500.00", "10000.00"}});
  _validate_balances(st);
  ASSERT_EQ(st.txns[1]->balance_ok, false);
  answer("500.00\n0.00\n10,000.00\n");

  EXPECT_EQ(repair(st), 1);
  EXPECT_EQ(st.txns[1]->debit, dec("500.00"));
  EXPECT_TRUE(st.txns[1]->credit.is_zero());
  EXPECT_EQ(st.txns[1]->balance_ok, true);
}

TEST_F(AmountRepair, NextLineThatChecksOutMustStillCheckOut) {
  // The balance 9,265.50 was read as 8,715.90. Re-reading it fixes the line;
  // whether it is taken depends on the next line.
  const struct {
    const char* next_balance;
    int repaired;
  } cases[] = {
      {"8815.90", 0},  // checks out against the misread balance: the repair would break it
      {"9365.50", 1},  // fails at present: it sets no condition
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.next_balance);
    QFile::remove(path("answers.runs"));
    Statement st =
        statement({{"0", "500.00", "10500.00"}, {"1234.50", "0", "8715.90"}, {"0", "100.00", c.next_balance}});
    _validate_balances(st);
    ASSERT_EQ(st.txns[1]->balance_ok, false);
    // The second suspect line (the next line when it fails) reads as printed.
    answer("1,234.50\n\n9,265.50\n\n100.00\n9,365.50\n");
    EXPECT_EQ(repair(st), c.repaired);
    EXPECT_EQ(*st.txns[1]->balance, dec(c.repaired ? "9265.50" : "8715.90"));
    EXPECT_EQ(st.txns[2]->balance_ok, true);
  }
}

TEST_F(AmountRepair, FirstLineUsesTheOpeningBalanceOrIsSkipped) {
  for (const bool opening : {true, false}) {
    SCOPED_TRACE(opening);
    QFile::remove(path("answers.runs"));
    QFile::remove(path("log"));
    Statement st = statement({{"1284.50", "0", "8765.50"}});
    if (!opening) st.opening_balance.reset();
    st.txns[0]->balance_ok = false;
    answer("1,234.50\n\n8,765.50\n");
    EXPECT_EQ(repair(st), opening ? 1 : 0);
    EXPECT_EQ(st.txns[0]->debit, dec(opening ? "1234.50" : "1284.50"));
    EXPECT_EQ(engine_runs(), opening ? 3 : 0);
  }
}

TEST_F(AmountRepair, LinesThatAreNoSuspectsCostNothing) {
  Statement st = statement({{"0", "500.00", "10500.00"}, {"1284.50", "0", "9265.50"}, {"0", "100.00", nullptr}});
  for (auto& t : st.txns) t->balance_ok = false;
  st.txns[0]->bbox.reset();        // no box
  st.txns[1]->page = 2;            // a text-layer page: no columns recorded
  answer("1,234.50\n\n9,265.50\n");  // the third line has no balance
  const Statement before = deep_copy(st);
  EXPECT_EQ(repair(st), 0);
  EXPECT_EQ(st, before);
  EXPECT_EQ(engine_runs(), 0);

  // A page with a single amount column is never repaired.
  Statement single = statement({{"1284.50", "0", "8765.50"}});
  single.txns[0]->balance_ok = false;
  single.page_cols[1] = {{QStringLiteral("date"), OPEN_LEFT, 104},
                         {QStringLiteral("amount"), 324, 494},
                         {QStringLiteral("balance"), 494, OPEN_RIGHT}};
  EXPECT_EQ(repair(single), 0);
  EXPECT_EQ(single.txns[0]->debit, dec("1284.50"));
  EXPECT_EQ(engine_runs(), 0);
}

TEST_F(AmountRepair, BalanceReadAsNothingIsTakenOnlyWhenTheReReadGivesTheFigureTheNeighboursProve) {
  // The second line was read without a balance; the opening balance with its
  // amount and the next line's balance less its amount give 10,300.00.
  const Row above{"0", "500.00", "10500.00"};
  const Row blank{"200.00", "0", nullptr};
  const struct {
    const char* name;
    std::vector<Row> rows;
    bool next_amount_read;
    QByteArray answer;  // the Balance cell as read again
    int engine_runs;
    int repaired;
  } cases[] = {
      {"re-read gives the figure", {above, blank, {"0", "100.00", "10400.00"}}, true, "10,300.00\n", 1, 1},
      {"re-read gives another figure", {above, blank, {"0", "100.00", "10400.00"}}, true, "10,800.00\n", 1, 0},
      {"re-read gives nothing", {above, blank, {"0", "100.00", "10400.00"}}, true, "\n", 1, 0},
      // The next line then fails its check: only its own cells are read, and read as nothing.
      {"neighbours disagree", {above, blank, {"0", "100.00", "10450.00"}}, true, "\n\n\n", 3, 0},
      {"next amount taken from the balances", {above, blank, {"0", "100.00", "10400.00"}}, false, "10,300.00\n", 0, 0},
      {"last line", {above, blank}, true, "10,300.00\n", 0, 0},
      {"two lines without a balance", {above, blank, blank, {"0", "100.00", "10200.00"}}, true, "10,300.00\n", 0, 0},
      {"figure nought", {above, {"10500.00", "0", nullptr}, {"0", "100.00", "100.00"}}, true, "0.00\n", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(path("answers.runs"));
    QFile::remove(path("log"));
    Statement st = statement(c.rows);
    _validate_balances(st);
    if (!c.next_amount_read)
      st.txns[2]->note = QStringLiteral("AMOUNT NOT READ - taken from balance change, please verify");
    const Statement before = deep_copy(st);
    answer(c.answer);

    EXPECT_EQ(repair(st), c.repaired);
    EXPECT_EQ(engine_runs(), c.engine_runs);
    if (!c.repaired) {
      EXPECT_EQ(st, before);
      continue;
    }
    const StatementTxn& t = *st.txns[1];
    EXPECT_EQ(t.balance, dec("10300.00"));
    EXPECT_EQ(t.note, BALANCE_REMARK);
    EXPECT_FALSE(t.calc_balance) << "the balance is the one read, no longer a calculated one";
    for (const auto& line : st.txns) EXPECT_EQ(line->balance_ok, true);
    EXPECT_EQ(st.warnings.back(), "1 scanned line(s) re-read digit by digit and now check out with the balances.");
  }
}

TEST_F(AmountRepair, AnAmountReadFromItsCellIsNoLongerMissing) {
  // As the check leaves a line whose amount it could not take from a misread balance.
  Statement st = statement({{"0", "500.00", "10500.00"}, {"0", "0", "55.00"}});
  st.txns[0]->balance_ok = true;
  st.txns[1]->balance_ok = false;
  st.txns[1]->note = QStringLiteral("amount missing");
  answer("200.00\n\n10,300.00\n");
  EXPECT_EQ(repair(st), 1);
  EXPECT_EQ(st.txns[1]->debit, dec("200.00"));
  EXPECT_EQ(st.txns[1]->note, REMARK);
}

// The cell of an amount taken from the balance change is read from the page
// at the reading's own resolution, in one engine run for all such cells, and
// only a cell that gives that very figure makes the amount count as read.
TEST_F(AmountRepair, AnAmountTakenFromTheBalanceChangeCountsAsReadWhenItsCellGivesExactlyThatFigure) {
  qunsetenv("FAKE_TESS_TXT");
  const QByteArray header =
      "level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\ttext\n";
  const struct {
    const char* name;
    const char* read;  // the word the Debit cell reads, or nullptr for none
    bool confirmed;
  } cases[] = {
      {"the cell reads the figure", "200.00", true},
      {"the cell reads another figure", "2,000.00", false},
      {"the cell reads nothing", nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(path("log"));
    QFile words(path("words.tsv"));
    ASSERT_TRUE(words.open(QIODevice::WriteOnly));
    words.write(header);
    if (c.read) words.write(QByteArray("5\t1\t1\t1\t1\t1\t20\t20\t120\t30\t90\t") + c.read + "\n");
    words.close();
    winproc::set_env("FAKE_TESS_TSV", path("words.tsv").toLocal8Bit());
    Statement st = statement({{"0", "500.00", "10500.00"}, {"0", "0", "10300.00"}, {"0", "100.00", "10400.00"}});
    st.txns[1]->note = QStringLiteral("amount missing; OCR unsure of balance");
    _validate_balances(st);
    ASSERT_TRUE(st.txns[1]->note->startsWith(QStringLiteral("AMOUNT NOT READ - taken from balance change")));
    const Statement before = deep_copy(st);
    EXPECT_EQ(_confirm_taken_amounts(st, pdf, std::nullopt, fixtures::fake_tesseract(), 100, 3, nullptr),
              c.confirmed ? 1 : 0);
    EXPECT_EQ(engine_runs(), c.confirmed ? 1 : 2)
        << "only the side the amount was taken on, of every such line, in one run (and once more in black and "
           "white where it did not give the figure)";
    if (!c.confirmed) {
      EXPECT_EQ(st, before);
      continue;
    }
    EXPECT_EQ(st.txns[1]->debit, dec("200.00"));
    EXPECT_EQ(st.txns[1]->note, QStringLiteral("OCR unsure of balance; ") + REMARK);
    EXPECT_EQ(st.warnings.back(), QStringLiteral("1 scanned line(s) re-read digit by digit and now check out with "
                                                 "the balances."));
    for (const auto& line : st.txns) EXPECT_EQ(line->balance_ok, true);
  }
  qunsetenv("FAKE_TESS_TSV");

  QFile::remove(path("log"));
  Statement none = statement({{"0", "500.00", "10500.00"}, {"200.00", "0", "10300.00"}});
  _validate_balances(none);
  EXPECT_EQ(_confirm_taken_amounts(none, pdf, std::nullopt, fixtures::fake_tesseract(), 100, 3, nullptr), 0);
  EXPECT_EQ(engine_runs(), 0) << "no amount taken from the balances: nothing read";
}

// Soft digits among the paper's specks may read as nothing in grey: the cell
// of a taken amount that reads nothing is read once more, in black and
// white, and the amount counts as read where that reading gives the figure.
TEST_F(AmountRepair, ATakenAmountsCellReadAsNothingIsReadOnceMore) {
  qunsetenv("FAKE_TESS_TXT");
  const QByteArray header =
      "level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\ttext\n";
  const auto table = [&](const char* name, const char* word) {
    QFile f(path(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(header);
    if (word) f.write(QByteArray("5\t1\t1\t1\t1\t1\t20\t20\t120\t30\t90\t") + word + "\n");
    return path(name);
  };
  const QString nothing = table("nothing.tsv", nullptr), figure = table("figure.tsv", "200.00"),
                other = table("other.tsv", "2,000.00");
  const struct {
    const char* name;
    QStringList runs;  // what each engine run reads, in turn
    int confirmed;
    int engine_runs;
  } cases[] = {
      {"read at once", {figure}, 1, 1},
      {"read only the second time", {nothing, figure}, 1, 2},
      {"another figure read the first time", {other, figure}, 1, 2},
      {"read neither time", {nothing, nothing}, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(path("log"));
    QFile::remove(path("runs.runs"));
    QFile runs(path("runs"));
    ASSERT_TRUE(runs.open(QIODevice::WriteOnly));
    runs.write((c.runs.join(u'\n') + u'\n').toLocal8Bit());
    runs.close();
    winproc::set_env("FAKE_TESS_TSVS", path("runs").toLocal8Bit());
    Statement st = statement({{"0", "500.00", "10500.00"}, {"0", "0", "10300.00"}, {"0", "100.00", "10400.00"}});
    st.txns[1]->note = QStringLiteral("amount missing");
    _validate_balances(st);
    EXPECT_EQ(_confirm_taken_amounts(st, pdf, std::nullopt, fixtures::fake_tesseract(), 100, 3, nullptr), c.confirmed);
    EXPECT_EQ(engine_runs(), c.engine_runs);
    EXPECT_EQ(st.txns[1]->note == REMARK, c.confirmed == 1) << st.txns[1]->note->toStdString();
  }
  qunsetenv("FAKE_TESS_TSVS");
}

// How the statement came by its opening balance of 10,000.00.
enum class Opening {
  Read,       // from the page before the lines were checked (a heading, an opening row)
  Printed,    // among the figures the statement prints about itself as well
  WorkedOut,  // none printed: the check works it out from the first line
};

// The statement with its lines `skipped` (rows in print order, the Nth row
// dated N days after the first, or before it when printed newest first) left
// out as rows without an amount or a balance, kept in that order, and the
// balances checked.
Statement with_skipped_rows(const std::vector<Row>& rows, const std::vector<std::size_t>& skipped,
                            bool newest_first = false, Opening opening = Opening::Read) {
  Statement st = statement(rows);
  if (newest_first)
    for (std::size_t i = 0; i < rows.size(); ++i) st.txns[i]->date = QDate(2024, 4, 1).addDays(qint64(rows.size() - i));
  if (opening == Opening::Printed) st.printed.opening = st.opening_balance;
  if (opening == Opening::WorkedOut) st.opening_balance.reset();
  for (const std::size_t i : skipped) {
    std::shared_ptr<StatementTxn> row = st.txns[i];
    row->debit = row->credit = Decimal();
    row->balance.reset();
    const QString warning = QStringLiteral("Page 1: row without amount or balance skipped: ") + row->narration;
    st.warnings << warning;
    st.skipped_rows.push_back(zel::models::SkippedRow{row, std::nullopt, warning});
  }
  std::erase_if(st.txns, [&](const auto& t) {
    return std::any_of(st.skipped_rows.begin(), st.skipped_rows.end(), [&](const auto& r) { return r.line == t; });
  });
  for (std::size_t i = 0; i < st.txns.size(); ++i) st.txns[i]->idx = int(i) + 1;
  _validate_balances(st);
  return st;
}

Statement with_skipped_row(const std::vector<Row>& rows, std::size_t skipped) {
  return with_skipped_rows(rows, {skipped});
}

// The narrations of the first n rows in print order.
QStringList line_names(std::size_t n) {
  QStringList names;
  for (std::size_t i = 0; i < n; ++i) names << QStringLiteral("LINE %1").arg(i + 1);
  return names;
}

// The rows `skipped` (in print order) put back among the lines, which are now
// in date order with `narrations`, all checking out, and no skipped row left.
void expect_put_back(const Statement& st, const QStringList& narrations, const std::vector<std::size_t>& skipped) {
  QStringList put;
  for (const std::size_t i : skipped) put << QStringLiteral("LINE %1").arg(i + 1);
  QStringList read;
  for (const auto& t : st.txns) read << t->narration;
  EXPECT_EQ(read, narrations);
  for (std::size_t i = 0; i < st.txns.size(); ++i) {
    const StatementTxn& t = *st.txns[i];
    EXPECT_EQ(t.balance_ok, true) << i;
    EXPECT_EQ(t.idx, int(i) + 1) << i;
    EXPECT_EQ(t.note == QStringLiteral("amount and balance re-read digit by digit (checks with the balances)"),
              put.contains(t.narration))
        << t.narration.toStdString() << ": " << t.note->toStdString();
  }
  EXPECT_TRUE(st.skipped_rows.empty());
  EXPECT_FALSE(st.warnings.join(u'\n').contains(QStringLiteral("row without amount or balance")));
  EXPECT_EQ(st.warnings.back(), QString::number(put.size()) +
                                    " scanned line(s) re-read digit by digit and now check out with the balances.");
}

TEST_F(AmountRepair, RowSkippedWithoutItsFiguresIsPutBackWhenItsCellsCheckOutWithItsNeighbours) {
  const Row above{"0", "500.00", "10500.00"};
  const Row lost{"0", "300.00", "10800.00"};
  const Row below{"200.00", "0", "10600.00"};
  // The line below fails without the row: its own cells (read as printed) come first.
  const QByteArray below_cells = "200.00\n\n10,600.00\n";
  const struct {
    const char* name;
    std::vector<Row> rows;
    QByteArray answer;  // the row's Debit, Credit and Balance cells as read again
    bool put;
  } cases[] = {
      {"cells read as printed", {above, lost, below}, below_cells + "\n300.00\n10,800.00\n", true},
      {"the statement's last row", {above, lost}, "\n300.00\n10,800.00\n", true},
      {"both amount cells read, one checks out", {above, lost, below}, below_cells + "300.00\n300.00\n10,800.00\n",
       true},
      {"balance read as nothing", {above, lost, below}, below_cells + "\n300.00\n\n", false},
      {"amount read as nothing", {above, lost, below}, below_cells + "\n\n10,800.00\n", false},
      {"figures that do not join the line below", {above, lost, below}, below_cells + "\n400.00\n10,900.00\n",
       false},
      {"a nought amount on the last row", {above, lost}, "\n0.00\n10,500.00\n", false},
      {"the line above fails", {{"0", "500.00", "10400.00"}, lost}, "\n\n10,400.00\n\n300.00\n10,700.00\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(path("answers.runs"));
    Statement st = with_skipped_row(c.rows, 1);
    const Statement before = deep_copy(st);
    answer(c.answer);
    EXPECT_EQ(repair(st), c.put ? 1 : 0);
    if (!c.put) {
      EXPECT_EQ(st, before);
      EXPECT_EQ(st.skipped_rows.size(), 1u);
      continue;
    }
    ASSERT_EQ(st.txns.size(), c.rows.size());
    const StatementTxn& t = *st.txns[1];
    EXPECT_EQ(t.narration, QStringLiteral("LINE 2"));
    EXPECT_TRUE(t.debit.is_zero());
    EXPECT_EQ(t.credit, dec("300.00"));
    EXPECT_EQ(t.balance, dec("10800.00"));
    EXPECT_EQ(t.note, QStringLiteral("amount and balance re-read digit by digit (checks with the balances)"));
    for (std::size_t i = 0; i < st.txns.size(); ++i) {
      EXPECT_EQ(st.txns[i]->balance_ok, true) << i;
      EXPECT_EQ(st.txns[i]->idx, int(i) + 1) << i;
    }
    EXPECT_TRUE(st.skipped_rows.empty());
    EXPECT_FALSE(st.warnings.join(u'\n').contains(QStringLiteral("row without amount or balance")));
    EXPECT_EQ(st.warnings.back(), "1 scanned line(s) re-read digit by digit and now check out with the balances.");
  }
}

// Neighbouring skipped rows go back together only when every one of them,
// read again, follows from the one before it and the last on to the line
// after them.
TEST_F(AmountRepair, NeighbouringSkippedRowsArePutBackOnlyAsAWholeChain) {
  const Row above{"0", "500.00", "10500.00"};
  const Row first{"0", "300.00", "10800.00"};
  const Row second{"200.00", "0", "10600.00"};
  const Row below{"0", "100.00", "10700.00"};
  // The line below fails without the rows: its own cells (read as printed) come first.
  const QByteArray below_cells = "\n100.00\n10,700.00\n";
  const QByteArray first_cells = "\n300.00\n10,800.00\n", second_cells = "200.00\n\n10,600.00\n";
  const struct {
    const char* name;
    std::vector<Row> rows;
    std::vector<std::size_t> skipped;
    QByteArray answer;  // the rows' Debit, Credit and Balance cells as read again, in the order kept
    int put;
  } cases[] = {
      {"both read as printed", {above, first, second, below}, {1, 2}, below_cells + first_cells + second_cells, 2},
      {"kept out of print order", {above, first, second, below}, {2, 1}, below_cells + second_cells + first_cells, 2},
      {"the statement's last rows", {above, first, second}, {1, 2}, first_cells + second_cells, 2},
      {"three rows", {above, first, second, {"0", "100.00", "10700.00"}, {"50.00", "0", "10650.00"}}, {1, 2, 3},
       "50.00\n\n10,650.00\n" + first_cells + second_cells + "\n100.00\n10,700.00\n", 3},
      {"the first does not follow from the line above", {above, first, second, below}, {1, 2},
       below_cells + "\n300.00\n10,900.00\n" + second_cells, 0},
      {"the chain breaks in the middle", {above, first, second, below}, {1, 2},
       below_cells + first_cells + "250.00\n\n10,600.00\n", 0},
      {"the last does not join the line below", {above, first, second, below}, {1, 2},
       below_cells + first_cells + "150.00\n\n10,650.00\n", 0},
      {"a nought amount", {above, first, second, below}, {1, 2}, below_cells + "\n0.00\n10,500.00\n" + second_cells,
       0},
      {"a nought balance", {above, first, second}, {1, 2}, first_cells + "10,800.00\n\n0.00\n", 0},
      {"a balance read as nothing", {above, first, second, below}, {1, 2}, below_cells + first_cells + "200.00\n\n\n",
       0},
      {"both amount cells of a row read, one checks out", {above, first, second, below}, {1, 2},
       below_cells + "300.00\n300.00\n10,800.00\n" + second_cells, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Statement st = with_skipped_rows(c.rows, c.skipped);
    if (!rows_put_back(st, c.answer, c.put)) continue;
    expect_put_back(st, line_names(c.rows.size()), c.skipped);
    EXPECT_EQ(st.txns[1]->credit, dec("300.00"));
    EXPECT_EQ(st.txns[2]->debit, dec("200.00"));
    EXPECT_EQ(st.txns[2]->balance, dec("10600.00"));
  }
}

// A row skipped before the statement's first line joins the opening balance
// only where the statement prints it: one worked out from the first line read
// would make any row above that line look proven.
TEST_F(AmountRepair, RowsSkippedBeforeTheFirstLineArePutBackOnlyOnAPrintedOpening) {
  const std::vector<Row> rows{{"0", "500.00", "10500.00"}, {"200.00", "0", "10300.00"}, {"0", "100.00", "10400.00"}};
  // Down and up again, back to the opening balance printed, which the first line read then agrees with.
  const std::vector<Row> netting{
      {"100.00", "0", "9900.00"}, {"0", "100.00", "10000.00"}, {"200.00", "0", "9800.00"}};
  const struct {
    const char* name;
    std::vector<Row> rows;
    std::vector<std::size_t> skipped;
    Opening opening;
    QByteArray answer;
    int put;
  } cases[] = {
      {"the opening read, which the first line read disagrees with", rows, {0}, Opening::Read,
       "\n500.00\n10,500.00\n", 1},
      {"an opening worked out from the first line", rows, {0}, Opening::WorkedOut, "\n500.00\n10,500.00\n", 0},
      {"figures that do not join the first line", rows, {0}, Opening::Read, "\n400.00\n10,400.00\n", 0},
      {"figures that do not follow from the opening", rows, {0}, Opening::Read, "\n600.00\n10,500.00\n", 0},
      {"rows that come back to the printed opening", netting, {0, 1}, Opening::Printed,
       "100.00\n\n9,900.00\n\n100.00\n10,000.00\n", 2},
      {"rows that come back to an opening not printed", netting, {0, 1}, Opening::Read,
       "100.00\n\n9,900.00\n\n100.00\n10,000.00\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Statement st = with_skipped_rows(c.rows, c.skipped, false, c.opening);
    const bool put = rows_put_back(st, c.answer, c.put);
    if (c.opening == Opening::WorkedOut) {
      EXPECT_EQ(engine_runs(), 0) << "no cell is read for nothing";
    }
    if (!put) continue;
    expect_put_back(st, line_names(c.rows.size()), c.skipped);
    EXPECT_EQ(st.opening_balance, dec("10000.00"));
    EXPECT_FALSE(st.printed_opening) << "the printed opening is no longer set aside";
    EXPECT_FALSE(st.warnings.join(u'\n').contains(QStringLiteral("opening balance"))) << st.warnings.join(u'\n');
  }
}

// On a statement printed newest first, put in date order, a skipped row goes
// back in its place in date order: the line printed under it comes before it.
TEST_F(AmountRepair, RowsSkippedOnAStatementPrintedNewestFirstArePutBackInDateOrder) {
  // In print order, the newest first.
  const std::vector<Row> rows{{"50.00", "0", "10620.00"},
                              {"0", "120.00", "10670.00"},
                              {"250.00", "0", "10550.00"},
                              {"0", "300.00", "10800.00"},
                              {"0", "500.00", "10500.00"}};
  const QByteArray cells[] = {"50.00\n\n10,620.00\n", "\n120.00\n10,670.00\n", "250.00\n\n10,550.00\n",
                              "\n300.00\n10,800.00\n", "\n500.00\n10,500.00\n"};
  const struct {
    const char* name;
    std::vector<std::size_t> skipped;
    QByteArray answer;  // a failing line's cells first, then the rows' in the order kept
    int put;
  } cases[] = {
      {"a row between lines", {2}, cells[1] + cells[2], 1},
      {"two neighbouring rows", {1, 2}, cells[0] + cells[1] + cells[2], 2},
      {"the newest row", {0}, cells[0], 1},
      {"the oldest row, on the printed opening", {4}, cells[4], 1},
      {"a row that does not join the line after it", {2}, cells[1] + "300.00\n\n10,500.00\n", 0},
      {"two rows, the older one not following", {1, 2}, cells[0] + cells[1] + "250.00\n\n10,500.00\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Statement st = with_skipped_rows(rows, c.skipped, true);
    ASSERT_TRUE(st.warnings.contains(QStringLiteral("Statement was in newest-first order; re-ordered oldest-first.")));
    if (!rows_put_back(st, c.answer, c.put)) continue;
    QStringList date_order = line_names(rows.size());
    std::reverse(date_order.begin(), date_order.end());
    expect_put_back(st, date_order, c.skipped);
    EXPECT_EQ(st.opening_balance, dec("10000.00"));
  }
}

TEST_F(AmountRepair, LinesWithoutABalanceDoNotCountAgainstTheSuspects) {
  // A failing line among many lines read without a balance is still repaired.
  std::vector<Row> rows{{"0", "500.00", "10500.00"}, {"1284.50", "0", "9265.50"}, {"0", "100.00", "9365.50"}};
  rows.insert(rows.end(), 81, Row{"1.00", "0", nullptr});
  Statement st = statement(rows);
  _validate_balances(st);
  ASSERT_EQ(st.txns[1]->balance_ok, false);
  answer("1,234.50\n\n9,265.50\n");
  EXPECT_EQ(repair(st), 1);
  EXPECT_EQ(st.txns[1]->debit, dec("1234.50"));
  EXPECT_EQ(engine_runs(), 3);
}

TEST_F(AmountRepair, MoreThanEightySuspectsAreNotWorkedOn) {
  std::vector<Row> rows(81, Row{"1.00", "0", "5.00"});
  Statement st = statement(rows);
  for (auto& t : st.txns) t->balance_ok = false;
  // No page would render: the file does not exist.
  EXPECT_EQ(_repair_amounts(st, path("missing.pdf"), std::nullopt, fixtures::fake_tesseract()), 0);
  rows.pop_back();
  Statement eighty = statement(rows);
  for (auto& t : eighty.txns) t->balance_ok = false;
  EXPECT_THROW(_repair_amounts(eighty, path("missing.pdf"), std::nullopt, fixtures::fake_tesseract()), zel::Error);
}

TEST_F(AmountRepair, MissingEngineFailsOnlyWithASuspect) {
  Statement st = statement({{"0", "500.00", "10500.00"}, {"1284.50", "0", "9265.50"}});
  _validate_balances(st);
  const Statement before = deep_copy(st);
  EXPECT_THROW(_repair_amounts(st, pdf, std::nullopt, path("no-engine"), 100), zel::Error);
  EXPECT_EQ(st, before);

  Statement clean = statement({{"0", "500.00", "10500.00"}});
  _validate_balances(clean);
  EXPECT_EQ(_repair_amounts(clean, pdf, std::nullopt, path("no-engine"), 100), 0);
}

// Printed rows of a generated page as read by OCR, with the opening balance before them.
Statement read_rows(const std::vector<fixtures::StatementRow>& printed) {
  Statement st;
  st.page_cols[1] = bank_columns();
  for (const fixtures::StatementRow& row : printed) {
    auto t = std::make_shared<StatementTxn>();
    t->date = *zel::parse_utils::parse_date(row.date);
    t->narration = row.narration;
    (row.deposit ? t->credit : t->debit) = *zel::parse_utils::parse_amount(row.amount).first;
    t->balance = zel::parse_utils::parse_amount(row.balance).first;
    t->page = 1;
    t->source = QStringLiteral("ocr");
    t->bbox = Box{40, row.baseline - 9, 560, row.baseline + 3};
    st.txns.push_back(t);
  }
  st.opening_balance = *st.txns[0]->balance - st.txns[0]->credit + st.txns[0]->debit;
  return st;
}

// The real engine on a scanned statement page: the Withdrawal cell of the
// misread line is read again at 400 dpi and the line checks out.
TEST(RealEngineRepair, ScannedLineWithAMisreadDigit) {
  if (QStandardPaths::findExecutable(QStringLiteral("tesseract")).isEmpty()) GTEST_SKIP() << "no tesseract";
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("scan.pdf"));
  fixtures::write_scanned_pdf(pdf, {fixtures::statement_page(0, 30)}, 0.0, 11);

  const std::vector<fixtures::StatementRow> printed = fixtures::statement_rows(0, 6);
  Statement st = read_rows(printed);
  // A withdrawal with a following line, read 50.00 too high.
  StatementTxn& misread = *st.txns[1];
  ASSERT_FALSE(printed[1].deposit);
  const Decimal truth = misread.debit;
  misread.debit = truth + dec("50.00");
  _validate_balances(st);
  ASSERT_EQ(misread.balance_ok, false);

  set_engine_cmd(QStringLiteral("tesseract"));
  EXPECT_EQ(_repair_amounts(st, pdf, std::nullopt, std::nullopt), 1);
  EXPECT_EQ(misread.debit, truth);
  EXPECT_EQ(misread.note, REMARK);
  for (const auto& t : st.txns) EXPECT_EQ(t->balance_ok, true);
}

// The real engine on a ruled scanned page: a line whose Balance cell read as
// nothing, its box reaching over the rule under its row, gets the balance
// back from its cell read again.
TEST(RealEngineRepair, ScannedLineWithoutABalanceOverARule) {
  if (QStandardPaths::findExecutable(QStringLiteral("tesseract")).isEmpty()) GTEST_SKIP() << "no tesseract";
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("scan.pdf"));
  const std::vector<fixtures::StatementRow> printed = fixtures::statement_rows(0, 6);
  fixtures::Page page = fixtures::statement_page(0, 30, /*ruled=*/true);
  const double rule = printed[2].baseline + 7;
  page.lines.push_back(QLineF(34, rule, 570, rule));
  fixtures::write_scanned_pdf(pdf, {page}, 0.0, 11);

  Statement st = read_rows(printed);
  StatementTxn& blank = *st.txns[2];
  const Decimal truth = *blank.balance;
  blank.balance.reset();
  blank.bbox->bottom = printed[2].baseline + 12;
  _validate_balances(st);

  set_engine_cmd(QStringLiteral("tesseract"));
  EXPECT_EQ(_repair_amounts(st, pdf, std::nullopt, std::nullopt), 1);
  EXPECT_EQ(blank.balance, truth);
  EXPECT_EQ(blank.note, BALANCE_REMARK);
  for (const auto& t : st.txns) EXPECT_EQ(t->balance_ok, true);
}

// The real engine on a scanned statement page: the first two rows, skipped
// without their figures, are read again at 400 dpi and go back above the
// first line read, on the opening balance printed.
TEST(RealEngineRepair, NeighbouringRowsSkippedAboveTheFirstLine) {
  if (QStandardPaths::findExecutable(QStringLiteral("tesseract")).isEmpty()) GTEST_SKIP() << "no tesseract";
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("scan.pdf"));
  fixtures::write_scanned_pdf(pdf, {fixtures::statement_page(0, 30)}, 0.0, 11);

  Statement st = read_rows(fixtures::statement_rows(0, 6));
  const Statement truth = deep_copy(st);
  for (std::size_t i = 0; i < 2; ++i) {
    const std::shared_ptr<StatementTxn> row = st.txns.front();
    st.txns.erase(st.txns.begin());
    row->debit = row->credit = Decimal();
    row->balance.reset();
    const QString warning = QStringLiteral("Page 1: row without amount or balance skipped: ") + row->narration;
    st.warnings << warning;
    st.skipped_rows.push_back(zel::models::SkippedRow{row, std::nullopt, warning});
  }
  _validate_balances(st);
  ASSERT_TRUE(st.printed_opening) << "the first line read does not agree with the opening printed";

  set_engine_cmd(QStringLiteral("tesseract"));
  EXPECT_EQ(_repair_amounts(st, pdf, std::nullopt, std::nullopt), 2);
  ASSERT_EQ(st.txns.size(), truth.txns.size());
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(st.txns[i]->debit, truth.txns[i]->debit) << i;
    EXPECT_EQ(st.txns[i]->credit, truth.txns[i]->credit) << i;
    EXPECT_EQ(st.txns[i]->balance, truth.txns[i]->balance) << i;
  }
  EXPECT_EQ(st.opening_balance, truth.opening_balance);
  for (const auto& t : st.txns) EXPECT_EQ(t->balance_ok, true);
}

// The pages the repair's resolution will likely draw again: those read
// unsure throughout that hold a line it reads again.
TEST(PagesLikelyDrawnAgain, UnsurePagesHoldingLinesToRepair) {
  struct Case {
    const char* name;
    std::optional<int> confidence;  // none: the page was not read by OCR
    bool fails;
    bool balance_read;
    std::vector<int> drawn;
  };
  for (const Case& c : std::vector<Case>{
           {"read unsure, a line fails", 64, true, true, {0}},
           {"read surely, a line fails", 78, true, true, {}},
           {"read unsure, every line checks out", 64, false, true, {}},
           {"read unsure, the failing line read without a balance", 64, true, false, {}},
           {"not read by OCR", std::nullopt, true, true, {}},
       }) {
    Statement st = statement({{"0", "500.00", "10500.00"}, {"200.00", "0", "10300.00"}});
    if (c.confidence) st.ocr_confidence[1] = *c.confidence;
    for (const auto& t : st.txns) t->balance_ok = true;
    st.txns[1]->balance_ok = !c.fails;
    if (!c.balance_read) st.txns[1]->balance.reset();
    EXPECT_EQ(_pages_likely_drawn_again(st), c.drawn) << c.name;
  }
}

}  // namespace
