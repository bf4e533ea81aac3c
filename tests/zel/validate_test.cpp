#include <gtest/gtest.h>

#include "tests/support/qt_print.h"
#include "zel/checks/validate.h"
#include "zel/statement/parse_utils.h"

using zel::Decimal;
using zel::models::Statement;
using zel::models::StatementTxn;
using zel::validate::validate;

namespace {

Decimal d(const char* text) { return *Decimal::parse(text); }

const QDate kToday(2025, 6, 15);

// A line of a statement: amounts as text, "" for none.
std::shared_ptr<StatementTxn> line(int idx, const char* debit, const char* credit, const char* balance,
                                   QDate date = QDate(2025, 4, 1), QString note = {}) {
  auto t = std::make_shared<StatementTxn>();
  t->date = date;
  t->narration = QStringLiteral("LINE %1").arg(idx);
  if (*debit) t->debit = d(debit);
  if (*credit) t->credit = d(credit);
  if (*balance) t->balance = d(balance);
  t->idx = idx;
  t->page = 1;
  t->note = note;
  return t;
}

QStringList codes(const Statement& st) {
  QStringList out;
  for (const auto& i : st.issues) out << i.code;
  return out;
}

}  // namespace

TEST(Validate, EmptyStatementOnlyReportsLowOcrPages) {
  Statement st;
  st.ocr_confidence = {{2, 50}, {1, 90}};
  validate(st, kToday);
  ASSERT_EQ(st.issues.size(), 1u);
  EXPECT_EQ(st.issues[0].code, "ocr");
  EXPECT_EQ(st.issues[0].message, "Page 2: OCR confidence 50%");
  EXPECT_EQ(st.quality["lines"], 0);
  EXPECT_EQ(st.quality["confidence"], 0);
  EXPECT_EQ(st.quality["missing_amount"], "0");
}

TEST(Validate, BalanceToleranceEdge) {
  struct Case { const char* printed; bool ok; };
  for (const Case& c : {Case{"1100.01", true}, Case{"1100.02", false}, Case{"1099.98", false}, Case{"1099.99", true}}) {
    Statement st;
    st.opening_balance = d("1000.00");
    st.txns = {line(1, "", "100.00", c.printed)};
    validate(st, kToday);
    EXPECT_EQ(st.txns[0]->balance_ok, c.ok) << c.printed;
    EXPECT_EQ(st.issues.empty(), c.ok) << c.printed;
  }
}

TEST(Validate, MissingRowAboveThenChainContinuesFromPrintedBalance) {
  Statement st;
  st.txns = {line(1, "", "", "1000.00"), line(2, "", "50.00", "950.00"), line(3, "", "10.00", "960.00")};
  validate(st, kToday);
  ASSERT_EQ(codes(st), QStringList{"missing_row"});
  EXPECT_EQ(st.issues[0].row, 2);
  EXPECT_EQ(st.issues[0].message,
            "Balance does not follow (difference -100.00): a line may be missing above this one, or the amount was "
            "misread");
  EXPECT_EQ(st.txns[1]->status, "review");
  EXPECT_EQ(st.txns[2]->balance_ok, true);
  EXPECT_FALSE(st.txns[0]->balance_ok.has_value());  // no opening balance: the chain starts at line 1
}

TEST(Validate, OcrUnsureTurnsMissingRowIntoMismatch) {
  Statement st;
  st.txns = {line(1, "", "", "1000.00"), line(2, "", "50.00", "950.00", QDate(2025, 4, 1), "OCR unsure of credit; x"),
             line(3, "", "10.00", "960.00")};
  validate(st, kToday);
  ASSERT_EQ(codes(st), QStringList{"balance"});
  EXPECT_EQ(st.issues[0].message, "Expected balance 1,050.00, statement shows 950.00 (difference -100.00)");
  EXPECT_EQ(st.txns[1]->issues, (QStringList{"OCR unsure of credit", st.issues[0].message}));
  EXPECT_EQ(st.txns[1]->confidence, 35);
}

TEST(Validate, PlaceholderEndsAtZeroWithOneFinding) {
  Statement st;
  auto gap = line(200001, "200.00", "", "800.00");
  gap->origin = "gap";
  gap->source = "gap";
  st.txns = {gap, line(1, "", "100.00", "900.00")};
  validate(st, kToday);
  ASSERT_EQ(codes(st), QStringList{"gap"});
  EXPECT_EQ(st.issues[0].message, "Missing line: a withdrawal of 200.00 was not read from the PDF (page 1) - add its details");
  EXPECT_EQ(gap->confidence, 0);
  EXPECT_EQ(gap->status, "review");
  EXPECT_EQ(st.txns[1]->balance_ok, true);  // the chain goes on from the placeholder's balance
}

