#include <gtest/gtest.h>

#include "tests/support/qt_print.h"
#include "zel/checks/gaps.h"
#include "zel/checks/validate.h"
#include "zel/errors.h"

using zel::Decimal;
using zel::models::Statement;
using zel::models::StatementTxn;
using namespace zel::gaps;
using json = nlohmann::ordered_json;

namespace {

Decimal d(const char* text) { return *Decimal::parse(text); }

std::shared_ptr<StatementTxn> line(int idx, const char* debit, const char* credit, const char* balance, int day = 1) {
  auto t = std::make_shared<StatementTxn>();
  t->date = QDate(2024, 4, day);
  t->narration = QStringLiteral("LINE %1").arg(idx);
  if (*debit) t->debit = d(debit);
  if (*credit) t->credit = d(credit);
  if (*balance) t->balance = d(balance);
  t->idx = idx;
  t->page = 1;
  t->bbox = zel::models::Box{40, 100.0 + 20 * idx, 560, 112.0 + 20 * idx};
  return t;
}

// Opening 1,000.00; +500 -> 1,500; -200 -> 1,100 (printed); +100 -> 1,200.
Statement withdrawal_missing(const char* third_balance = "1200.00") {
  Statement st;
  st.opening_balance = d("1000.00");
  st.txns = {line(1, "", "500.00", "1500.00", 1), line(2, "200.00", "", "1100.00", 2),
             line(3, "", "100.00", third_balance, 3)};
  return st;
}

std::vector<int> ids(const Statement& st) {
  std::vector<int> out;
  for (const auto& t : st.txns) out.push_back(t->idx);
  return out;
}

}  // namespace

TEST(InsertGaps, MissingWithdrawalGetsOnePlaceholderAndIsIdempotent) {
  Statement st = withdrawal_missing();
  auto placed = insert_gaps(st);
  ASSERT_EQ(placed.size(), 1u);
  const StatementTxn& gap = *placed[0];
  EXPECT_EQ(gap.idx, 200002);
  EXPECT_EQ(gap.debit.to_string(), "200.00");
  EXPECT_TRUE(gap.credit.is_zero());
  EXPECT_EQ(gap.balance->to_string(), "1300.00");
  EXPECT_EQ(gap.date, QDate(2024, 4, 1));
  EXPECT_EQ(gap.narration, "MISSING LINE - not read from the PDF");
  EXPECT_EQ(gap.note, "Balance shows a withdrawal of 200.00 here that was not read - add its details from the PDF");
  EXPECT_EQ(gap.origin, "gap");
  EXPECT_EQ(gap.source, "gap");
  EXPECT_EQ(*gap.bbox, (zel::models::Box{40, 132, 560, 140}));  // from line 1's bottom, at least 8 high
  EXPECT_EQ(ids(st), (std::vector<int>{1, 200002, 2, 3}));
  EXPECT_EQ(st.txns[2]->balance_ok, true);

  insert_gaps(st);
  EXPECT_EQ(ids(st), (std::vector<int>{1, 200002, 2, 3}));

  insert_gaps(st, json::array({"200002"}));
  EXPECT_EQ(ids(st), (std::vector<int>{1, 2, 3}));
  ASSERT_EQ(st.issues.size(), 2u);  // the difference is reported on the line itself, and in the totals
  EXPECT_EQ(st.issues[0].code, "missing_row");
  EXPECT_EQ(st.issues[1].code, "totals");
}

TEST(InsertGaps, NonChainingDifferenceMovesToTheNextLine) {
  Statement st = withdrawal_missing("1250.00");
  auto placed = insert_gaps(st);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0]->idx, 200003);
  EXPECT_EQ(placed[0]->credit.to_string(), "50.00");
  EXPECT_EQ(placed[0]->note, "Balance shows a deposit of 50.00 here that was not read - add its details from the PDF");
}

