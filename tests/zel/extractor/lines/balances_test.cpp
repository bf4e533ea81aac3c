/*
 * Checks how a statement's lines are tested against their printed running balances, and what is
 * repaired, noted or left alone when they disagree. Most tests build a small statement from
 * literal rows, run the validation on it in place, and then read back the amounts, balances,
 * notes, check results and warnings. Each printed balance is compared with the one before it plus
 * credit less debit, so a change to one line can decide the result of the next. Repairs of misread
 * figures are tried on scanned and on text sources, and with neighbouring lines that confirm or
 * contradict them. The last tests call the slip test and the pair count directly.
 */
#include <gtest/gtest.h>

#include "tests/support/qt_print.h"
#include "zel/extractor/lines/balances.h"

namespace zel::extractor {
namespace {

using models::Statement;
using models::StatementTxn;

Decimal dec(const char* text) { return Decimal::from_text(QString::fromLatin1(text)); }

// One line: day of May 2025, debit, credit, printed balance (nullptr: none), note, source.
struct L {
  int day;
  const char* debit;
  const char* credit;
  const char* balance;
  const char* note = "";
  const char* source = "text";
};

// Leaves the opening balance unset when none is given, which makes the validation derive one from
// the first line. A line's balance likewise stays unset for nullptr, which is not the same as a
// printed zero. Lines are numbered from 1 in the order given.
Statement statement(const std::vector<L>& lines, const char* opening = nullptr) {
  Statement st;
  if (opening) st.opening_balance = dec(opening);
  int idx = 0;
  for (const L& l : lines) {
    auto t = std::make_shared<StatementTxn>();
    t->date = QDate(2025, 5, l.day);
    t->debit = dec(l.debit);
    t->credit = dec(l.credit);
    if (l.balance) t->balance = dec(l.balance);
    t->note = QString::fromLatin1(l.note);
    t->source = QString::fromLatin1(l.source);
    t->idx = ++idx;
    st.txns.push_back(t);
  }
  return st;
}

// Compared as a whole string, so a change of wording in the validation fails these tests even if
// the count is right.
const QString FAILED_ONE = QStringLiteral(
    "1 row(s) failed the running-balance check - review them in the report (usually an OCR misread or a row split "
    "across pages).");

// Expected where each amount in the statement was derived. The balances then agree by
// construction, so their agreement proves nothing about the reading.
const QString NONE_READ = QStringLiteral(
    "No amount could be read - every amount was taken from the change in the balance. Check each line against the "
    "statement.");

TEST(ValidateBalances, NoLinesOrNoBalances) {
  Statement empty;
  _validate_balances(empty);
  EXPECT_TRUE(empty.warnings.isEmpty());

  // The dates run backwards, yet without a balance there is nothing to check an order against: the
  // lines stay as given, the opening and closing figures are untouched, and each line's check
  // result stays unset rather than false.
  Statement st = statement({{3, "10.00", "0", nullptr}, {2, "0", "5.00", nullptr}, {1, "1.00", "0", nullptr}}, "7.00");
  st.closing_balance = dec("9.00");
  _validate_balances(st);
  EXPECT_EQ(st.warnings,
            QStringList{QStringLiteral("Statement has no balance column - amounts could not be cross-checked.")});
  EXPECT_EQ(st.txns[0]->date.day(), 3);
  EXPECT_EQ(st.opening_balance, dec("7.00"));
  EXPECT_EQ(st.closing_balance, dec("9.00"));
  EXPECT_FALSE(st.txns[0]->balance_ok.has_value());
}

TEST(ValidateBalances, NewestFirstStatementComesOutOldestFirstWithEveryBalanceChecked) {
  // Read from the bottom the chain holds: 1000.00 plus 200.00 is 1200.00, less 200.00 is 1000.00,
  // plus 300.00 is 1300.00. The opening is then what the oldest line implies, 1000.00 less its
  // credit of 1000.00, and the closing is the balance of the line that was printed first.
  Statement st = statement({{5, "0", "300.00", "1300.00"},
                            {4, "200.00", "0", "1000.00"},
                            {2, "0", "200.00", "1200.00"},
                            {1, "0", "1000.00", "1000.00"}});
  _validate_balances(st);
  ASSERT_EQ(st.warnings, QStringList{QStringLiteral("Statement was in newest-first order; re-ordered oldest-first.")});
  for (int i = 0; i < 4; ++i) {
    // The lines are renumbered after the reversal, so idx follows the new order and not the
    // printed one.
    EXPECT_EQ(st.txns[i]->idx, i + 1);
    // The check result is an optional, so comparing it with true or false also fails when the line
    // was not checked at all.
    EXPECT_EQ(st.txns[i]->balance_ok, true) << i;
  }
  EXPECT_EQ(st.txns.front()->date.day(), 1);
  EXPECT_EQ(st.opening_balance, dec("0.00"));
  EXPECT_EQ(st.closing_balance, dec("1300.00"));
}

TEST(ValidateBalances, OrderKeptWithoutEnoughEvidence) {
  // Each case lacks one thing a reversal needs: enough lines, dates that fall, or a clear lead in
  // matching pairs. In the last one the balances step by 100.00 and each amount is 100.00, so the
  // size of the change fits whether the lines are read down or up.
  const std::vector<std::vector<L>> cases = {
      {{2, "0", "100.00", "300.00"}, {1, "0", "200.00", "200.00"}},                                // two lines only
      {{1, "0", "100.00", "300.00"}, {1, "0", "200.00", "200.00"}, {1, "0", "50.00", "150.00"}},   // same dates
      {{3, "0", "100.00", "100.00"}, {2, "0", "100.00", "200.00"}, {1, "0", "100.00", "300.00"}},  // equal hits
  };
  for (const auto& lines : cases) {
    Statement st = statement(lines);
    _validate_balances(st);
    EXPECT_FALSE(st.warnings.contains(QStringLiteral("Statement was in newest-first order; re-ordered oldest-first.")));
    // The first line's balance differs from the others in its case, so finding it still in front
    // shows the order was kept.
    EXPECT_EQ(st.txns[0]->balance, dec(lines[0].balance));
  }
}

TEST(ValidateBalances, PrintedOpeningStandsWhenTheFirstLineFitsEitherSide) {
  // As a credit, 200.00 would need an opening of 600.00; as a debit it needs 1000.00, which is
  // what was printed. The opening therefore decides the side, and the amount moves from credit to
  // debit with a note.
  Statement st = statement({{1, "0", "200.00", "800.00"}}, "1000.00");
  _validate_balances(st);
  EXPECT_EQ(st.opening_balance, dec("1000.00"));
  EXPECT_EQ(st.txns[0]->debit, dec("200.00"));
  EXPECT_EQ(st.txns[0]->credit, dec("0"));
  EXPECT_EQ(st.txns[0]->note, QStringLiteral("Dr/Cr corrected by balance"));
  EXPECT_EQ(st.txns[0]->balance_ok, true);

  // The same rule where the side was never read: 1000.00 to 1200.00 is a rise, so the 200.00 held
  // as a debit becomes a credit, and the note says where the side came from.
  Statement unknown = statement({{1, "200.00", "0", "1200.00", "direction unknown"}}, "1000.00");
  _validate_balances(unknown);
  EXPECT_EQ(unknown.txns[0]->credit, dec("200.00"));
  EXPECT_EQ(unknown.txns[0]->note, QStringLiteral("direction from balance"));

  // With no printed opening nothing can contradict the debit. The opening is worked back as
  // 1200.00 plus 200.00, so the line checks out against a figure derived from itself, and the note
  // about the unknown direction has to stay.
  Statement derived = statement({{1, "200.00", "0", "1200.00", "direction unknown"}});
  _validate_balances(derived);
  EXPECT_EQ(derived.opening_balance, dec("1400.00"));
  EXPECT_EQ(derived.txns[0]->debit, dec("200.00"));
  EXPECT_EQ(derived.txns[0]->note, QStringLiteral("direction unknown"));
  EXPECT_EQ(derived.txns[0]->balance_ok, true);
}

TEST(ValidateBalances, PrintedOpeningSetAsideOnlyWhenBothSidesMissByTwoPaise) {
  // The credit implies an opening of 1000.02 and the other side 1200.02, so the nearer one misses
  // the printed figure by 0.02. The printed figure is kept in printed_opening, while
  // opening_balance takes the implied one so that the first line checks out.
  Statement aside = statement({{1, "0", "100.00", "1100.02"}}, "1000.00");
  _validate_balances(aside);
  EXPECT_EQ(aside.printed_opening, dec("1000.00"));
  EXPECT_EQ(aside.opening_balance, dec("1000.02"));
  EXPECT_EQ(aside.warnings, QStringList{QStringLiteral("Printed opening balance 1,000.00 does not agree with the first "
                                                       "row; using the balance implied by the first row instead.")});
  EXPECT_EQ(aside.txns[0]->balance_ok, true);

  // Here the miss is 0.01, which is tolerated: the printed opening stands, printed_opening stays
  // unset and there is no warning.
  Statement stands = statement({{1, "0", "100.00", "1100.01"}}, "1000.00");
  _validate_balances(stands);
  EXPECT_FALSE(stands.printed_opening.has_value());
  EXPECT_EQ(stands.opening_balance, dec("1000.00"));
  EXPECT_TRUE(stands.warnings.isEmpty());

  // Pins how a negative opening is written in the warning: the sign comes first and the thousands
  // are grouped in threes.
  Statement big = statement({{1, "0", "100.00", "5.00"}}, "-125000.00");
  _validate_balances(big);
  EXPECT_TRUE(big.warnings.at(0).startsWith(QStringLiteral("Printed opening balance -125,000.00 does not")));
}

TEST(ValidateBalances, UnreadAmountsComeFromTheBalanceChange) {
  // The sign of the change gives the side: 1000.00 to 1500.00 is a credit of 500.00, and 1500.00
  // to 1200.00 a debit of 300.00. The second line depends on the first having been settled.
  Statement st =
      statement({{1, "0", "0", "1500.00", "amount missing"}, {2, "0", "0", "1200.00", "amount missing"}}, "1000.00");
  _validate_balances(st);
  EXPECT_EQ(st.txns[0]->credit, dec("500.00"));
  EXPECT_EQ(st.txns[0]->note, QStringLiteral("AMOUNT NOT READ - taken from balance change, please verify"));
  EXPECT_EQ(st.txns[0]->balance_ok, true);
  EXPECT_EQ(st.txns[1]->debit, dec("300.00"));
  EXPECT_EQ(st.txns[1]->credit, dec("0"));
  EXPECT_EQ(st.warnings, QStringList{NONE_READ});  // every amount derived: no clean reading

  // Without a printed opening, the opening is derived from this line with its amount still zero,
  // giving 1500.00. The change is then nothing, no amount can be taken from it, and the line fails
  // instead of passing as a zero entry.
  Statement first = statement({{1, "0", "0", "1500.00", "amount missing"}});
  _validate_balances(first);
  EXPECT_EQ(first.opening_balance, dec("1500.00"));
  EXPECT_EQ(first.txns[0]->note, QStringLiteral("amount not read and balance unchanged - check this row"));
  EXPECT_EQ(first.txns[0]->balance_ok, false);
  EXPECT_EQ(first.warnings, QStringList{FAILED_ONE});

  // The balance itself is in doubt and no line follows to confirm it, so the change of 500.00 is
  // reported in the note but not taken as the amount.
  Statement extra = statement({{1, "0", "0", "1500.00", "amount missing; OCR unsure of balance"}}, "1000.00");
  _validate_balances(extra);
  EXPECT_EQ(extra.txns[0]->balance_ok, false);
  EXPECT_EQ(extra.txns[0]->note,
            QStringLiteral("amount missing; OCR unsure of balance; balance mismatch (balance implies +500.00)"));

  // The next line's balance follows on from the unsure one: it was read right.
  Statement confirmed = statement(
      {{1, "0", "0", "1500.00", "amount missing; OCR unsure of amount, balance"}, {2, "0", "20.00", "1520.00"}},
      "1000.00");
  _validate_balances(confirmed);
  EXPECT_EQ(confirmed.txns[0]->credit, dec("500.00"));
  EXPECT_EQ(confirmed.txns[0]->balance_ok, true);
  // Only the "amount missing" part of the note is replaced; the doubt about the scan is kept after
  // it.
  EXPECT_EQ(confirmed.txns[0]->note, QStringLiteral("AMOUNT NOT READ - taken from balance change, please verify; "
                                                    "OCR unsure of amount, balance"));
  EXPECT_EQ(confirmed.txns[1]->balance_ok, true);

  // The balance before it did not check out (read as 15.00 under a stamp):
  // the change is not this line's amount.
  Statement after_misread = statement({{1, "0", "500.00", "1500.00"},
                                       {2, "0", "20.00", "15.00", "OCR unsure of balance"},
                                       {3, "0", "0", "1600.00", "amount missing; OCR unsure of amount, balance"},
                                       {4, "0", "20.00", "1620.00"}},
                                      "1000.00");
  _validate_balances(after_misread);
  // The change from 15.00 would be 1585.00. The line after does follow on, 1600.00 plus 20.00
  // being 1620.00, but that confirms the balance at the end of the change and not the one at its
  // start, so the amount stays zero.
  EXPECT_TRUE(after_misread.txns[2]->credit.is_zero());
  EXPECT_EQ(after_misread.txns[2]->balance_ok, false);
}

TEST(ValidateBalances, UnreadAmountsTakeTheirSideOnlyFromAKnownOrder) {
  // Newest first with no amount read: the balances cannot show the order, the dates do, so every amount taken
  // from a balance change gets its true side - and such a reading is not passed as clean.
  Statement newest = statement({{5, "0", "0", "1300.00", "amount missing"},
                                {4, "0", "0", "1000.00", "amount missing"},
                                {2, "0", "0", "1200.00", "amount missing"},
                                {1, "0", "0", "1000.00", "amount missing"}},
                               "0.00");
  _validate_balances(newest);
  // Debit and credit by line, oldest first. Reading the balances in the printed order would have
  // turned the sides round: 1300.00 to 1000.00 looks like a debit of 300.00, though it was a
  // credit of 300.00.
  const char* sides[][2] = {{"0", "1000.00"}, {"0", "200.00"}, {"200.00", "0"}, {"0", "300.00"}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(newest.txns[i]->debit, dec(sides[i][0])) << i;
    EXPECT_EQ(newest.txns[i]->credit, dec(sides[i][1])) << i;
  }
  EXPECT_EQ(newest.closing_balance, dec("1300.00"));
  EXPECT_EQ(newest.warnings,
            (QStringList{QStringLiteral("Statement was in newest-first order; re-ordered oldest-first."), NONE_READ}));

  // One date throughout: the order, and so each amount's side, cannot be told.
  Statement one_day = statement({{1, "0", "0", "300.00", "amount missing"},
                                 {1, "0", "0", "200.00", "amount missing"},
                                 {1, "0", "0", "150.00", "amount missing"}});
  _validate_balances(one_day);
  for (const auto& t : one_day.txns) {
    EXPECT_EQ(t->debit, dec("0"));
    EXPECT_EQ(t->credit, dec("0"));
    EXPECT_EQ(t->balance_ok, false);
    // Checks just the start of the note, since the rest of its wording is not what this case is
    // about.
    EXPECT_TRUE(t->note->startsWith(QStringLiteral("amount not read, side unknown"))) << t->note->toStdString();
  }
}

TEST(ValidateBalances, LinesWithoutBalanceCarryTheRunningTotal) {
  // The middle line has no balance to check, so it gets a computed one, 100.00 less 30.00, and the
  // last line is tested against that: 70.00 less 20.00 is 50.00. The middle line's own result
  // stays unset.
  Statement st = statement({{1, "0", "100.00", "100.00"}, {2, "30.00", "0", nullptr}, {3, "20.00", "0", "50.00"}});
  _validate_balances(st);
  EXPECT_EQ(st.txns[1]->calc_balance, dec("70.00"));
  EXPECT_FALSE(st.txns[1]->balance_ok.has_value());
  EXPECT_EQ(st.txns[2]->balance_ok, true);

  // An unknown side breaks the chain, as the total could be 70.00 or 130.00. Nothing is carried
  // on, and the next line is left unchecked rather than failed, even with a balance as far off as
  // 999.00. That printed balance still becomes the closing one.
  Statement broken = statement(
      {{1, "0", "100.00", "100.00"}, {2, "30.00", "0", nullptr, "direction unknown"}, {3, "20.00", "0", "999.00"}});
  _validate_balances(broken);
  EXPECT_FALSE(broken.txns[1]->calc_balance.has_value());
  EXPECT_FALSE(broken.txns[2]->balance_ok.has_value());
  EXPECT_EQ(broken.closing_balance, dec("999.00"));

  // A total could be worked out for the last line, 70.00, but the closing balance is not filled
  // from a computed figure.
  Statement open_end = statement({{1, "0", "100.00", "100.00"}, {2, "30.00", "0", nullptr}});
  _validate_balances(open_end);
  EXPECT_FALSE(open_end.closing_balance.has_value());
}

TEST(ValidateBalances, OcrBalanceSlipRepairedOnlyWhenTheNextLineAgrees) {
  const auto lines = [](const char* source, const char* next_balance) {
    return std::vector<L>{{1, "0", "33000.00", "33000.00", "", source},
                          {2, "0", "25.36", "33025.00", "", source},
                          {3, "0", "100.00", next_balance, "", source}};
  };
  // The total before gives 33000.00 plus 25.36, or 33025.36, and the next line needs the same
  // figure, as 33125.36 less 100.00 is 33025.36. With both sides agreeing, the printed 33025.00 is
  // replaced and kept in the note.
  Statement scanned = statement(lines("ocr", "33125.36"));
  _validate_balances(scanned);
  EXPECT_EQ(scanned.txns[1]->balance, dec("33025.36"));
  EXPECT_EQ(scanned.txns[1]->balance_ok, true);
  EXPECT_EQ(scanned.txns[1]->note,
            QStringLiteral("balance misread as 33,025.00 - the lines before and after agree on this value"));
  EXPECT_EQ(scanned.txns[2]->balance_ok, true);
  EXPECT_TRUE(scanned.warnings.isEmpty());

  // The same figures from a text source are not treated as a misreading. Two lines fail: the
  // second moves by 25.00 instead of 25.36, and the third by 100.36 instead of 100.00.
  Statement text = statement(lines("text", "33125.36"));
  _validate_balances(text);
  EXPECT_EQ(text.txns[1]->balance, dec("33025.00"));
  EXPECT_EQ(text.txns[1]->note, QStringLiteral("balance mismatch (balance implies +25.00)"));
  ASSERT_EQ(text.warnings.size(), 1);
  EXPECT_TRUE(text.warnings[0].startsWith(QStringLiteral("2 row(s) failed")));

  // The next line follows the misread figure: the printed balance stands and
  // only this line fails.
  Statement disagree = statement(lines("ocr", "33125.00"));
  _validate_balances(disagree);
  EXPECT_EQ(disagree.txns[1]->balance, dec("33025.00"));
  EXPECT_EQ(disagree.txns[1]->balance_ok, false);
  EXPECT_EQ(disagree.txns[2]->balance_ok, true);
  EXPECT_EQ(disagree.warnings, QStringList{FAILED_ONE});

  // With no line after it there is no second witness, so the last line's balance is not repaired.
  Statement last = statement({{1, "0", "33000.00", "33000.00", "", "ocr"}, {2, "0", "25.36", "33025.00", "", "ocr"}});
  _validate_balances(last);
  EXPECT_EQ(last.txns[1]->balance_ok, false);
}

TEST(ValidateBalances, ScanBalancesMisreadAlikeInARowTakeTheTotalsTheLinesAroundAgreeOn) {
  // Two balances in a row read without their leading "3" (at a table rule):
  // each line checks out against the other, and the line after agrees with
  // the running total again.
  const auto lines = [](const char* source, const char* second, const char* third, const char* after) {
    return std::vector<L>{{1, "0", "336871.20", "336871.20", "", source},
                          {2, "0", "552.02", second, "", source},
                          {3, "0", "6408.33", third, "", source},
                          {4, "2307.76", "0", after, "", source}};
  };
  // Both balances are short by 300000.00, so the third line fits the second although both are
  // wrong. The true totals are 337423.22 and 343831.55, and the last line settles it: 343831.55
  // less 2307.76 is the printed 341523.79.
  Statement scanned = statement(lines("ocr", "37423.22", "43831.55", "341523.79"));
  _validate_balances(scanned);
  EXPECT_EQ(scanned.txns[1]->balance, dec("337423.22"));
  EXPECT_EQ(scanned.txns[2]->balance, dec("343831.55"));
  for (const auto& t : scanned.txns) EXPECT_EQ(t->balance_ok, true) << t->idx;
  EXPECT_EQ(scanned.txns[2]->note,
            QStringLiteral("balance misread as 43,831.55 - the lines before and after agree on this value"));
  EXPECT_TRUE(scanned.warnings.isEmpty());

  // What stays as read: a text PDF's balances; a run the running total never
  // meets again (a line really missing); balances off by different amounts;
  // figures that do not look like the totals.
  const std::pair<Statement, const char*> kept[] = {
      {statement(lines("text", "37423.22", "43831.55", "341523.79")), "text"},
      {statement(lines("ocr", "37423.22", "43831.55", "41523.79")), "never agrees again"},
      {statement(lines("ocr", "37423.22", "44831.55", "341523.79")), "different offsets"},
      {statement(lines("ocr", "460880.00", "467288.33", "341523.79")), "not alike"},
  };
  // Taken by value, because the validation changes the statement and the array is const.
  for (auto [st, why] : kept) {
    _validate_balances(st);
    EXPECT_EQ(st.txns[1]->balance_ok, false) << why;
    // Wrapped in a string_view so that the text is compared and not the pointers.
    EXPECT_EQ(st.txns[1]->balance, dec(why == std::string_view("not alike") ? "460880.00" : "37423.22")) << why;
  }
}

TEST(ValidateBalances, ScanAmountsReadWithoutTheirPointTakeTheChangeTheBalancesAgreeOn) {
  // "5,721.55" read as 72155 and "2,07,721.92" as 207720192: the balance
  // change is the amount, the next line agrees with the printed balance.
  const auto lines = [](const char* source, const char* amount, const char* next_balance) {
    return std::vector<L>{{1, "0", "10000.00", "10000.00", "", source},
                          {2, amount, "0", "4278.45", "", source},
                          {3, "0", "100.00", next_balance, "", source}};
  };
  // The digits have to end up as those of 5721.55: 572155 lost its point, 5721550 has a zero more
  // and 72155 also lacks the first digit. 7215.00 and 5721.00 have lost the paise digits and are
  // left as read, with the line failing.
  for (const auto& [amount, taken] : std::vector<std::pair<const char*, bool>>{
           {"72155.00", true}, {"5721550.00", true}, {"572155", true}, {"7215.00", false}, {"5721.00", false}}) {
    Statement scanned = statement(lines("ocr", amount, "4378.45"));
    _validate_balances(scanned);
    EXPECT_EQ(scanned.txns[1]->debit, dec(taken ? "5721.55" : amount)) << amount;
    EXPECT_EQ(scanned.txns[1]->balance_ok, taken) << amount;
  }
  Statement scanned = statement(lines("ocr", "72155.00", "4378.45"));
  _validate_balances(scanned);
  EXPECT_EQ(scanned.txns[1]->note,
            QStringLiteral("amount misread as 72,155.00 - the balances before and after agree on this value"));

  // Not on a text PDF, nor when the next line does not confirm the balance.
  for (Statement st : {statement(lines("text", "72155.00", "4378.45")), statement(lines("ocr", "72155.00", "4478.45"))}) {
    _validate_balances(st);
    EXPECT_EQ(st.txns[1]->debit, dec("72155.00"));
    EXPECT_EQ(st.txns[1]->balance_ok, false);
  }
}

TEST(ValidateBalances, ScanBalancesReadWithoutTheirPointTakeTheRunningTotal) {
  // "4,278.45" read as 427845: the digits are the running total's, paise and all.
  const auto lines = [](const char* source, const char* balance) {
    return std::vector<L>{{1, "0", "10000.00", "10000.00", "", source},
                          {2, "5721.55", "0", balance, "", source},
                          {3, "0", "100.00", "4378.45", "", source}};
  };
  // The figure must be exactly a hundred times the running total of 4278.45. 427846 has a wrong
  // last digit, and 4278450.00 and 42784.50 are out by another power of ten.
  for (const auto& [balance, taken] : std::vector<std::pair<const char*, bool>>{
           {"427845.00", true}, {"427845", true}, {"427846.00", false}, {"4278450.00", false}, {"42784.50", false}}) {
    Statement scanned = statement(lines("ocr", balance));
    _validate_balances(scanned);
    EXPECT_EQ(scanned.txns[1]->balance, dec(taken ? "4278.45" : balance)) << balance;
    EXPECT_EQ(scanned.txns[1]->balance_ok, taken) << balance;
    // The third line stands or falls with the repair: 4378.45 follows from 4278.45 and not from
    // the figure as read.
    EXPECT_EQ(scanned.txns[2]->balance_ok, taken) << balance;
  }
  Statement scanned = statement(lines("ocr", "427845.00"));
  _validate_balances(scanned);
  EXPECT_EQ(scanned.txns[1]->note,
            QStringLiteral("balance misread as 427,845.00 - its digits are the running balance's, the decimal point "
                           "lost"));

  // Not on a text PDF, nor after a line that did not check out.
  Statement text = statement(lines("text", "427845.00"));
  _validate_balances(text);
  EXPECT_EQ(text.txns[1]->balance, dec("427845.00"));
  EXPECT_EQ(text.txns[1]->balance_ok, false);
  std::vector<L> after_unchecked = lines("ocr", "427845.00");
  // The added line claims a credit of 100.00 with the balance still at 10000.00, so it fails. The
  // line after it would still fit, 10000.00 less 5721.55 being 4278.45, but a total that starts
  // from a failed line is not enough to repair it. The line under test is now at index 2.
  after_unchecked.insert(after_unchecked.begin() + 1, L{1, "0", "100.00", "10000.00", "", "ocr"});
  Statement unchecked = statement(after_unchecked);
  _validate_balances(unchecked);
  EXPECT_EQ(unchecked.txns[1]->balance_ok, false);
  EXPECT_EQ(unchecked.txns[2]->balance, dec("427845.00"));
  EXPECT_EQ(unchecked.txns[2]->balance_ok, false);
}

TEST(ValidateBalances, ScanLinesWithBothPointsLostTakeThemBackWhereNothingAfterDeniesIt) {
  // "470.00" read as 47000 beside "20,793.44" read as 2079344: together they
  // are the running total and its change; the next line either follows on,
  // or has no amount read, or does not follow on (then nothing is taken).
  struct Case {
    const char* amount;
    const char* next_debit;
    const char* next_balance;
    const char* next_note;
    bool taken;
  };
  // With both points back, 21263.44 less 470.00 is 20793.44, and 5000.00 less is 15793.44. A next
  // line with no amount cannot contradict this, but 15893.44 does. 47100 and 4700 would give
  // 471.00 and 47.00, which do not match the change.
  for (const Case& c : std::vector<Case>{{"47000.00", "5000.00", "15793.44", "", true},
                                         {"47000.00", "0", "15793.44", "amount missing", true},
                                         {"47000.00", "5000.00", "15893.44", "", false},
                                         {"47100.00", "5000.00", "15793.44", "", false},
                                         {"4700.00", "5000.00", "15793.44", "", false}}) {
    Statement st = statement({{1, "0", "21263.44", "21263.44", "", "ocr"},
                              {2, c.amount, "0", "2079344.00", "", "ocr"},
                              {3, c.next_debit, "0", c.next_balance, c.next_note, "ocr"}});
    _validate_balances(st);
    // Amount and balance are repaired together or not at all; a refused case keeps both as read.
    EXPECT_EQ(st.txns[1]->debit, dec(c.taken ? "470.00" : c.amount)) << c.amount << " " << c.next_balance;
    EXPECT_EQ(st.txns[1]->balance, dec(c.taken ? "20793.44" : "2079344.00")) << c.amount << " " << c.next_balance;
    EXPECT_EQ(st.txns[1]->balance_ok, c.taken) << c.amount << " " << c.next_balance;
  }
}

TEST(ValidateBalances, AScannedFirstLineWithoutItsPointsFitsThePrintedOpening) {
  // Under a printed opening of 246.30, "31.75" and "214.55" read as 3175 and
  // 21455: the points go back and the opening stands; the next line follows on.
  struct Case {
    const char* source;
    const char* debit;
    const char* balance;
    bool taken;
  };
  // 246.30 less 31.75 is 214.55, so 21455 fits once its point is back, whether or not the amount
  // lost its own. 21456 would give 214.56 and is refused, and a text source is not repaired even
  // when the digits fit.
  for (const Case& c : std::vector<Case>{{"ocr", "31.75", "21455.00", true},
                                         {"ocr", "3175.00", "21455.00", true},
                                         {"ocr", "31.75", "21456.00", false},
                                         {"text", "31.75", "21455.00", false}}) {
    SCOPED_TRACE(std::string(c.source) + " " + c.debit + " " + c.balance);
    Statement st = statement({{1, c.debit, "0", c.balance, "", c.source}, {2, "214.55", "0", "0", "", c.source}},
                             "246.30");
    _validate_balances(st);
    EXPECT_EQ(st.txns[0]->debit, dec(c.taken ? "31.75" : c.debit));
    EXPECT_EQ(st.txns[0]->balance, dec(c.taken ? "214.55" : c.balance));
    EXPECT_EQ(st.txns[1]->balance_ok, c.taken);
    // Without the repair the first line implies a far larger opening, so the printed one is set
    // aside. An unset printed_opening therefore shows that 246.30 was accepted.
    EXPECT_EQ(st.printed_opening.has_value(), !c.taken);
    if (c.taken) {
      EXPECT_EQ(st.opening_balance, dec("246.30"));
    }
  }
}

TEST(ValidateBalances, MismatchNotesTheSignedChangeAndCountsOnce) {
  Statement st = statement({{1, "0", "1000.00", "1000.00"},
                            {2, "0", "100.00", "2500.00"},
                            {3, "0", "100.00", "2600.00"},
                            {4, "50.00", "0", "9.00", "OCR unsure of debit"},
                            {5, "0", "10.00", "100.00"}});
  _validate_balances(st);
  EXPECT_EQ(st.txns[1]->note, QStringLiteral("balance mismatch (balance implies +1,500.00)"));
  EXPECT_EQ(st.txns[2]->balance_ok, true);
  // The mismatch is added after the note already there, and the implied change carries its sign.
  EXPECT_EQ(st.txns[3]->note, QStringLiteral("OCR unsure of debit; balance mismatch (balance implies -2,591.00)"));
  EXPECT_EQ(st.txns[4]->balance_ok, false);
  EXPECT_EQ(st.warnings, QStringList{QStringLiteral("3 row(s) failed the running-balance check - review them in the "
                                                    "report (usually an OCR misread or a row split across pages).")});
}

// A withdrawal printed above the deposit it was booked after: both fail as
// printed and are noted so, counted once each, and the line after them checks
// out from the first, the bank's later one. A second check, as after a
// repair, notes them once again, not twice.
TEST(ValidateBalances, TwoLinesPrintedInSwappedOrderFailAndTheBalanceRunsOnFromTheFirst) {
  // In the order booked, 1500.00 plus 1000.00 is 2500.00, and less 100.00 is 2400.00. The last
  // line then follows from 2400.00, the upper of the two printed lines, as 2400.00 less 200.00 is
  // 2200.00.
  Statement st = statement({{1, "0", "500.00", "1500.00"},
                            {2, "100.00", "0", "2400.00"},
                            {2, "0", "1000.00", "2500.00"},
                            {3, "200.00", "0", "2200.00"}},
                           "1000.00");
  for (int check = 0; check < 2; ++check) {
    // The second round runs on the statement the first one left behind, with its notes and
    // warnings already in place, so any text added twice would show up in the comparisons below.
    if (check) _check_balances_again(st);
    else _validate_balances(st);
    EXPECT_EQ(st.txns[1]->note, QStringLiteral("balance mismatch (printed in swapped order with the line below)"));
    EXPECT_EQ(st.txns[2]->note, QStringLiteral("balance mismatch (printed in swapped order with the line above)"));
    EXPECT_EQ(st.txns[1]->balance_ok, false);
    EXPECT_EQ(st.txns[2]->balance_ok, false);
    EXPECT_EQ(st.txns[3]->balance_ok, true);
    EXPECT_EQ(st.txns[3]->note, QString());
    EXPECT_EQ(st.warnings, QStringList{QStringLiteral("2 row(s) failed the running-balance check - review them in "
                                                      "the report (usually an OCR misread or a row split across "
                                                      "pages).")});
  }
}

TEST(OcrBalanceSlip, LooksAlikeByRupeesOrAtMostTwoDigits) {
  const auto line = [](const char* balance) {
    StatementTxn t;
    t.source = QStringLiteral("ocr");
    t.balance = dec(balance);
    return t;
  };
  // The line after, which makes the expected total credible: 33025.36 plus its credit of 100.00 is
  // 33125.36.
  StatementTxn next;
  next.credit = dec("100.00");
  next.balance = dec("33125.36");
  const Decimal exp = dec("33025.36");
  // 33025.00 has the same rupees, 38026.36 differs in two digits and 38126.36 in three. A lost
  // sign or a lost leading digit, as in 3025.36, is accepted. An extra leading digit, three
  // missing ones, or digits shifted as in 3302.36 are not.
  const std::pair<const char*, bool> cases[] = {
      {"33025.00", true},  {"38025.36", true}, {"38026.36", true},   {"38126.36", false},
      {"-33025.36", true}, {"3302.36", false}, {"133025.36", false}, {"3025.36", true}, {"25.36", false},
  };
  for (const auto& [printed, expected] : cases)
    EXPECT_EQ(_ocr_balance_slip(line(printed), exp, &next), expected) << printed;
  // Without a following line or an expected total there is nothing to confirm the figure, so it
  // does not count as a slip.
  EXPECT_FALSE(_ocr_balance_slip(line("33025.00"), exp, nullptr));
  EXPECT_FALSE(_ocr_balance_slip(line("33025.00"), std::nullopt, &next));
  StatementTxn reversed_next = next;
  // The balance falls by 100.00 though the line has a credit of 100.00. It still confirms the
  // total, so the size of the change matters here and not its side.
  reversed_next.balance = dec("32925.36");
  EXPECT_TRUE(_ocr_balance_slip(line("33025.00"), exp, &reversed_next));
}

TEST(ChainHits, CountsPairsWhoseChangeIsTheLowerLinesAmount) {
  // The hits are 100.00 to 60.00 by 40.00 and 67.00 to 66.00 by 1.00. The line without a balance
  // spoils both pairs it belongs to and is not skipped over: 60.00 to 67.00 would match the 7.00
  // and make a third.
  Statement st = statement({{1, "0", "100.00", "100.00"},
                            {2, "40.00", "0", "60.00"},
                            {3, "0", "5.00", nullptr},
                            {4, "0", "7.00", "67.00"},
                            {5, "1.00", "0", "66.00"}});
  EXPECT_EQ(chain_hits(st.txns), 2);
}

}  // namespace
}  // namespace zel::extractor