TEST(Validate, OcrConfidenceCap) {
  struct Case { double conf; int confidence; const char* status; };
  for (const Case& c : {Case{55.0, 70, "ok"}, Case{54.5, 69, "review"}, Case{84.4, 99, "ok"}, Case{99.9, 100, "ok"}}) {
    Statement st;
    auto t = line(1, "", "5.00", "5.00");
    t->source = "ocr";
    t->ocr_conf = c.conf;
    st.txns = {t};
    validate(st, kToday);
    EXPECT_EQ(t->confidence, c.confidence) << c.conf;
    EXPECT_EQ(t->status, c.status) << c.conf;
  }
  Statement st;  // the user's own values are not capped
  auto t = line(1, "", "5.00", "5.00", QDate(2025, 4, 1), "corrected by you");
  t->source = "ocr";
  t->ocr_conf = 20;
  st.txns = {t};
  validate(st, kToday);
  EXPECT_EQ(t->confidence, 100);
}

TEST(Validate, NoBalanceColumn) {
  Statement st;
  st.txns = {line(1, "10.00", "", ""), line(2, "", "20.00", "")};
  validate(st, kToday);
  ASSERT_EQ(codes(st), QStringList{"balance"});
  EXPECT_EQ(st.issues[0].message, "No balance column - amounts could not be cross-checked");
  EXPECT_EQ(st.txns[0]->confidence, 85);
  EXPECT_TRUE(st.txns[0]->issues->isEmpty());
}

TEST(Validate, MissingBalanceMessageCarriesCalculatedValueOnlyWhenKnown) {
  Statement st;
  st.txns = {line(1, "10.00", "", ""), line(2, "", "", "100.00"), line(3, "10.00", "", "")};
  validate(st, kToday);
  ASSERT_EQ(codes(st), (QStringList{"missing_balance", "missing_balance"}));
  EXPECT_EQ(st.issues[0].message, "Balance not shown for this line on the statement");
  EXPECT_EQ(st.issues[1].message,
            "Balance not shown for this line on the statement (calculated 90.00, not taken as the statement's value)");
}

TEST(Validate, DuplicatesOnlyFlaggedWithPrintedBalance) {
  Statement st;
  st.opening_balance = d("0");
  st.txns = {line(1, "", "5.00", "5.00"), line(1, "", "5.00", "5.00"), line(3, "1.00", "", ""), line(3, "1.00", "", "")};
  validate(st, kToday);
  int duplicates = 0;
  for (const auto& i : st.issues) duplicates += i.code == "duplicate";
  // The first copy follows from the opening; the second, printed again, breaks the chain.
  EXPECT_EQ(duplicates, 1);
  EXPECT_EQ(st.txns[0]->issues->filter("Same line").size(), 0);
  EXPECT_EQ(st.txns[1]->status, "review");
  EXPECT_EQ(st.txns[1]->issues->filter("Same line appears more than once (as line 1)").size(), 1);
  EXPECT_EQ(st.txns[2]->issues->filter("Same line").size(), 0);
}

// A payment, its reversal and the payment again print two alike lines; the
// chain proves each, so neither is a copy.
TEST(Validate, DuplicatesPayReversePayIsNotFlagged) {
  Statement st;
  st.opening_balance = d("1000.00");
  auto pay = [](int idx, const char* balance) {
    auto t = line(idx, "250.00", "", balance);
    t->narration = QStringLiteral("UPI/PAYTM/FUEL");
    return t;
  };
  auto reversal = line(2, "", "250.00", "1000.00");
  reversal->narration = QStringLiteral("UPI REVERSAL");
  st.txns = {pay(1, "750.00"), reversal, pay(3, "750.00")};
  validate(st, kToday);
  EXPECT_TRUE(st.issues.empty());
  for (const auto& t : st.txns) {
    EXPECT_EQ(t->status, "ok") << t->idx;
    EXPECT_TRUE(t->issues->isEmpty()) << t->idx;
  }
}

// Banks that print a balance only on the day's last line: the day's lines
// are checked as a group against it.
TEST(Validate, DayEndBalancesCheckTheDayAsAGroup) {
  struct Case {
    const char* day_end;
    bool holds;
  };
  for (const Case& c : {Case{"1150.00", true}, Case{"1160.00", false}}) {
    Statement st;
    st.opening_balance = d("1000.00");
    st.txns = {line(1, "100.00", "", "", QDate(2025, 4, 1)), line(2, "", "300.00", "", QDate(2025, 4, 1)),
               line(3, "50.00", "", c.day_end, QDate(2025, 4, 1)), line(4, "", "10.00", "", QDate(2025, 4, 2))};
    validate(st, kToday);
    for (int i : {0, 1}) {
      EXPECT_EQ(st.txns[i]->balance_ok, c.holds) << i << c.day_end;
      EXPECT_EQ(st.txns[i]->status, c.holds ? "ok" : "review") << i << c.day_end;
    }
    if (!c.holds)
      EXPECT_EQ(st.txns[0]->issues, QStringList{"This line and the others without a balance before the next printed "
                                                "balance do not add up to it (difference 10.00)"});
    // A line after the last printed balance has nothing to be checked against.
    EXPECT_FALSE(st.txns[3]->balance_ok.has_value());
    EXPECT_EQ(codes(st).back(), "missing_balance") << c.day_end;
  }
}