TEST(InsertGaps, ToleranceEdge) {
  struct Case { const char* balance; bool gap; };
  for (const Case& c : {Case{"1100.02", true}, Case{"1099.98", true}, Case{"1100.019", false}}) {
    Statement st;
    st.opening_balance = d("1000.00");
    st.txns = {line(1, "", "100.00", c.balance)};
    EXPECT_EQ(insert_gaps(st).size(), c.gap ? 1u : 0u) << c.balance;
  }
}

TEST(InsertGaps, PrintedOpening) {
  Statement st;
  st.printed_opening = d("10000.00");
  st.txns = {line(1, "", "100.00", "9600.00"), line(2, "", "100.00", "9700.00")};
  auto placed = insert_gaps(st);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0]->idx, 200000);
  EXPECT_EQ(placed[0]->debit.to_string(), "500.00");
  EXPECT_EQ(placed[0]->balance->to_string(), "9500.00");
  EXPECT_EQ(*placed[0]->bbox, (zel::models::Box{40, 106, 560, 120}));  // first line's top - 14
  EXPECT_EQ(ids(st), (std::vector<int>{200000, 1, 2}));

  EXPECT_TRUE(insert_gaps(st, std::set<int>{200000}).empty());
  EXPECT_EQ(ids(st), (std::vector<int>{1, 2}));

  Statement known;  // opening known but not printed: the walk finds it at line 1
  known.opening_balance = d("10000.00");
  known.txns = {line(1, "", "100.00", "9600.00"), line(2, "", "100.00", "9700.00")};
  placed = insert_gaps(known);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0]->idx, 200001);
}

TEST(InsertGaps, UnsureAndAddedLinesAreNotTestedButCarryTheBalance) {
  for (const char* note : {"OCR unsure of credit", "direction unknown", "AMOUNT NOT READ - x", "amount not read and"}) {
    Statement st = withdrawal_missing();
    st.txns[1]->note = note;
    EXPECT_TRUE(insert_gaps(st).empty()) << note;
  }
  Statement st = withdrawal_missing();
  st.txns[1]->origin = "added";
  EXPECT_TRUE(insert_gaps(st).empty());
}

TEST(InsertGaps, LineWithoutBalanceCarriesTheRunningBalance) {
  Statement st;
  st.opening_balance = d("100.00");
  st.txns = {line(1, "", "10.00", "110.00"), line(2, "", "10.00", ""), line(3, "", "10.00", "140.00")};
  auto placed = insert_gaps(st);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0]->credit.to_string(), "10.00");
  EXPECT_EQ(placed[0]->idx, 200003);
}

TEST(InsertGaps, ABalanceTheNextPrintedBalanceDoesNotFollowGetsNoPlaceholder) {
  // Line 2's balance lost its leading digits (1,100.00 read as 100.00); line
  // 3 prints none and line 4's follows on from the true 1,100.00, not from
  // 100.00: the misread line must stay failing rather than check out beside
  // a placeholder for a withdrawal that never happened.
  Statement st;
  st.opening_balance = d("1000.00");
  st.txns = {line(1, "", "500.00", "1500.00", 1), line(2, "400.00", "", "100.00", 2), line(3, "", "50.00", "", 3),
             line(4, "", "100.00", "1250.00", 4)};
  for (const auto& gap : insert_gaps(st)) EXPECT_NE(gap->idx, 200002);
  EXPECT_EQ(st.txns[1]->idx, 2);
  EXPECT_NE(st.txns[1]->balance_ok, true);

  // When the next printed balance does follow on, the line is right and the gap is real.
  st.txns.back()->balance = d("250.00");
  const auto placed = insert_gaps(st);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0]->idx, 200002);
}

