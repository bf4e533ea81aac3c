/*
 * Checks how bank statement lines are paired with book entries and what becomes of the rest. The
 * helpers build lines, entries, statements and rules from day offsets and decimal text, and most
 * tests pass them to reconcile and read the result. Lines are scored against entries of equal
 * amount and direction within a date window, and the best pairs are taken first. A line left
 * without an entry goes to the rules, then to a default ledger or to review. Entries left over are
 * listed as uncleared and enter the expected book balance.
 */
#include "zel/books/reconcile.h"

#include <gtest/gtest.h>

#include <functional>

#include "zel/pycompat/pyre.h"
#include "zel/tally/imports.h"

namespace rc = zel::reconcile;
using zel::Decimal;
using zel::models::BookEntry;
using zel::models::Match;
using zel::models::Statement;
using zel::models::StatementTxn;

namespace {

// Day zero of the tests: line and entry give their dates as offsets from it.
const QDate D0(2024, 4, 10);

Decimal dec(const char* text) { return Decimal::from_text(QString::fromLatin1(text)); }

// A debit is money leaving the bank and a credit money coming in; the side not used is given as
// "0". The running balance is not set here, so a test that needs one assigns it afterwards.
std::shared_ptr<StatementTxn> line(int day, const QString& narration, const char* debit, const char* credit,
                                   const QString& ref = {}) {
  auto t = std::make_shared<StatementTxn>();
  t->date = D0.addDays(day);
  t->narration = narration;
  t->debit = dec(debit);
  t->credit = dec(credit);
  t->ref = ref;
  return t;
}

// Direction "in" yields a Receipt and anything else a Payment. The banker's date is set only when
// bank_day is given, and counts from the same day zero, not from the voucher's own date.
std::shared_ptr<BookEntry> entry(int day, const char* amount, const QString& direction, const QString& narration = {},
                                 const QString& party = {}, std::optional<int> bank_day = std::nullopt) {
  auto e = std::make_shared<BookEntry>();
  e->date = D0.addDays(day);
  e->amount = dec(amount);
  e->direction = direction;
  e->narration = narration;
  e->party = party;
  e->vch_type = direction == u"in" ? QStringLiteral("Receipt") : QStringLiteral("Payment");
  if (bank_day) e->bankers_date = D0.addDays(*bank_day);
  return e;
}

Statement statement(std::vector<std::shared_ptr<StatementTxn>> lines) {
  Statement st;
  int idx = 0;
  // Numbering starts at 1 and is written through the shared pointers, so a line that the test
  // still holds gets its idx as well.
  for (auto& t : lines) t->idx = ++idx;
  st.txns = std::move(lines);
  return st;
}

rc::Rule rule(const QString& pattern, const QString& ledger, const QString& direction = {}, bool skip = false,
              const QString& vch_type = {}, const QString& group = {}) {
  // The aggregate takes vch_type and group ahead of direction, unlike the parameters. All three
  // are strings, so a mix-up would still compile. The pattern's text is kept beside the compiled
  // regex, which may be invalid; the FaultyRules tests depend on that.
  return {{pattern, zel::pyre::compile(pattern, zel::pyre::IGNORECASE)}, ledger, vch_type, group, direction, skip};
}

using Entries = std::vector<std::shared_ptr<BookEntry>>;

// ---------------------------------------------------------------- rules

struct RuleCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores, and must
  // be unique within the suite.
  const char* name;
  QString narration;
  // Decides which side of the line gets the 500.00, and with it the default ledger and the voucher
  // type.
  bool deposit;
  std::vector<rc::Rule> rules;
  QString status;
  QString ledger;
  QString vch_type;
  QString reason;
};

class RuleStep : public ::testing::TestWithParam<RuleCase> {};

TEST_P(RuleStep, WritesTheOutcomeIntoTheRow) {
  const RuleCase& c = GetParam();
  rc::ReconConfig cfg;
  cfg.rules = c.rules;
  cfg.default_in = QStringLiteral("Sales Suspense");
  cfg.default_out = QStringLiteral("Purchase Suspense");
  // No entries are passed to reconcile, so the line cannot pair and its outcome comes from the
  // rules or the defaults alone. That is why the score stays 0 and the entry null in each case.
  // Post remains true even where a skip rule sends the line to review.
  Statement st = statement({c.deposit ? line(0, c.narration, "0", "500.00") : line(0, c.narration, "500.00", "0")});
  const rc::ReconResult res = rc::reconcile(st, {}, cfg);
  ASSERT_EQ(res.matches.size(), 1u);
  const Match& m = res.matches[0];
  EXPECT_EQ(m.status, c.status);
  EXPECT_EQ(m.ledger, c.ledger);
  EXPECT_EQ(m.vch_type, c.vch_type);
  EXPECT_EQ(m.reason, c.reason);
  EXPECT_EQ(m.score, 0);
  EXPECT_TRUE(m.post);
  EXPECT_EQ(m.entry, nullptr);
  EXPECT_TRUE(res.problems.isEmpty());
}