// A line without a balance whose group the balances would close is still a
// line whose balance was not read, unless the statement prints balances at
// day ends only and the line belongs to the day whose balance closes it, or
// the line shares the day and the page of the line whose balance closes it
// (one balance for lines posted together). A balance lost beneath a page's
// footer is closed only by the next page's lines.
TEST(Validate, ALineWhoseBalanceWasNotReadIsUnproven) {
  struct Case {
    const char* what;
    int unread_day, closing_day, last_day;  // days of April
    int closing_page;
    bool proven;
  };
  for (const Case& c : {Case{"day-end balances, the closing line's day", 2, 2, 3, 1, true},
                        Case{"day-end balances, another day than the closing line's", 1, 2, 3, 1, false},
                        Case{"one balance for two lines of a day", 2, 2, 2, 1, true},
                        Case{"closed on the next page", 2, 2, 2, 2, false},
                        Case{"closed by another day's line", 1, 2, 2, 1, false}}) {
    Statement st;
    st.opening_balance = d("1000.00");
    st.txns = {line(1, "100.00", "", "900.00", QDate(2025, 3, 31)),
               line(2, "", "300.00", "", QDate(2025, 4, c.unread_day)),
               line(3, "50.00", "", "1150.00", QDate(2025, 4, c.closing_day)),
               line(4, "", "10.00", "1160.00", QDate(2025, 4, c.last_day))};
    st.txns[2]->page = st.txns[3]->page = c.closing_page;
    validate(st, kToday);
    EXPECT_EQ(st.txns[1]->balance_ok == true, c.proven) << c.what;
    EXPECT_EQ(st.txns[1]->status, c.proven ? "ok" : "review") << c.what;
    for (int i : {0, 2, 3}) EXPECT_EQ(st.txns[i]->status, "ok") << c.what << " line " << i + 1;
  }
}

// A line the user added without a balance is not a balance the reader lost.
TEST(Validate, AnAddedLineWithoutABalanceStaysOutOfReview) {
  Statement st;
  st.opening_balance = d("1000.00");
  st.txns = {line(1, "100.00", "", "900.00"), line(2, "", "300.00", ""),
             line(3, "50.00", "", "1150.00", QDate(2025, 4, 2))};
  st.txns[1]->origin = QStringLiteral("added");
  validate(st, kToday);
  EXPECT_EQ(st.txns[1]->status, "ok");
  EXPECT_EQ(codes(st), QStringList{"missing_balance"});
}

// Three lines from a printed opening of 1,000.00 to 940.00, one of them
// read by OCR with low word confidence.
Statement ocr_line_among_three(std::size_t ocr, const char* next_balance = "940.00", QDate date = QDate(2025, 4, 2),
                               QString note = {}) {
  Statement st;
  st.opening_balance = st.printed.opening = d("1000.00");
  st.txns = {line(1, "100.00", "", "900.00", QDate(2025, 4, 1)), line(2, "", "50.00", "950.00", date, note),
             line(3, "10.00", "", next_balance, QDate(2025, 4, 3))};
  st.txns[ocr]->source = QStringLiteral("ocr");
  st.txns[ocr]->ocr_conf = 40;
  return st;
}

// The words' OCR confidence caps a line while its figures are unproven. Once
// the printed balances before and after it prove its amount and balance and
// its date keeps the order of the lines around it, what the words speak of is
// the narration: no cap.
TEST(Validate, LowWordConfidenceCapsOnlyLinesTheBalancesDoNotProve) {
  struct Case {
    const char* what;
    Statement st;
    int confidence;
  };
  Statement no_printed_opening = ocr_line_among_three(0);
  no_printed_opening.printed.opening.reset();
  Statement printed_closing = ocr_line_among_three(2);
  printed_closing.printed.closing = d("940.00");
  Case cases[] = {
      {"proven by the balances around it", ocr_line_among_three(1), 100},
      {"the next balance does not follow", ocr_line_among_three(1, "945.00"), 55},
      {"dated before the line above", ocr_line_among_three(1, "940.00", QDate(2025, 3, 31)), 55},
      {"dated after the line below", ocr_line_among_three(1, "940.00", QDate(2025, 4, 4)), 55},
      {"amount taken from the balance change",
       ocr_line_among_three(1, "940.00", QDate(2025, 4, 2), QStringLiteral("AMOUNT NOT READ - from the balance")), 15},
      {"first line, the printed opening before it", ocr_line_among_three(0), 100},
      {"first line, no printed opening", std::move(no_printed_opening), 55},
      {"last line, nothing after it", ocr_line_among_three(2), 55},
      {"last line, the printed closing after it", std::move(printed_closing), 100},
  };
  for (Case& c : cases) {
    validate(c.st, kToday);
    const auto ocr = std::find_if(c.st.txns.begin(), c.st.txns.end(),
                                  [](const auto& t) { return t->source == QLatin1String("ocr"); });
    EXPECT_EQ((*ocr)->confidence, c.confidence) << c.what;
    EXPECT_EQ((*ocr)->status, c.confidence >= 70 ? "ok" : "review") << c.what;
  }
}