TEST(InsertGaps, OnAScanTheLineAPlaceholderLeadsToIsInReview) {
  // Line 2 of a scan is a withdrawal of 200.00 read as 2.00 (with its balance
  // right): the placeholder takes up the 198.00 and line 2 checks out through
  // it, so the line itself must be in review. A text PDF's values are exact:
  // there the placeholder alone is flagged.
  for (const char* source : {"ocr", "text"}) {
    Statement st;
    st.opening_balance = d("1000.00");
    st.txns = {line(1, "", "500.00", "1500.00", 1), line(2, "2.00", "", "1300.00", 2), line(3, "", "100.00", "1400.00", 3)};
    for (const auto& t : st.txns) t->source = QString::fromLatin1(source);
    ASSERT_EQ(insert_gaps(st).size(), 1u) << source;
    ASSERT_EQ(ids(st), (std::vector<int>{1, 200002, 2, 3})) << source;
    EXPECT_EQ(st.txns[2]->balance_ok, true) << source;
    EXPECT_EQ(st.txns[2]->status, source == std::string_view("ocr") ? "review" : "ok") << source;
    EXPECT_EQ(st.txns[0]->status, "ok") << source;
    EXPECT_EQ(st.txns[3]->status, "ok") << source;
  }
}

TEST(InsertGaps, OnAPageDrawnAsShapesTheLineAPlaceholderLeadsToIsProvenByItsShapes) {
  // Line 2, after a placeholder, reads 2.00 from shapes its page's readings
  // confirm. Its amount is proven only where each of its digits is a shape of
  // a figure the balances prove on the same page (line 3's, between lines 2
  // and 4), and only while the line's amount is the figure those shapes spell.
  struct Case {
    const char* what;
    const char* line2_text;     // line 2's debit cell as the shapes spell it; "" for none confirmed
    const char* line3_text;     // line 3's confirmed credit cell
    int line3_page;
    const char* line2_status;
  };
  const Case cases[] = {
      {"digits proven on the page", "2.00", "120.00", 1, "ok"},
      {"no confirmed shapes", "", "120.00", 1, "review"},
      {"a digit proven nowhere on the page", "2.00", "130.00", 1, "review"},
      {"digits proven on another page only", "2.00", "120.00", 2, "review"},
      {"shapes spell another figure than the line's", "3.00", "120.00", 1, "review"},
  };
  for (const Case& c : cases) {
    Statement st;
    st.opening_balance = d("1000.00");
    st.txns = {line(1, "", "500.00", "1500.00", 1), line(2, "2.00", "", "1300.00", 2),
               line(3, "", "120.00", "1420.00", 3), line(4, "", "100.00", "1520.00", 4)};
    for (const auto& t : st.txns) t->source = QStringLiteral("ocr");
    st.txns[2]->page = st.txns[3]->page = c.line3_page;
    if (*c.line2_text) {
      st.txns[1]->raw.set_text("debit", c.line2_text);
      st.txns[1]->raw.set_text(zel::validate::CONFIRMED_CELLS, "debit");
    }
    st.txns[2]->raw.set_text("credit", c.line3_text);
    st.txns[2]->raw.set_text(zel::validate::CONFIRMED_CELLS, "credit");
    ASSERT_EQ(insert_gaps(st).size(), 1u) << c.what;
    ASSERT_EQ(ids(st), (std::vector<int>{1, 200002, 2, 3, 4})) << c.what;
    EXPECT_EQ(st.txns[1]->status, "review") << c.what;
    EXPECT_EQ(st.txns[2]->status, c.line2_status) << c.what;
  }
}

