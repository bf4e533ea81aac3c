/*
 * Merges several readings of one scanned statement and checks which lines move from the others
 * into the kept one. The tests start from the eight lines in PRINTED, spoil some of them with
 * misread, and turn them into statements with attempt, which also runs the balance check.
 * _take_proven_runs then changes the kept statement in place and returns how many lines it took. A
 * run of lines is expected to move only where its amounts join the balances around it; otherwise
 * the kept reading must stay as it was.
 */
#include <gtest/gtest.h>

#include "tests/support/qt_print.h"
#include "zel/extractor/lines/balances.h"
#include "zel/extractor/reading/proven_runs.h"

namespace zel::extractor {
namespace {

using models::Statement;
using models::StatementTxn;

Decimal dec(const char* text) { return Decimal::from_text(QString::fromLatin1(text)); }

// One scanned line as an attempt read it: page, row (its place on the page),
// day of March 2025, debit, credit, printed balance (nullptr: none read).
struct L {
  int page;
  int row;
  int day;
  const char* debit;
  const char* credit;
  // A nullptr leaves the line's balance unset, which is not the same as a balance of zero.
  const char* balance;
  const char* note = "";
};

// Rows 20 points apart whose boxes reach a little into their neighbours', as on a poor scan.
models::Box box_of(int row) { return models::Box{40, 100.0 + 20 * row - 4, 560, 100.0 + 20 * row + 16}; }

// An attempt's reading, its balances checked as the reading checks them.
Statement attempt(const std::vector<L>& lines, const char* opening = nullptr) {
  Statement st;
  // Without an opening the statement starts with none set here, as when the print shows no opening
  // row.
  if (opening) st.opening_balance = dec(opening);
  int idx = 0;
  for (const L& l : lines) {
    auto t = std::make_shared<StatementTxn>();
    t->page = l.page;
    t->bbox = box_of(l.row);
    t->date = QDate(2025, 3, l.day);
    t->debit = dec(l.debit);
    t->credit = dec(l.credit);
    if (l.balance) t->balance = dec(l.balance);
    t->note = QString::fromLatin1(l.note);
    t->source = QStringLiteral("ocr");
    t->idx = ++idx;
    st.txns.push_back(t);
  }
  // The check runs once all lines are in, because each balance is judged against the line before
  // it. It settles balance_ok, which the merge and the tests rely on.
  _validate_balances(st);
  return st;
}

// The printed statement: an opening of 1000.00, then eight lines over two pages.
const std::vector<L> PRINTED = {{1, 0, 1, "100.00", "0", "900.00"},  {1, 1, 2, "0", "250.00", "1150.00"},
                                {1, 2, 3, "50.00", "0", "1100.00"},  {1, 3, 4, "300.00", "0", "800.00"},
                                {2, 0, 5, "20.00", "0", "780.00"},   {2, 1, 6, "0", "20.00", "800.00"},
                                {2, 2, 7, "400.00", "0", "400.00"},  {2, 3, 8, "0", "600.00", "1000.00"}};

// The printed lines with some read otherwise (by index) or lost (nullopt).
std::vector<L> misread(std::map<std::size_t, std::optional<L>> changes) {
  std::vector<L> out;
  for (std::size_t i = 0; i < PRINTED.size(); ++i) {
    const auto change = changes.find(i);
    if (change == changes.end())
      out.push_back(PRINTED[i]);
    else if (change->second)
      out.push_back(*change->second);
  }
  return out;
}

void expect_printed(const Statement& st) {
  ASSERT_EQ(st.txns.size(), PRINTED.size());
  for (std::size_t i = 0; i < PRINTED.size(); ++i) {
    const StatementTxn& t = *st.txns[i];
    EXPECT_EQ(t.date.day(), PRINTED[i].day) << i;
    EXPECT_EQ(t.debit, dec(PRINTED[i].debit)) << i;
    EXPECT_EQ(t.credit, dec(PRINTED[i].credit)) << i;
    EXPECT_EQ(t.balance, dec(PRINTED[i].balance)) << i;
    EXPECT_EQ(t.balance_ok, true) << i;
    // The numbering must run from 1 without a gap even after lost lines were put back, so the
    // merge has to renumber the lines it leaves behind.
    EXPECT_EQ(t.idx, int(i) + 1) << i;
  }
}

const QString TAKEN = QStringLiteral("read from another clean-up attempt (checks with the balances)");

// One merge to try. All the other attempts share others_opening, and taken holds places in the
// kept reading after the merge, which differ from those before it when a lost line comes back.
struct Case {
  const char* name;
  std::vector<L> kept;
  const char* kept_opening;
  std::vector<std::vector<L>> others;
  const char* others_opening;
  std::vector<std::size_t> taken;
};

// The taken lines (indices of the kept reading after) and the number returned.
void expect_taken(const Statement& kept, int count, const std::vector<std::size_t>& taken) {
  // Taken lines are recognised by their note alone. The note can be dereferenced because attempt
  // sets one on each line, if only an empty one.
  std::vector<std::size_t> noted;
  for (std::size_t i = 0; i < kept.txns.size(); ++i)
    if (kept.txns[i]->note->contains(TAKEN)) noted.push_back(i);
  EXPECT_EQ(noted, taken);
  EXPECT_EQ(count, int(taken.size()));
  EXPECT_TRUE(kept.warnings.contains(
      QStringLiteral("%1 scanned line(s) read from another clean-up attempt and now check out with the balances.")
          .arg(count)));
  // The kept reading failed its check before the merge, so that earlier warning has to go once the
  // lines prove right.
  EXPECT_FALSE(kept.warnings.join(u'\n').contains(QStringLiteral("failed the running-balance check")));
}

int take(Statement& kept, const std::vector<std::vector<L>>& others, const char* opening) {
  std::vector<Statement> read;
  for (const auto& lines : others) read.push_back(attempt(lines, opening));
  // Pointers are collected only after the last statement is added, since a growing vector may move
  // its elements and leave earlier pointers dangling.
  std::vector<const Statement*> pointers;
  for (const Statement& o : read) pointers.push_back(&o);
  return _take_proven_runs(kept, pointers);
}

// Misreadings the balance check cannot mend by itself.
const L BALANCE_MISREAD{1, 2, 3, "50.00", "0", "4321.00"};
// From 780.00 a credit of 70.00 gives 850.00, not the 800.00 read, so only this line fails: the
// next one still starts from a right balance, 800.00 - 400.00 = 400.00. A misread balance fails
// two lines, its own and the one below.
const L AMOUNT_MISREAD{2, 1, 6, "0", "70.00", "800.00"};

TEST(TakeProvenRuns, EachAttemptProvesLinesTheOtherFails) {
  const std::vector<Case> cases = {
      {"a misread balance, read right by the other attempt", misread({{2, BALANCE_MISREAD}}), "1000.00",
       {misread({{5, AMOUNT_MISREAD}})}, "1000.00", {2, 3}},
      {"each attempt proves what the other fails",
       misread({{2, BALANCE_MISREAD}, {6, L{2, 2, 7, "400.00", "0", nullptr}}}), "1000.00",
       {misread({{0, L{1, 0, 1, "100.00", "0", "9000.00"}}})}, "1000.00", {2, 3, 6}},
      {"a line the kept reading lost", misread({{2, std::nullopt}}), "1000.00", {misread({{6, std::nullopt}})},
       "1000.00", {2, 3}},
      {"the first line's balance misread, the opening taken from it",
       misread({{0, L{1, 0, 1, "100.00", "0", "9000.00"}}}), nullptr,
       {misread({{3, L{1, 3, 4, "300.00", "0", "8000.00"}}})}, "1000.00", {0, 1}},
      {"two attempts offering the same run", misread({{2, BALANCE_MISREAD}}), "1000.00",
       {misread({{5, AMOUNT_MISREAD}}), misread({{6, std::nullopt}})}, "1000.00", {2, 3}},
      {"the last line misread, read right by the other attempt", misread({{7, L{2, 3, 8, "0", "600.00", "100.00"}}}),
       "1000.00", {misread({})}, "1000.00", {7}},
      {"the last two lines lost", misread({{6, std::nullopt}, {7, std::nullopt}}), "1000.00",
       {misread({{1, std::nullopt}})}, "1000.00", {6, 7}},
      {"the line above the run read without its balance by the other attempt", misread({{2, BALANCE_MISREAD}}),
       "1000.00", {misread({{1, L{1, 1, 2, "0", "250.00", nullptr}}})}, "1000.00", {2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Statement kept = attempt(c.kept, c.kept_opening);
    const int count = take(kept, c.others, c.others_opening);
    expect_printed(kept);
    // Holds also where the kept reading was given no opening and its first balance was misread:
    // the merge must then correct the opening along with the lines.
    EXPECT_EQ(kept.opening_balance, dec("1000.00"));
    expect_taken(kept, count, c.taken);
  }
}

// The other attempt has a credit of 20.00 but no balance: 780.00 + 20.00 = 800.00, and the next
// line's 800.00 - 400.00 = 400.00 matches its printed balance, which proves the amount.
TEST(TakeProvenRuns, LineReadWithoutABalanceIsProvenByTheLineBelow) {
  Statement kept = attempt(misread({{5, AMOUNT_MISREAD}}), "1000.00");
  const int count = take(kept, {misread({{5, L{2, 1, 6, "0", "20.00", nullptr}}})}, "1000.00");
  expect_taken(kept, count, {5});
  const StatementTxn& taken = *kept.txns[5];
  EXPECT_EQ(taken.credit, dec("20.00"));
  // The line is replaced whole: the 800.00 the kept reading had here is not carried over to the
  // taken line.
  EXPECT_FALSE(taken.balance.has_value());
  EXPECT_EQ(taken.note, TAKEN);
  EXPECT_EQ(kept.txns[6]->balance_ok, true);
}

// Where OCR read a page in place of the PDF's own text under its picture,
// that text is another reading of the page: lines taken from it say so.
TEST(TakeProvenRuns, LinesTakenFromThePdfsOwnTextUnderThePictureAreNotedSo) {
  Statement kept = attempt(misread({{2, BALANCE_MISREAD}}), "1000.00");
  Statement layer = attempt(misread({}), "1000.00");
  // The source is what tells the two kinds of reading apart; attempt marks its lines as OCR, so it
  // is changed here and the merge called directly.
  for (const auto& t : layer.txns) t->source = QStringLiteral("text");
  EXPECT_EQ(_take_proven_runs(kept, {&layer}), 2);
  expect_printed(kept);
  for (const std::size_t i : {2, 3})
    EXPECT_EQ(kept.txns[i]->note,
              QStringLiteral("read from the PDF's own text under the page's picture (checks with the balances)"));
  // Comparing the whole list also shows that the failed-check warnings are gone and that the usual
  // clean-up wording is not added beside this one.
  EXPECT_EQ(kept.warnings, QStringList{QStringLiteral("2 scanned line(s) read from the PDF's own text under the "
                                                      "page's picture, where OCR misread them, and now check out "
                                                      "with the balances.")});
}

TEST(TakeProvenRuns, NothingTakenThatTheBalancesDoNotProve) {
  const std::vector<Case> cases = {
      {"two attempts offering different runs", misread({{2, BALANCE_MISREAD}, {3, L{1, 3, 4, "30.00", "0", nullptr}}}),
       "1000.00",
       {misread({}), misread({{2, L{1, 2, 3, "0", "50.00", "1200.00"}}, {3, L{1, 3, 4, "400.00", "0", "800.00"}}})},
       "1000.00", {}},
      {"the other attempt's run does not join the line after it", misread({{2, BALANCE_MISREAD}}), "1000.00",
       {misread({{3, L{1, 3, 4, "350.00", "0", "750.00"}}})}, "1000.00", {}},
      {"the other attempt dates the line otherwise", misread({{2, BALANCE_MISREAD}}), "1000.00",
       {misread({{2, L{1, 2, 2, "50.00", "0", "1100.00"}}})}, "1000.00", {}},
      {"the line read out of its place", misread({{2, BALANCE_MISREAD}}), "1000.00",
       {misread({{2, L{1, 5, 3, "50.00", "0", "1100.00"}}})}, "1000.00", {}},
      {"the other attempt's last line does not check out", misread({{7, std::nullopt}}), "1000.00",
       {misread({{7, L{2, 3, 8, "0", "600.00", "1100.00"}}})}, "1000.00", {}},
      {"two attempts offering different last lines", misread({{7, std::nullopt}}), "1000.00",
       {misread({}), misread({{7, L{2, 3, 8, "0", "500.00", "900.00"}}})}, "1000.00", {}},
      {"the last line dated otherwise", misread({{7, L{2, 3, 8, "0", "600.00", "100.00"}}}), "1000.00",
       {misread({{7, L{2, 3, 9, "0", "600.00", "1000.00"}}})}, "1000.00", {}},
      {"the last line's amount taken from the balance change", misread({{7, std::nullopt}}), "1000.00",
       {misread({{7, L{2, 3, 8, "0", "0", "1000.00", "amount missing"}}})}, "1000.00", {}},
      {"an amount taken from the balance change", misread({{2, BALANCE_MISREAD}}), "1000.00",
       {misread({{2, L{1, 2, 3, "0", "0", "1100.00", "amount missing"}}})}, "1000.00", {}},
      {"a line without its balance offered under a line the other attempt read without its own",
       misread({{2, BALANCE_MISREAD}}), "1000.00",
       {misread({{1, L{1, 1, 2, "0", "250.00", nullptr}}, {2, L{1, 2, 3, "50.00", "0", nullptr}}})}, "1000.00", {}},
      {"the first line read otherwise by the other attempt", misread({{0, L{1, 0, 1, "100.00", "0", "9000.00"}}}),
       nullptr, {misread({{0, L{1, 0, 1, "0", "100.00", "1100.00"}}, {1, L{1, 1, 2, "0", "50.00", "1150.00"}}})},
       "1000.00", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Statement kept = attempt(c.kept, c.kept_opening);
    const Statement before = kept;
    EXPECT_EQ(take(kept, c.others, c.others_opening), 0);
    EXPECT_EQ(kept, before);
  }
}

// A row the kept reading skipped for want of its figures, where a printed row stands.
models::SkippedRow skipped(Statement& st, int page, int row) {
  // The same warning text goes into the statement's list and into the returned row, which ties the
  // two together. The caller has to put the row into skipped_rows itself.
  auto t = std::make_shared<StatementTxn>();
  t->page = page;
  t->bbox = box_of(row);
  t->source = QStringLiteral("ocr");
  const QString warning = QStringLiteral("Page %1: row without amount or balance skipped: row %2").arg(page).arg(row);
  st.warnings << warning;
  return models::SkippedRow{t, t->bbox, warning};
}

TEST(TakeProvenRuns, ASkippedRowATakenLineFillsLosesItsWarning) {
  Statement kept = attempt(misread({{2, std::nullopt}}), "1000.00");
  kept.skipped_rows = {skipped(kept, 1, 2), skipped(kept, 2, 6)};
  // Copied before the merge, because removing the filled row moves this one from index 1 to 0.
  const QString still_skipped = kept.skipped_rows[1].warning;
  const int count = take(kept, {misread({{6, std::nullopt}})}, "1000.00");
  expect_taken(kept, count, {2, 3});
  EXPECT_FALSE(kept.warnings.join(u'\n').contains(QStringLiteral("Page 1: row without amount")));
  EXPECT_TRUE(kept.warnings.contains(still_skipped));
  ASSERT_EQ(kept.skipped_rows.size(), 1u);
  EXPECT_EQ(kept.skipped_rows[0].warning, still_skipped);
}

}  // namespace
}  // namespace zel::extractor