// A line whose transaction date was not read carries its value date. Where
// the statement's other lines print the value date on the transaction date's
// day and the date keeps the order of the lines around it, that stands (a
// warning says so); anywhere else the date is in doubt.
TEST(Validate, AValueDateStandsInForAnUnreadDateWhereTheStatementPrintsBothAlike) {
  struct Case {
    const char* what;
    int other_value_day_offset;  // the other lines' value dates, days after their dates
    int stand_in_day;            // of April; its neighbours are dated 4 and 6 April
    int lines_with_both_dates;
    bool stands;
  };
  for (const Case& c : {Case{"the same day on every other line", 0, 5, 6, true},
                        Case{"a day later on the other lines", 1, 5, 6, false},
                        Case{"out of the order of its neighbours", 0, 8, 6, false},
                        Case{"too few lines print both dates", 0, 5, 3, false}}) {
    Statement st;
    st.opening_balance = d("1000.00");
    Decimal balance = d("1000.00");
    for (int k = 1; k <= 7; ++k) {
      const int day = k == 4 ? c.stand_in_day : k + 1;
      balance += d("10.00");
      auto t = line(k, "", "10.00", qPrintable(balance.to_string()), QDate(2025, 4, day),
                    k == 4 ? QString::fromLatin1(zel::validate::VALUE_DATE_USED) : QString());
      if (k == 4) t->value_date = t->date;
      else if (k <= c.lines_with_both_dates + (k > 4)) t->value_date = t->date.addDays(c.other_value_day_offset);
      st.txns.push_back(t);
    }
    validate(st, kToday);
    const StatementTxn& stand_in = *st.txns[3];
    EXPECT_EQ(stand_in.status, c.stands ? "ok" : "review") << c.what;
    ASSERT_FALSE(stand_in.issues->isEmpty()) << c.what;
    EXPECT_EQ(stand_in.issues->front(),
              c.stands ? QStringLiteral("Transaction date not read: the value date 05-04-2025 is used, the same day as "
                                        "the transaction date on this statement's other lines")
                       : QStringLiteral("Date not readable - check it"))
        << c.what;
  }
}

// Whatever sends a line to review, its reasons go with it.
TEST(Validate, EveryReviewFlagSaysWhy) {
  Statement st;
  st.opening_balance = d("1000.00");
  st.txns = {line(1, "100.00", "", "900.00")};
  st.txns[0]->source = QStringLiteral("ocr");
  st.txns[0]->ocr_conf = 40;
  validate(st, kToday);
  EXPECT_EQ(st.txns[0]->status, "review");
  EXPECT_EQ(st.txns[0]->issues, QStringList{"Read with low confidence (55%) - check it against the PDF"});
}

TEST(Validate, DatesAgainstToday) {
  struct Case { QDate date; const char* message; };
  for (const Case& c :
       {Case{kToday.addDays(1), nullptr}, Case{kToday.addDays(2), "Date 17-06-2025 is in the future"}}) {
    Statement st;
    st.opening_balance = d("0");
    st.txns = {line(1, "", "5.00", "5.00", c.date)};
    validate(st, kToday);
    EXPECT_EQ(st.txns[0]->issues, c.message ? QStringList{c.message} : QStringList{}) << c.date.toString();
    EXPECT_EQ(st.txns[0]->status, c.message ? "review" : "ok") << c.date.toString();
  }
}