TEST(InsertGaps, OnAScanALineThatLeavesTheBalanceWhereItWasGetsNoCancellingPlaceholder) {
  // Line 2 of a scan was read twice: its copy repeats the balance 1,300.00, so
  // a placeholder before it would be a deposit of 200.00 cancelling the copy's
  // withdrawal. Only printed totals still short of a deposit of that size prove
  // one; a text PDF's lines are what was printed, and there the gap stands.
  struct Case {
    const char* source;
    std::optional<const char*> printed_credits;
    bool gap;
  };
  for (const Case& c : {Case{"ocr", std::nullopt, false}, Case{"ocr", "600.00", false}, Case{"ocr", "800.00", true},
                        Case{"text", std::nullopt, true}}) {
    Statement st;
    st.opening_balance = d("1000.00");
    st.txns = {line(1, "", "500.00", "1500.00", 1), line(2, "200.00", "", "1300.00", 2),
               line(3, "200.00", "", "1300.00", 2), line(4, "", "100.00", "1400.00", 3)};
    for (const auto& t : st.txns) t->source = QString::fromLatin1(c.source);
    if (c.printed_credits) st.printed.credits = d(*c.printed_credits);
    const auto placed = insert_gaps(st);
    EXPECT_EQ(placed.size(), c.gap ? 1u : 0u) << c.source << " " << c.printed_credits.value_or("-");
    if (!c.gap) {
      EXPECT_NE(st.txns[2]->balance_ok, true) << c.source;
    }
  }
}

TEST(InsertGaps, TwoGapsInListOrderAndEmptyStatements) {
  Statement st;
  st.opening_balance = d("0");
  st.txns = {line(1, "", "10.00", "10.00"), line(2, "", "10.00", "30.00"), line(3, "", "10.00", "40.00"),
             line(4, "", "10.00", "60.00")};
  auto placed = insert_gaps(st);
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(ids(st), (std::vector<int>{1, 200002, 2, 3, 200004, 4}));

  Statement nobal;
  nobal.txns = {line(1, "", "10.00", "")};
  auto old = line(200001, "1.00", "", "");
  old->origin = "gap";
  nobal.txns.push_back(old);
  EXPECT_TRUE(insert_gaps(nobal).empty());
  EXPECT_EQ(ids(nobal), std::vector<int>{1});
  EXPECT_EQ(nobal.quality["lines"], 1);  // the checks ran
}

TEST(InsertGaps, BadDismissedIdLeavesTheStatementUnchanged) {
  Statement st = withdrawal_missing();
  insert_gaps(st);
  const auto before = ids(st);
  EXPECT_THROW(insert_gaps(st, json::array({"x12"})), zel::ValueError);
  EXPECT_THROW(apply_added(st, json::array(), json::array({1.5})), zel::ValueError);
  EXPECT_EQ(ids(st), before);
}

TEST(InsertGaps, WithdrawalNoteUsesWesternGrouping) {
  Statement st;
  st.opening_balance = d("2000000.00");
  st.txns = {line(1, "", "", "765432.50")};
  auto placed = insert_gaps(st);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0]->note,
            "Balance shows a withdrawal of 1,234,567.50 here that was not read - add its details from the PDF");
}

namespace {
json record(int id, const char* date, const char* debit, const char* credit, const char* balance, json before) {
  return json{{"before", before}, {"date", date}, {"narration", "CASH DEP"}, {"ref", ""}, {"debit", debit},
              {"credit", credit}, {"balance", balance}, {"id", id}};
}
}  // namespace

TEST(ApplyAdded, FillsTheGapAndSkipsBadRecords) {
  Statement st = withdrawal_missing();
  json added = json::array({
      record(300001, "02-04-2024", "200.00", "0", "1300.00", 2),
      record(300002, "31-02-2025", "1.00", "0", "", 2),   // no such date
      record(300003, "02-04-2024", "abc", "0", "", 2),    // not a number
      json{{"date", "02-04-2024"}, {"debit", "1"}, {"credit", "0"}, {"id", 300004}},  // no narration
  });
  EXPECT_EQ(apply_added(st, added), 1);
  EXPECT_EQ(ids(st), (std::vector<int>{1, 300001, 2, 3}));
  const StatementTxn& user = *st.txns[1];
  EXPECT_EQ(user.note, "added by you");
  EXPECT_EQ(user.source, "added");
  EXPECT_EQ(user.raw.get("_added"), true);
  EXPECT_EQ(st.txns[2]->balance_ok, true);

  EXPECT_EQ(apply_added(st, json()), 0);  // none: back to the reading plus its placeholder
  EXPECT_EQ(ids(st), (std::vector<int>{1, 200002, 2, 3}));
}