const QString NO_RULE = QStringLiteral("no rule matched - the default ledger is used");

// Rules are tried in list order and the first hit decides, whether it posts or skips. A rule with
// a direction applies only to lines of that direction, and "both" is not a direction, so such a
// rule catches nothing here. The text is also searched with a hyphen and the space after it
// removed: "ENTER- PRISES" is found as ENTERPRISES, "ENTER-PRISES" is not. The reason quotes the
// text as it stands in the line, RENT for the pattern rent.
INSTANTIATE_TEST_SUITE_P(
    Cases, RuleStep,
    ::testing::Values(
        RuleCase{"NoRulesDeposit", "NEFT ACME", true, {}, "NEW_VOUCHER", "Sales Suspense", "Receipt", NO_RULE},
        RuleCase{"NoRulesWithdrawal", "NEFT ACME", false, {}, "NEW_VOUCHER", "Purchase Suspense", "Payment", NO_RULE},
        RuleCase{"InRuleSkipsWithdrawal", "OFFICE RENT MAY", false, {rule("rent", "Rent", "in")}, "NEW_VOUCHER",
                 "Purchase Suspense", "Payment", NO_RULE},
        RuleCase{"BothIsNoDirection", "OFFICE RENT MAY", false, {rule("rent", "Rent", "both")}, "NEW_VOUCHER",
                 "Purchase Suspense", "Payment", NO_RULE},
        RuleCase{"IgnoresCaseQuotesLine", "OFFICE RENT MAY", false, {rule("rent", "Rent")}, "NEW_VOUCHER", "Rent",
                 "Payment", "rule matched 'RENT'"},
        RuleCase{"JoinedText", "SHARMA ENTER- PRISES", true, {rule("ENTERPRISES", "Sharma")}, "NEW_VOUCHER",
                 "Sharma", "Receipt", "rule matched 'ENTERPRISES'"},
        RuleCase{"HyphenWithoutSpaceStays", "SHARMA ENTER-PRISES", true, {rule("ENTERPRISES", "Sharma")},
                 "NEW_VOUCHER", "Sales Suspense", "Receipt", NO_RULE},
        RuleCase{"EarlierSkipWins", "OFFICE RENT MAY", false, {rule("RENT", "", "", true), rule("OFFICE", "Office")},
                 "REVIEW", "", "", "rule says skip (RENT)"},
        RuleCase{"EarlierPostWins", "OFFICE RENT MAY", false, {rule("OFFICE", "Office"), rule("RENT", "", "", true)},
                 "NEW_VOUCHER", "Office", "Payment", "rule matched 'OFFICE'"},
        RuleCase{"OwnVoucherType", "OFFICE RENT MAY", false, {rule("rent", "Rent", "out", false, "Journal")},
                 "NEW_VOUCHER", "Rent", "Journal", "rule matched 'RENT'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PickRule, SearchesTheReferenceToo) {
  rc::ReconConfig cfg;
  // The first rule fits neither text. The second can be found only through the reference, as the
  // last check shows: the same line without one gets no rule and a null pointer.
  cfg.rules = {rule("^X", "Never"), rule("CHQ 4411", "Cheques")};
  const auto t = line(0, "CLEARING", "10.00", "0", "CHQ 4411");
  const rc::Rule* r = rc::pick_rule(*t, cfg);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->ledger, QStringLiteral("Cheques"));
  EXPECT_EQ(rc::pick_rule(*line(0, "CLEARING", "10.00", "0"), cfg), nullptr);
}

TEST(PickRule, GroupComesFromTheRule) {
  rc::ReconConfig cfg;
  cfg.rules = {rule("GST", "GST Payable", "", false, "", "Duties & Taxes")};
  const auto res = rc::reconcile(statement({line(0, "GST CHALLAN", "100.00", "0")}), {}, cfg);
  EXPECT_EQ(res.matches[0].group, QStringLiteral("Duties & Taxes"));
}

TEST(FaultyRules, AnInvalidPatternIsLeftOutWithAProblem) {
  rc::ReconConfig cfg;
  // Both lines fall to the valid second rule, yet the faulty one is reported once, not once for
  // each line.
  cfg.rules = {rule("RENT(", "Broken"), rule("RENT", "Rent")};
  ASSERT_FALSE(cfg.rules[0].pattern.regex.isValid());
  const auto res = rc::reconcile(statement({line(0, "OFFICE RENT", "10.00", "0"), line(1, "RENT", "20.00", "0")}), {},
                                 cfg);
  EXPECT_EQ(res.matches[0].ledger, QStringLiteral("Rent"));
  EXPECT_EQ(res.matches[1].ledger, QStringLiteral("Rent"));
  ASSERT_EQ(res.problems.size(), 1);
  EXPECT_TRUE(res.problems[0].startsWith(QStringLiteral("The rule \"RENT(\" was left out: its pattern is not a valid")))
      << res.problems[0].toStdString();
  EXPECT_TRUE(res.problems[0].contains(QStringLiteral("go to review instead of the default ledger")))
      << res.problems[0].toStdString();
}

TEST(FaultyRules, LinesNoRuleCatchesGoToReviewWhileARuleOfTheirDirectionIsBroken) {
  rc::ReconConfig cfg;
  cfg.rules = {rule("RENT(", "Broken", "out"), rule("OFFICE", "Office")};
  const auto res = rc::reconcile(statement({line(0, "ELECTRICITY", "10.00", "0"), line(1, "OFFICE RENT", "20.00", "0"),
                                            line(2, "INTEREST", "0", "5.00")}),
                                 {}, cfg);
  // The broken rule might have caught the withdrawal: it is not posted to the default ledger.
  EXPECT_EQ(res.matches[0].status, rc::REVIEW);
  EXPECT_TRUE(res.matches[0].ledger.isEmpty());
  EXPECT_EQ(res.matches[0].reason,
            QStringLiteral("rule not checked, its pattern is not valid (RENT() - choose the ledger or mend the rule"));
  // A later valid rule still posts its line, although the broken rule before it could not be
  // tried.
  EXPECT_EQ(res.matches[1].status, rc::NEW_VOUCHER);
  EXPECT_EQ(res.matches[1].ledger, QStringLiteral("Office"));
  // A deposit was never the broken withdrawal rule's to catch.
  EXPECT_EQ(res.matches[2].status, rc::NEW_VOUCHER);
  EXPECT_EQ(res.matches[2].ledger, cfg.default_in);
  EXPECT_EQ(res.problems.size(), 1);
}

TEST(FaultyRules, ARunawayPatternIsLeftOutForEveryLine) {
  rc::ReconConfig cfg;
  // Catches "xy" at once, but backtracks without end on a long run of x.
  cfg.rules = {rule("(x+x+)+y", "Runaway"), rule("x", "Plain")};
  // The space keeps the y away from the run, so (x+x+)+y has to try a huge number of ways to split
  // forty x's before it can fail.
  const auto long_run = QString(40, u'x') + QStringLiteral(" y");
  const auto res = rc::reconcile(
      statement({line(0, "xy", "1.00", "0"), line(1, long_run, "2.00", "0"), line(2, "xxy", "3.00", "0")}), {}, cfg);
  // The first line would have matched the runaway rule at once, yet it too ends with Plain. Once a
  // pattern fails on one line it is dropped for the whole statement, so the result does not depend
  // on where the difficult line stands.
  for (const Match& m : res.matches) EXPECT_EQ(m.ledger, QStringLiteral("Plain")) << m.txn->narration.toStdString();
  ASSERT_EQ(res.problems.size(), 1);
  EXPECT_TRUE(res.problems[0].contains(QStringLiteral("(x+x+)+y"))) << res.problems[0].toStdString();
  // The number is the line's idx, which counts from 1: the long run is the second line.
  EXPECT_TRUE(res.problems[0].contains(QStringLiteral("line 2"))) << res.problems[0].toStdString();
}

// ---------------------------------------------------------------- scoring

TEST(Score, ReferenceNameAndDateParts) {
  const auto t = line(0, "NEFT 123456789012 ACME TRADERS", "0", "5000.00");
  const auto e = entry(2, "5000.00", "in", "received 123456789012", "Acme Traders");
  const std::set<QString> refs = {QStringLiteral("123456789012")};
  // Two days apart gives 50 - 2 * 2 = 46, and the two shared words add 7 each, 14 in all. The
  // remaining 40 come from the reference.
  const auto [points, reason] = rc::score(*t, *e, refs);
  EXPECT_EQ(points, 100);
  EXPECT_EQ(reason, QStringLiteral("ref 123456789012; name acme traders; 2d apart"));
}

TEST(Score, ShortReferencesAndWordCap) {
  const auto t = line(0, "ALPHA BETA GAMMA DELTA", "10.00", "0");
  // Four shared words at 7 each would be 28 but are capped at 20, which with 50 for the same date
  // makes 70. The reason lists the words in alphabetical order, not in that of the narration.
  const auto e = entry(0, "10.00", "out", "alpha beta gamma delta 12345");
  const std::set<QString> refs = {QStringLiteral("12345")};
  const auto [points, reason] = rc::score(*t, *e, refs);
  EXPECT_EQ(points, 70);  // four words count 20, a 5-character reference nothing
  EXPECT_EQ(reason, QStringLiteral("name alpha beta delta gamma; same date"));
}

TEST(Score, TaggedVoucher) {
  const auto t = line(0, "ANY", "10.00", "0");
  // The tag alone gives 200: the forty days between the two dates cost nothing and do not show in
  // the reason.
  const auto e = entry(40, "10.00", "out", "Bank line " + rc::line_tag(*t));
  const auto [points, reason] = rc::score(*t, *e, {});
  EXPECT_EQ(points, 200);
  EXPECT_EQ(reason, QStringLiteral("created by Korvane earlier"));
}

// ---------------------------------------------------------------- matching

TEST(Reconcile, TaggedEntryPairsFarAwayAndIsMatched) {
  auto t = line(0, "UPI PAYMENT", "250.00", "0");
  // The untagged entry is only a day away and would pair in the normal way; the tagged one lies
  // far outside the window and must still win. The tag is taken before statement() numbers the
  // line, so it must not depend on idx.
  const Entries es = {entry(1, "250.00", "out"), entry(40, "250.00", "out", "x " + rc::line_tag(*t))};
  const auto res = rc::reconcile(statement({t}), es, {});
  EXPECT_EQ(res.matches[0].status, QStringLiteral("MATCHED"));
  EXPECT_EQ(res.matches[0].entry, es[1]);
  EXPECT_EQ(res.matches[0].score, 200);
}

// A voucher Korvane posted stands for the line its mark names, or that line
// corrected since, or that bank line read with another narration; never for
// another line of the same date and amount.
TEST(Reconcile, KorvanesVoucherIsClaimedOnlyByTheLineItWasPostedFor) {
  // The line as posted before the user corrected its narration.
  const auto first_read = [] {
    auto t = line(0, "UPI RNT", "500.00", "0");
    t->balance = dec("9500.00");
    return t;
  };
  // Appends the mark built from the key of whichever line is passed in. This lets a case choose
  // the line a voucher claims to stand for, apart from the narration it shows.
  const auto marked = [](const QString& narration, const StatementTxn& posted_for) {
    return narration + zel::tally::narration_marker(posted_for.key());
  };
  // The voucher of the line as another reading gave its narration.
  const auto read_otherwise = [&](const StatementTxn& t) {
    // Works on a copy, so the line under test keeps its narration. Date, amount and balance stay
    // equal and only the narration differs, which changes the text the mark is made from.
    StatementTxn other = t;
    other.narration = QStringLiteral("UPI/RENT/MAY");
    return marked(other.narration, other);
  };
  struct Case {
    const char* name;
    std::function<QString(const StatementTxn&)> narration;  // of the voucher, given the line
    // With 40 the voucher lies outside the date window, so only its mark can pair it with the
    // line; 0 puts it on the same date.
    int entry_day;
    // The running balance is what ties a line to a mark made under another narration. Without it
    // the same voucher is refused and the line becomes a new voucher.
    bool line_balance;
    QString status;
    int score;
  };
  // A voucher whose readable mark names another line is refused even though date and amount agree.
  // One with no readable mark is scored in the normal way: 50 for the same date and 7 for the
  // shared word rent, 57 in all. A mark that does fit gives 200.
  const Case cases[] = {
      {"posted for a line of another statement",
       [&](const StatementTxn&) { return marked("ATM WDL", *line(0, "ATM WDL", "500.00", "0")); }, 0, true,
       QStringLiteral("NEW_VOUCHER"), 0},
      {"posted for this line", [&](const StatementTxn& t) { return marked(t.narration, t); }, 40, true,
       QStringLiteral("MATCHED"), 200},
      {"posted for this line as first read", [&](const StatementTxn&) { return marked("UPI RNT", *first_read()); }, 40,
       true, QStringLiteral("MATCHED"), 200},
      {"posted for this bank line read with another narration", read_otherwise, 0, true, QStringLiteral("MATCHED"), 200},
      {"another narration of a line without a balance", read_otherwise, 0, false, QStringLiteral("NEW_VOUCHER"), 0},
      // A mark whose key cannot be read names no line: the voucher is like one entered by hand.
      {"a marker naming no key", [](const StatementTxn&) { return QStringLiteral("rent [ZEL:abcdef0123]"); }, 0, true,
       QStringLiteral("MATCHED"), 57},
      {"entered by hand", [](const StatementTxn&) { return QStringLiteral("rent"); }, 0, true,
       QStringLiteral("MATCHED"), 57},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The line as the user corrected it.
    auto t = line(0, "UPI RENT", "500.00", "0");
    if (c.line_balance) t->balance = dec("9500.00");
    // Holds the line as it was before the correction. Date, amounts and balance repeat those of
    // first_read and only the narration is the old one, so a voucher marked for that earlier
    // reading can still be recognised.
    t->raw.set(zel::models::FIRST_READING, {{"date", "10-04-2024"},
                                            {"debit", "500.00"},
                                            {"credit", "0"},
                                            {"balance", "9500.00"},
                                            {"narration", "UPI RNT"}});
    const Entries es = {entry(c.entry_day, "500.00", "out", c.narration(*t))};
    const auto res = rc::reconcile(statement({t}), es, {});
    EXPECT_EQ(res.matches[0].status, c.status);
    EXPECT_EQ(res.matches[0].score, c.score);
    // A refused voucher must not vanish: it turns up among the uncleared entries, while a claimed
    // one does not.
    EXPECT_EQ(res.uncleared.size(), c.status == u"NEW_VOUCHER" ? 1u : 0u);
  }
}

struct WindowCase {
  const char* name;
  // Offset of the voucher's own date from the line, which is always on day zero; bank_day is the
  // same for the banker's date.
  int entry_day;
  std::optional<int> bank_day;
  bool pairs;
};

class Window : public ::testing::TestWithParam<WindowCase> {};

TEST_P(Window, DecidesCandidates) {
  const WindowCase& c = GetParam();
  rc::ReconConfig cfg;
  const Entries es = {entry(c.entry_day, "99.00", "out", {}, {}, c.bank_day)};
  const auto res = rc::reconcile(statement({line(0, "X", "99.00", "0")}), es, cfg);
  EXPECT_EQ(res.matches[0].entry != nullptr, c.pairs);
  if (c.pairs && c.bank_day) {
    EXPECT_EQ(res.matches[0].status, QStringLiteral("ALREADY_RECONCILED"));
    // The voucher's distance costs 2 a day even when the banker's date decided the window, and the
    // banker's date adds 30. For the voucher 60 days back this gives 50 - 120 + 30 = -40, and it
    // still pairs.
    EXPECT_EQ(res.matches[0].score, 50 - 2 * std::abs(c.entry_day) + 30);
  }
}

// With a banker's date that date alone is tested: 3 days either side of the line pair, 4 days
// after do not. Without one the voucher's date counts, and by default may lie from 15 days before
// the line to 5 days after it.
INSTANTIATE_TEST_SUITE_P(Cases, Window,
                         ::testing::Values(WindowCase{"BankDatePlus3", 0, 3, true}, WindowCase{"BankDatePlus4", 0, 4, false},
                                           WindowCase{"BankDateMinus3", 0, -3, true},
                                           WindowCase{"VoucherFarBankDateOnLine", -60, 0, true},
                                           WindowCase{"DaysBeforeEdge", -15, std::nullopt, true},
                                           WindowCase{"DaysBeforePlusOne", -16, std::nullopt, false},
                                           WindowCase{"DaysAfterEdge", 5, std::nullopt, true},
                                           WindowCase{"DaysAfterPlusOne", 6, std::nullopt, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Reconcile, AmountAndDirectionMustAgree) {
  // Each entry is a near miss for both lines: where the amount agrees the direction is wrong, and
  // where the direction agrees the amount is one hundredth off. There is no tolerance.
  const Entries es = {entry(0, "1000.00", "out"), entry(0, "1000.01", "in")};
  const auto res = rc::reconcile(statement({line(0, "A", "1000.01", "0"), line(0, "B", "0", "1000.00")}), es, {});
  EXPECT_EQ(res.matches[0].status, QStringLiteral("NEW_VOUCHER"));
  EXPECT_EQ(res.matches[1].status, QStringLiteral("NEW_VOUCHER"));
}

TEST(Reconcile, AmountsCompareByValue) {
  // The two amounts are written with different numbers of decimals, so a comparison of their text
  // would fail.
  const Entries es = {entry(0, "100", "out")};
  const auto res = rc::reconcile(statement({line(0, "A", "100.00", "0")}), es, {});
  EXPECT_EQ(res.matches[0].status, QStringLiteral("MATCHED"));
}

TEST(Reconcile, BetterPairTakesTheEntryEqualScoresGoToTheEarlierLine) {
  {
    // The entry is two days from line A (46 points) and on the date of line B (50), so B takes it
    // although A comes first.
    const Entries es = {entry(2, "70.00", "out")};
    const auto res = rc::reconcile(statement({line(0, "A", "70.00", "0"), line(2, "B", "70.00", "0")}), es, {});
    EXPECT_EQ(res.matches[0].status, QStringLiteral("NEW_VOUCHER"));
    EXPECT_EQ(res.matches[1].entry, es[0]);
    EXPECT_EQ(res.matches[1].status, QStringLiteral("PROBABLE"));  // two candidate lines, no reference
  }
  {
    // One day from either line, the entry scores 48 with both, and the tie goes to the line that
    // comes first.
    const Entries es = {entry(1, "70.00", "out")};
    const auto res = rc::reconcile(statement({line(0, "A", "70.00", "0"), line(2, "B", "70.00", "0")}), es, {});
    EXPECT_EQ(res.matches[0].entry, es[0]);
    EXPECT_EQ(res.matches[1].entry, nullptr);
  }
}

TEST(Reconcile, UniqueReferenceAndProbablePairs) {
  // One candidate on each side: matched without any reference.
  auto res = rc::reconcile(statement({line(0, "A", "10.00", "0")}), {entry(1, "10.00", "out")}, {});
  EXPECT_EQ(res.matches[0].status, QStringLiteral("MATCHED"));
  EXPECT_EQ(res.matches[0].reason, QStringLiteral("1d apart"));

  // The nearer entry wins with 48 against 46, but a rival candidate and no shared reference leave
  // the pair only probable.
  const Entries two = {entry(1, "10.00", "out"), entry(2, "10.00", "out")};
  res = rc::reconcile(statement({line(0, "A", "10.00", "0")}), two, {});
  EXPECT_EQ(res.matches[0].status, QStringLiteral("PROBABLE"));
  EXPECT_EQ(res.matches[0].entry, two[0]);

  rc::ReconConfig accept;
  // Raises a probable pair to matched without changing which entry was chosen, and says so in the
  // reason.
  accept.accept_probable = true;
  res = rc::reconcile(statement({line(0, "A", "10.00", "0")}), two, accept);
  EXPECT_EQ(res.matches[0].status, QStringLiteral("MATCHED"));
  EXPECT_EQ(res.matches[0].reason, QStringLiteral("1d apart; accepted (probable)"));

  auto t = line(0, "CHQ 445566", "10.00", "0");
  // The cheque number outweighs the nearer date and settles the choice, so the pair is matched
  // although two entries qualify.
  const Entries with_cheque = {entry(1, "10.00", "out"), entry(2, "10.00", "out", "cheque no 445566")};
  res = rc::reconcile(statement({t}), with_cheque, {});
  EXPECT_EQ(res.matches[0].status, QStringLiteral("MATCHED"));
  EXPECT_EQ(res.matches[0].entry, with_cheque[1]);
}

TEST(Reconcile, NoMinimumScore) {
  rc::ReconConfig cfg;
  // Widened from the default so that an entry thirty days back is a candidate at all. It scores 50
  // - 60 = -10 and is matched all the same, being the only candidate on either side.
  cfg.days_before = 30;
  const auto res = rc::reconcile(statement({line(0, "A", "10.00", "0")}), {entry(-30, "10.00", "out")}, cfg);
  EXPECT_EQ(res.matches[0].score, -10);
  EXPECT_EQ(res.matches[0].status, QStringLiteral("MATCHED"));
}

TEST(Reconcile, GapsAndDoubtfulLinesGoToReview) {
  auto gap = line(0, "", "10.00", "0");
  // An entry with this date and amount is supplied below, yet a gap line must not take it. The gap
  // is also the one line here whose post flag is off.
  gap->origin = QStringLiteral("gap");
  // Nothing is set for the balance check, and that does not count as a failed one: the line gets a
  // normal new voucher.
  auto none_checked = line(1, "A", "20.00", "0");
  auto failed = line(2, "B", "30.00", "0");
  failed->balance_ok = false;
  auto failed_with_issue = line(3, "C", "40.00", "0");
  failed_with_issue->balance_ok = false;
  // The first issue replaces the general text about the balance check as the reason; the second is
  // not shown.
  failed_with_issue->issues = QStringList{QStringLiteral("first issue"), QStringLiteral("second")};
  auto not_read = line(4, "D", "50.00", "0");
  not_read->note = QStringLiteral("AMOUNT NOT READ - taken from balance change, please verify");
  auto date_not_read = line(5, "E", "60.00", "0");
  date_not_read->note = QStringLiteral("DATE NOT READ");
  auto review = line(6, "F", "70.00", "0");
  review->status = QStringLiteral("review");
  // The doubts matter only for a line left without an entry. This one finds its entry on the same
  // date and is matched in spite of the failed check.
  auto failed_but_paired = line(7, "G", "80.00", "0");
  failed_but_paired->balance_ok = false;

  const auto res = rc::reconcile(
      statement({gap, none_checked, failed, failed_with_issue, not_read, date_not_read, review, failed_but_paired}),
      {entry(0, "10.00", "out"), entry(7, "80.00", "out")}, {});
  EXPECT_EQ(res.matches[0].status, QStringLiteral("REVIEW"));
  EXPECT_FALSE(res.matches[0].post);
  EXPECT_EQ(res.matches[0].entry, nullptr);
  EXPECT_EQ(res.matches[0].reason, QStringLiteral("missing line - add its details from the PDF"));
  EXPECT_EQ(res.matches[1].status, QStringLiteral("NEW_VOUCHER"));
  EXPECT_EQ(res.matches[2].reason, QStringLiteral("balance check failed - verify amount before posting"));
  EXPECT_EQ(res.matches[3].reason, QStringLiteral("first issue"));
  EXPECT_EQ(res.matches[4].reason,
            QStringLiteral("amount was not readable - taken from balance change; verify, then set Post? = Y"));
  EXPECT_EQ(res.matches[5].status, QStringLiteral("REVIEW"));
  EXPECT_EQ(res.matches[6].status, QStringLiteral("REVIEW"));
  for (int i = 2; i <= 6; ++i) EXPECT_TRUE(res.matches[i].post);
  EXPECT_EQ(res.matches[7].status, QStringLiteral("MATCHED"));
}

TEST(Reconcile, UnclearedWindowAndOrder) {
  // The lines fix the window: lo is day 0 and hi is day 10. Entries without a banker's date that
  // no line took are uncleared from 60 days before lo up to hi, sorted by date with ties in list
  // order.
  Statement st = statement({line(0, "A", "1.00", "0"), line(10, "B", "2.00", "0")});
  const Entries es = {
      entry(5, "500.00", "in"),             // uncleared
      entry(1, "1.00", "out"),              // taken by line A
      entry(3, "300.00", "out", {}, {}, 4),  // carries a banker's date
      entry(11, "9.00", "in"),              // after hi
      entry(-61, "8.00", "in"),             // before lo - 60
      entry(-60, "7.00", "out"),            // exactly lo - 60: uncleared
      entry(5, "6.00", "out"),              // same date as the first: keeps list order
  };
  auto res = rc::reconcile(st, es, {});
  ASSERT_EQ(res.uncleared.size(), 3u);
  EXPECT_EQ(res.uncleared[0], es[5]);
  EXPECT_EQ(res.uncleared[1], es[0]);
  EXPECT_EQ(res.uncleared[2], es[6]);

  // A period ending after the last line moves hi to day 11, which lets in the 9.00 entry.
  st.period_to = D0.addDays(11);
  res = rc::reconcile(st, es, {});
  EXPECT_EQ(res.uncleared.size(), 4u);
  st.period_to = D0.addDays(4);
  res = rc::reconcile(st, es, {});
  EXPECT_EQ(res.uncleared.size(), 3u) << "a period ending before the last line does not cut the window short";

  Statement empty;
  EXPECT_TRUE(rc::reconcile(empty, es, {}).uncleared.empty());
  // With no lines there is no lower bound, so even the entry at -61 is listed. Only the one with a
  // banker's date and the one after day 5 stay out.
  empty.period_to = D0.addDays(5);
  res = rc::reconcile(empty, es, {});
  ASSERT_EQ(res.uncleared.size(), 5u);  // every entry without banker's date up to the end
  EXPECT_EQ(res.uncleared[0], es[4]);
}

TEST(Reconcile, ExpectedBookBalance) {
  Statement st = statement({line(0, "NEW DEPOSIT", "0", "1000.00"), line(1, "DOUBT", "300.00", "0")});
  st.txns[1]->balance_ok = false;
  st.closing_balance = dec("10000.00");
  const Entries es = {entry(0, "500.00", "in"), entry(1, "200.00", "out")};
  auto res = rc::reconcile(st, es, {});
  EXPECT_EQ(res.matches[0].status, QStringLiteral("NEW_VOUCHER"));
  EXPECT_EQ(res.matches[1].status, QStringLiteral("REVIEW"));
  ASSERT_TRUE(res.book_balance_expected);
  // Uncleared entries are added to the bank's figure: 10000 + 500 - 200 = 10300. Lines not yet in
  // the books are then taken back out, the line under review included: less the 1000 deposit, plus
  // the 300 withdrawal, 9600.
  EXPECT_EQ(res.book_balance_expected->to_string(), QStringLiteral("9600.00"));

  // Without a closing balance there is nothing to start from, so the result holds no figure rather
  // than zero.
  st.closing_balance.reset();
  EXPECT_FALSE(rc::reconcile(st, es, {}).book_balance_expected);
}

TEST(Reconcile, NoEntriesAdjustsByEveryLine) {
  Statement st = statement({line(0, "A", "0", "100.00"), line(1, "B", "40.00", "0")});
  st.closing_balance = dec("1000.00");
  const auto res = rc::reconcile(st, {}, {});
  EXPECT_TRUE(res.uncleared.empty());
  // Both lines are missing from the books, so both are reversed: 1000 - 100 + 40 = 940.
  EXPECT_EQ(res.book_balance_expected->to_string(), QStringLiteral("940.00"));
}

TEST(Reconcile, RowsShareTheStatementsLinesAndLeaveInputsAlone) {
  Statement st = statement({line(0, "A", "10.00", "0")});
  const Entries es = {entry(0, "10.00", "out")};
  const BookEntry before = *es[0];
  const auto res = rc::reconcile(st, es, {});
  // Compares pointers, not contents: the row refers to the same line object, so a change made
  // through one is seen through the other.
  EXPECT_EQ(res.matches[0].txn, st.txns[0]);
  EXPECT_EQ(*es[0], before);
}

TEST(ByStatus, FiltersInRowOrderAndSeesLaterChanges) {
  rc::ReconResult res;
  for (const char* s : {"REVIEW", "NEW_VOUCHER", "REVIEW"}) {
    Match m;
    m.status = QString::fromLatin1(s);
    m.txn = line(0, QString::fromLatin1(s), "1.00", "0");
    res.matches.push_back(m);
  }
  EXPECT_TRUE(res.by_status(QStringLiteral("PROBABLE")).empty());
  // The result points into res.matches, so a status changed through it is seen by the next call.
  // Adding rows to the vector could leave these pointers dangling, which is why the rows are all
  // in place first.
  auto review = res.by_status(QStringLiteral("REVIEW"));
  ASSERT_EQ(review.size(), 2u);
  EXPECT_EQ(review[0], &res.matches[0]);
  EXPECT_EQ(review[1], &res.matches[2]);
  review[0]->status = QStringLiteral("NEW_VOUCHER");
  // The const reference selects the read-only overload, which must see the change just made: one
  // row was NEW_VOUCHER from the start and one has become so.
  const rc::ReconResult& view = res;
  EXPECT_EQ(view.by_status(QStringLiteral("NEW_VOUCHER")).size(), 2u);
}

}  // namespace