// A line dated outside the printed period is a question only when the reading
// is in doubt: a day or two past an edge, in the statement's date order and
// proven by its balance, it keeps a note; further out (a year taken from the
// wrong text), out of order or unproven, it goes to review.
TEST(Validate, DatesOutsideThePrintedPeriod) {
  enum Verdict { INSIDE, NOTE, REVIEW };
  struct Case {
    const char* what;
    std::vector<QDate> dates;  // the statement's four lines; the second is judged
    Verdict verdict;
    const char* message = nullptr;
    bool balance_breaks = false;
    bool period_open_at_end = false;
  };
  const QDate a1(2025, 4, 1), a2(2025, 4, 2), a29(2025, 4, 29), a30(2025, 4, 30);
  const Case cases[] = {
      {"the period's first day", {a1, a1, a2, a2}, INSIDE},
      {"the period's last day", {a29, a30, a30, a30}, INSIDE},
      {"a day before, in order", {QDate(2025, 3, 31), QDate(2025, 3, 31), a1, a2}, NOTE,
       "Date 31-03-2025: dated before the printed period, which starts 01-04-2025"},
      {"two days before, in order", {QDate(2025, 3, 30), QDate(2025, 3, 30), a1, a2}, NOTE},
      {"three days before", {QDate(2025, 3, 29), QDate(2025, 3, 29), a1, a2}, REVIEW,
       "Date 29-03-2025 is outside the statement period"},
      {"a day after, in order", {a30, QDate(2025, 5, 1), QDate(2025, 5, 1), QDate(2025, 5, 1)}, NOTE,
       "Date 01-05-2025: dated after the printed period, which ends 30-04-2025"},
      {"two days after, in order", {a30, QDate(2025, 5, 2), QDate(2025, 5, 2), QDate(2025, 5, 2)}, NOTE},
      {"three days after", {a30, QDate(2025, 5, 3), QDate(2025, 5, 3), QDate(2025, 5, 3)}, REVIEW},
      {"a day after, its balance not proven", {a30, QDate(2025, 5, 1), QDate(2025, 5, 1), QDate(2025, 5, 1)}, REVIEW,
       "Date 01-05-2025 is outside the statement period", true},
      {"a day after, out of the statement's order", {a2, QDate(2025, 5, 1), a2, a2}, REVIEW},
      {"a year early, the period open at its end", {a1, QDate(2024, 4, 1), a1, a2}, REVIEW,
       "Date 01-04-2024 is outside the statement period", false, true},
      {"a year early, in order and proven", {a1.addYears(-1), a1.addYears(-1), a1.addYears(-1), a1}, REVIEW},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Statement st;
    st.period_from = QDate(2025, 4, 1);
    if (!c.period_open_at_end) st.period_to = QDate(2025, 4, 30);
    st.opening_balance = d("100.00");
    st.txns = {line(1, "", "5.00", "105.00", c.dates[0]),
               line(2, "", "5.00", c.balance_breaks ? "111.00" : "110.00", c.dates[1]),
               line(3, "", "5.00", "115.00", c.dates[2]), line(4, "", "5.00", "120.00", c.dates[3])};
    validate(st, kToday);
    const StatementTxn& judged = *st.txns[1];
    const QStringList dated = judged.issues->filter(" period");
    EXPECT_EQ(judged.status, c.verdict == REVIEW ? "review" : "ok");
    EXPECT_EQ(dated.size(), c.verdict == INSIDE ? 0 : 1) << dated.join(u'|').toStdString();
    if (c.message) EXPECT_EQ(dated.value(0), c.message);
    if (c.verdict == NOTE) EXPECT_TRUE(dated.value(0).contains(" the printed period, which ")) << dated.value(0);
    for (const auto& other : st.txns)
      if (other->date >= a1 && other->date <= a30) EXPECT_EQ(other->issues->filter(" period").size(), 0) << other->idx;
  }
}

// Where a statement prints two periods, its lines are held to the one they
// fit: a page's own short period does not put the year's lines in review.
TEST(Validate, TheLinesAreHeldToThePrintedPeriodTheyFit) {
  struct Case {
    const char* what;
    zel::models::Period first;
    std::vector<zel::models::Period> others;
    int review;
  };
  const zel::models::Period page{QDate(2025, 4, 20), QDate(2025, 5, 2)}, year{QDate(2024, 4, 1), QDate(2025, 5, 3)};
  const Case cases[] = {
      {"the narrow one read first", page, {year}, 0},
      {"the wide one read first", year, {page}, 0},
      {"the narrow one alone", page, {}, 3},
      {"an unread period beside the narrow one", page, {zel::models::Period{}}, 3},
      {"neither read", {}, {page}, 3},
  };
  for (const Case& c : cases) {
    Statement st;
    st.period_from = c.first.from;
    st.period_to = c.first.to;
    st.other_periods = c.others;
    st.opening_balance = d("100.00");
    const int days[] = {1, 5, 10, 21, 25};
    for (int i = 0; i < 5; ++i)
      st.txns.push_back(line(i + 1, "", "5.00", QByteArray::number(105 + 5 * i).append(".00").constData(),
                             QDate(2025, 4, days[i])));
    validate(st, kToday);
    int review = 0;
    for (const auto& t : st.txns) review += t->status == QLatin1String("review");
    EXPECT_EQ(review, c.review) << c.what;
  }
}