TEST(ApplyAdded, AnchorsBalancesAndOrder) {
  Statement st = withdrawal_missing();
  json added = json::array({
      record(300001, "02-04-2024", "150.00", "0", "", 2),   // no balance: carried through its amounts
      record(300002, "02-04-2024", "0", "0", "0", 17),      // no line 17: goes to the end
      record(300003, "02-04-2024", "1.00", "0", "", 2),
  });
  EXPECT_EQ(apply_added(st, added), 3);
  auto placed = summary(st);
  EXPECT_EQ(ids(st), (std::vector<int>{1, 300001, 300003, 200002, 2, 3, 300002}));
  EXPECT_EQ(placed.first, 1);
  EXPECT_EQ(placed.second.to_string(), "49.00");
  ASSERT_TRUE(st.txns.back()->balance.has_value());
  EXPECT_TRUE(st.txns.back()->balance->is_zero());

  EXPECT_EQ(next_pdf_idx(st, st.txns[3].get()), 2);
  EXPECT_EQ(next_pdf_idx(st, st.txns[1].get()), 2);
  EXPECT_EQ(next_pdf_idx(st, st.txns.back().get()), std::nullopt);
  StatementTxn stranger = *st.txns[0];
  EXPECT_EQ(next_pdf_idx(st, &stranger), std::nullopt);
}

TEST(GapsSummary, CountsAndSums) {
  Statement st;
  EXPECT_EQ(summary(st).first, 0);
  EXPECT_EQ(summary(st).second.to_string(), "0");
  auto w = line(200001, "200.00", "", "");
  auto dpt = line(200002, "", "50.00", "");
  w->origin = dpt->origin = "gap";
  st.txns = {w, line(1, "1", "", ""), dpt};
  EXPECT_EQ(summary(st).first, 2);
  EXPECT_EQ(summary(st).second.to_string(), "250.00");
}

TEST(InsertGaps, ASpreadsheetsMissingLineIsNotCalledAPdfLine) {
  for (const bool sheet : {false, true}) {
    SCOPED_TRACE(sheet ? "sheet" : "pdf");
    Statement st = withdrawal_missing();
    if (sheet)
      for (const auto& t : st.txns) t->source = QStringLiteral("sheet");
    const auto placed = insert_gaps(st);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(read_from(st), sheet ? "the file" : "the PDF");
    EXPECT_EQ(placed[0]->narration, sheet ? "MISSING LINE - not read from the file" : GAP_NARRATION);
    EXPECT_TRUE(placed[0]->note->endsWith(sheet ? "add its details from the file" : "add its details from the PDF"));
    const auto issue = std::find_if(st.issues.begin(), st.issues.end(), [](const auto& i) { return i.code == "gap"; });
    ASSERT_NE(issue, st.issues.end());
    EXPECT_EQ(issue->message, sheet ? "Missing line: a withdrawal of 200.00 was not read from the file - add its details"
                                    : "Missing line: a withdrawal of 200.00 was not read from the PDF (page 1) - add "
                                      "its details");
  }
}