// Days of the month, in list order, of a statement's lines; the lines that
// fall out of its date order (oldest or newest first, as most steps go) are
// in review, whatever their balances show.
TEST(Validate, LinesOutOfDateOrderGoToReview) {
  struct Case {
    std::vector<int> days;
    std::vector<int> review;  // 1-based lines
  };
  const Case cases[] = {
      {{1, 2, 4, 7, 9}, {}},
      {{10, 9, 7, 4, 2}, {}},                // newest first
      {{10, 9, 25, 7, 4, 2}, {3}},           // newest first, one date a fortnight late
      {{10, 9, 2, 7, 6, 4}, {3}},            // the early one is wrong, not the line after it
      {{1, 2, 20, 21, 4, 5, 6}, {3, 4}},     // two lines out together
      {{5, 6, 3, 7, 8}, {}},                 // back three days: printed out of place, not misread
      {{5, 6, 2, 7, 8}, {3}},
  };
  for (const Case& c : cases) {
    Statement st;
    for (std::size_t i = 0; i < c.days.size(); ++i) st.txns.push_back(line(int(i) + 1, "", "1.00", "", QDate(2025, 4, c.days[i])));
    validate(st, kToday);
    std::vector<int> review;
    for (const auto& t : st.txns)
      if (t->status == QLatin1String("review")) review.push_back(t->idx);
    EXPECT_EQ(review, c.review) << testing::PrintToString(c.days);
    for (int idx : c.review)
      EXPECT_TRUE(st.txns[std::size_t(idx) - 1]->issues->join(u'|').contains("out of the statement's date order"));
  }
}

// OCR reads a date a digit off and the balances, which prove amounts, still
// check out. Each case is a scanned statement of lines whose balances all
// follow; one of its dates is judged. A date a digit off a date that fits
// where its line stands goes to review with its reason, even a day out of
// order or a day past the period; what banks print that no single digit
// explains (a line a day past the period's end, a value date set back weeks,
// a cheque's clearing days) stays out of review.
TEST(Validate, OcrDatesADigitOffGoToReview) {
  struct Case {
    const char* what;
    std::vector<QDate> dates;
    std::vector<QDate> value_dates;  // none, or one for each line (an invalid date for none)
    std::size_t judged;              // 0-based
    const char* reason;              // the judged line's issue; none: it stays out of review
    QString source = QStringLiteral("ocr");
    zel::models::Period period = {QDate(2025, 4, 1), QDate(2025, 4, 30)};
  };
  const auto april = [](std::initializer_list<int> days) {
    std::vector<QDate> out;
    for (int day : days) out.push_back(day > 0 ? QDate(2025, 4, day) : QDate());
    return out;
  };
  const Case cases[] = {
      {"a day back, 16 read as 15", april({12, 16, 16, 15, 19}), {}, 3,
       "Date 15-04-2025 is out of the statement's date order - check it"},
      {"a week back, 18 read as 11", april({12, 16, 16, 11, 19}), {}, 3,
       "Date 11-04-2025 is out of the statement's date order - check it"},
      {"newest first, a day back, 16 read as 17", april({19, 16, 16, 17, 12}), {}, 3,
       "Date 17-04-2025 is out of the statement's date order - check it"},
      {"a day back on a text layer", april({12, 16, 16, 15, 19}), {}, 3, nullptr, QStringLiteral("text")},
      {"a day back, its value date the same day as on the other lines", april({12, 16, 16, 15, 19}),
       april({12, 16, 16, 15, 19}), 3, nullptr},
      {"a day back over a month's end, no digit from the dates around it", {QDate(2025, 4, 30), QDate(2025, 5, 1),
       QDate(2025, 4, 30), QDate(2025, 4, 30)}, {}, 1, nullptr, QStringLiteral("ocr"), {QDate(2025, 4, 1), QDate(2025, 5, 31)}},
      {"two days before the period, 15 read as 13", april({13, 16, 19, 22}), {}, 0,
       "Date 13-04-2025 is outside the statement period", QStringLiteral("ocr"),
       {QDate(2025, 4, 15), QDate(2025, 5, 14)}},
      {"a day past the period's end, no digit from a date within it", {QDate(2025, 4, 28), QDate(2025, 4, 30),
       QDate(2025, 4, 30), QDate(2025, 5, 1)}, {}, 3, nullptr},
      {"in order, 18 read as 11 beside its value date", april({2, 5, 11, 19}), april({2, 5, 18, 19}), 2,
       "Date 11-04-2025 disagrees with the value date 18-04-2025 printed beside it - check it"},
      {"in order, its value date read a year off", april({2, 5, 11, 19}), {QDate(2025, 4, 2), QDate(2025, 4, 5),
       QDate(2028, 4, 11), QDate(2025, 4, 19)}, 2, nullptr},
      {"the last line, no period printed, its value date read years on", april({2, 5, 11, 19}),
       {QDate(2025, 4, 2), QDate(2025, 4, 5), QDate(2025, 4, 11), QDate(2028, 4, 19)}, 3, nullptr,
       QStringLiteral("ocr"), {}},
      {"the last line, no period printed, 18 read as 11 beside its value date", april({2, 5, 11}),
       april({2, 5, 18}), 2, "Date 11-04-2025 disagrees with the value date 18-04-2025 printed beside it - check it",
       QStringLiteral("ocr"), {}},
      {"a value date set back a fortnight", april({12, 16, 16, 19}), april({12, 16, 2, 19}), 2, nullptr},
      {"a cheque's value date two days on", april({12, 16, 16, 19}), april({12, 16, 18, 19}), 2, nullptr},
      {"in order, 18 read as 11 beside its value date, on a text layer", april({2, 5, 11, 19}),
       april({2, 5, 18, 19}), 2, nullptr, QStringLiteral("text")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Statement st;
    st.period_from = c.period.from;
    st.period_to = c.period.to;
    st.opening_balance = st.printed.opening = d("1000.00");
    Decimal balance = d("1000.00");
    for (std::size_t i = 0; i < c.dates.size(); ++i) {
      balance += d("10.00");
      auto t = line(int(i) + 1, "", "10.00", qPrintable(balance.to_string()), c.dates[i]);
      t->source = c.source;
      t->ocr_conf = 96;
      if (!c.value_dates.empty() && c.value_dates[i].isValid()) t->value_date = c.value_dates[i];
      st.txns.push_back(t);
    }
    st.printed.closing = balance;
    validate(st, kToday);
    for (std::size_t i = 0; i < st.txns.size(); ++i) {
      const StatementTxn& t = *st.txns[i];
      const bool judged = i == c.judged;
      EXPECT_EQ(t.status, judged && c.reason ? "review" : "ok") << "line " << i + 1 << ": " << t.issues->join(u'|');
      if (judged && c.reason) EXPECT_TRUE(t.issues->contains(c.reason)) << t.issues->join(u'|');
    }
  }
}

// A month's name OCR read as near to two months ("mav": May or March) gives
// the one that sorts last; the line's date is in review unless the dates
// around it fit the month taken and no other.
TEST(Validate, AMonthReadByATieIsSettledByTheDatesAroundItOrReviewed) {
  struct Case {
    const char* what;
    QDate before, after;
    zel::models::Period period;
    const char* cell = "25 mav 2025";
    QString source = QStringLiteral("ocr");
    bool reviewed = true;
  };
  const QDate mar20(2025, 3, 20), mar28(2025, 3, 28), may20(2025, 5, 20), may28(2025, 5, 28);
  const Case cases[] = {
      {"the lines around it in May", may20, may28, {QDate(2025, 5, 1), QDate(2025, 5, 31)}, "25 mav 2025",
       QStringLiteral("ocr"), false},
      {"the lines around it in March", mar20, mar28, {QDate(2025, 3, 1), QDate(2025, 3, 31)}},
      {"both months between the lines around it", mar20, may28, {}},
      {"both months between the lines around it, on a text layer", mar20, may28, {}, "25 mav 2025",
       QStringLiteral("text"), false},
      {"the month's name read as printed", mar20, may28, {}, "25 May 2025", QStringLiteral("ocr"), false},
  };
  const QString reason = QStringLiteral(
      "Date 25-05-2025: its month's name was read as near to March as to May, and the dates around it do not tell "
      "which - check it");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Statement st;
    st.period_from = c.period.from;
    st.period_to = c.period.to;
    st.opening_balance = d("1000.00");
    st.txns = {line(1, "", "10.00", "1010.00", c.before),
               line(2, "", "10.00", "1020.00", *zel::parse_utils::parse_date(QString::fromLatin1(c.cell), true)),
               line(3, "", "10.00", "1030.00", c.after)};
    for (const auto& t : st.txns) t->source = c.source;
    st.txns[1]->raw.set_text("date", c.cell);
    validate(st, kToday);
    EXPECT_EQ(st.txns[1]->status, c.reviewed ? "review" : "ok") << st.txns[1]->issues->join(u'|');
    EXPECT_EQ(st.txns[1]->issues->contains(reason), c.reviewed) << st.txns[1]->issues->join(u'|');
  }
}

TEST(Validate, NotReadMarkersBothCount) {
  Statement st;
  st.opening_balance = d("0");
  st.txns = {line(1, "", "5.00", "5.00", QDate(2025, 4, 1),
                  "DATE NOT READ - previous line's date used, check it; AMOUNT NOT READ - taken from balance change")};
  validate(st, kToday);
  EXPECT_EQ(codes(st), (QStringList{"date", "amount"}));
  EXPECT_EQ(st.txns[0]->confidence, 15);
  EXPECT_FALSE(st.txns[0]->balance_ok.has_value());  // no balance check on a derived amount
}