// Four lines a few days apart whose balance carries, then the dates jump and
// the balance breaks, and a last line follows on from the one after the jump.
// Where the jump is a stretch of time the statement does not print, no line
// is missing and none is in review: a warning names the skip. In an ordinary
// break (dates close, a quiet account whose balance carries over as long, a
// page left unread between) the placeholder stands.
TEST(InsertGaps, AStatementThatSkipsAStretchOfTimeLacksNoLine) {
  struct Case {
    const char* what;
    int step_days, jump_days;
    int page_after_jump;
    std::set<int> unread;
    const char* last_balance;
    int placeholders;
    bool skip;
  };
  for (const Case& c : {Case{"a year the statement does not print", 5, 380, 1, {}, "5020.00", 0, true},
                        Case{"dates close", 5, 20, 1, {}, "5020.00", 1, false},
                        Case{"a quiet account", 60, 100, 1, {}, "5020.00", 1, false},
                        Case{"a page unread between", 5, 380, 3, {2}, "5020.00", 1, false},
                        Case{"the balance after it breaks too", 5, 380, 1, {}, "5030.00", 1, false}}) {
    Statement st;
    st.opening_balance = d("1000.00");
    QDate date(2023, 1, 2);
    for (int k = 1; k <= 6; ++k) {
      const char* balances[] = {"1010.00", "1020.00", "1030.00", "1040.00", "5010.00", c.last_balance};
      auto t = line(k, "", "10.00", balances[k - 1]);
      t->date = date;
      if (k >= 5) t->page = c.page_after_jump;
      st.txns.push_back(t);
      date = date.addDays(k == 4 ? c.jump_days : k == 5 ? 1 : c.step_days);
    }
    st.pages_unread = c.unread;
    EXPECT_EQ(insert_gaps(st).size(), std::size_t(c.placeholders)) << c.what;
    const auto skip = std::find_if(st.issues.begin(), st.issues.end(), [](const zel::validate::Issue& i) {
      return i.message.startsWith("The statement skips");
    });
    EXPECT_EQ(skip != st.issues.end(), c.skip) << c.what;
    if (!c.skip) continue;
    EXPECT_EQ(skip->severity, "warning");
    EXPECT_EQ(skip->message, "The statement skips from 17-01-2023 to 01-02-2024: no line is printed between them, and "
                             "the balance does not carry over (difference 3,960.00)");
    for (const auto& t : st.txns) EXPECT_EQ(t->status, "ok") << t->idx;
    EXPECT_FALSE(std::any_of(st.issues.begin(), st.issues.end(),
                             [](const zel::validate::Issue& i) { return i.code == "totals"; }));
  }
}

// Opening 1,000.00; +500 -> 1,500; then a withdrawal of 100 printed above the
// deposit of 1,000 it was booked after (-100 -> 2,400, +1,000 -> 2,500); then
// the line after them. Where the balances prove the swap (the line after
// follows from the first of the two, or none follows), nothing is missing:
// the two lines are in review as printed, and the line after checks out.
// Where the line after follows from the second, the balances prove no swap,
// and the missing line stays found.
TEST(InsertGaps, TwoLinesPrintedInSwappedOrderMissNothing) {
  struct Case {
    const char* what;
    const char* after;  // the balance of a withdrawal of 200 after the two; none when no line follows
    std::vector<int> ids;
    bool swapped;
  };
  for (const Case& c : {Case{"the line after follows from the first", "2200.00", {1, 2, 3, 4}, true},
                        Case{"no line after them", "", {1, 2, 3}, true},
                        Case{"the line after follows from the second", "2300.00", {1, 2, 200003, 3, 4}, false}}) {
    SCOPED_TRACE(c.what);
    Statement st;
    st.opening_balance = d("1000.00");
    st.txns = {line(1, "", "500.00", "1500.00", 1), line(2, "100.00", "", "2400.00", 2),
               line(3, "", "1000.00", "2500.00", 2)};
    if (*c.after) st.txns.push_back(line(4, "200.00", "", c.after, 3));
    insert_gaps(st);
    EXPECT_EQ(ids(st), c.ids);
    if (!c.swapped) continue;
    for (std::size_t k : {1, 2}) {
      EXPECT_EQ(st.txns[k]->status, "review");
      EXPECT_EQ(st.txns[k]->balance_ok, false);
      ASSERT_FALSE(st.txns[k]->issues->isEmpty());
      EXPECT_TRUE(st.txns[k]->issues->at(0).contains("printed in swapped order")) << st.txns[k]->issues->at(0).toStdString();
    }
    if (*c.after) EXPECT_EQ(st.txns[3]->balance_ok, true);
    EXPECT_EQ(st.txns[0]->status, "ok");
  }
}