TEST(Validate, TotalsAndPages) {
  Statement st;
  st.opening_balance = d("100.00");
  auto a = line(1, "", "10.00", "110.00", QDate(2025, 4, 3));
  auto b = line(2, "", "10.00", "120.00", QDate(2025, 4, 7));
  auto c = line(3, "", "10.00", "130.00", QDate(2025, 4, 10));
  c->page = 4;
  st.txns = {a, b, c};
  st.closing_balance = d("130.00");
  validate(st, kToday);
  EXPECT_EQ(codes(st), (QStringList{"page", "page"}));
  EXPECT_EQ(st.issues[0].page, 2);

  st.opening_balance = d("90.00");  // the first line now disagrees too; totals alone put nothing in review
  validate(st, kToday);
  EXPECT_TRUE(codes(st).contains("missing_row")) << codes(st).join(u',').toStdString();
  EXPECT_TRUE(codes(st).contains("totals")) << codes(st).join(u',').toStdString();
  EXPECT_EQ(a->status, "review");
  EXPECT_EQ(b->status, "ok");
  EXPECT_EQ(c->status, "ok");

  st.txns = {line(1, "", "10.00", "110.00")};
  st.txns[0]->balance_ok.reset();
  st.opening_balance.reset();
  validate(st, kToday);
  EXPECT_TRUE(st.issues.empty());
}

TEST(Validate, TotalsErrorPutsNoLineInReview) {
  Statement st;
  st.opening_balance = d("100.00");
  auto a = line(1, "", "", "100.00");
  auto b = line(2, "", "10.00", "500.00");
  st.txns = {a, b};
  b->note = "AMOUNT NOT READ - taken from balance change, please verify";
  validate(st, kToday);
  ASSERT_FALSE(codes(st).filter("totals").isEmpty());
  EXPECT_EQ(st.issues.back().message, "Opening 100.00 + credits - debits = 110.00, but closing balance is 500.00");
  // Only the line's own unread amount sends it to review; the totals error sends none.
  EXPECT_EQ(a->status, "ok");
  EXPECT_EQ(b->status, "review");
  EXPECT_EQ(b->issues, QStringList{"Amount not readable - taken from the balance change"});
}

TEST(QualityScore, Components) {
  Statement empty;
  EXPECT_EQ(zel::validate::quality_score(empty), 0.0);

  Statement sched;
  sched.schedule = {{{"check", "OK"}}, {{"check", "OK"}}, {{"check", "OK"}}, {{"check", "EMI differs"}}};
  sched.txns = {line(1, "", "", "")};
  EXPECT_DOUBLE_EQ(zel::validate::quality_score(sched), 0.875);

  Statement clean;
  clean.opening_balance = d("0");
  clean.txns = {line(1, "", "10.00", "10.00"), line(2, "5.00", "", "5.00")};
  validate(clean, kToday);
  EXPECT_DOUBLE_EQ(zel::validate::quality_score(clean), 1.0);
  EXPECT_DOUBLE_EQ(zel::validate::quality_score(clean, 4), 0.95);
  EXPECT_DOUBLE_EQ(zel::validate::quality_score(clean, 1), 1.0);

  Statement nobal;
  nobal.txns = {line(1, "", "10.00", "")};
  EXPECT_NEAR(zel::validate::quality_score(nobal), 0.3 * 0.5 + 0.12 + 0.13 + 0.15 + 0.1 + 0.05 + 0.1, 1e-12);
}

TEST(QualityScore, DuplicateCopiesIgnoreNarration) {
  Statement st;
  for (int i = 1; i <= 10; ++i) st.txns.push_back(line(i, "", QString::number(i).toLatin1().append(".00").constData(), ""));
  for (int i = 1; i <= 2; ++i) *st.txns[i] = *st.txns[0], st.txns[i]->narration = QStringLiteral("other %1").arg(i);
  // balance 0.5*0.3, dates, amounts, ocr full; duplicates 1 - 2/10; totals 0.5; completeness 1
  EXPECT_NEAR(zel::validate::quality_score(st), 0.15 + 0.12 + 0.13 + 0.15 + 0.08 + 0.05 + 0.1, 1e-12);
}

TEST(Summary, ConfidenceRoundsHalfToEvenAndCountsPlaceholders) {
  Statement st;
  auto a = line(1, "", "", "");
  auto b = line(2, "", "", "");
  st.txns = {a, b};
  a->confidence = 100;
  b->confidence = 45;
  EXPECT_EQ(zel::validate::summary(st)["confidence"], 72);
  st.txns.push_back(line(3, "", "", ""));
  EXPECT_EQ(zel::validate::summary(st)["confidence"], 82);

  auto g1 = line(200001, "1500.00", "", "");
  auto g2 = line(200002, "", "250.50", "");
  g1->origin = g2->origin = "gap";
  st.txns = {g1, g2};
  const auto q = zel::validate::summary(st);
  EXPECT_EQ(q["missing"], 2);
  EXPECT_EQ(q["missing_amount"], "1750.50");
  std::vector<std::string> keys;
  for (const auto& [k, v] : q.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"lines", "review", "confidence", "score", "missing", "missing_amount",
                                            "errors", "warnings"}));
}
