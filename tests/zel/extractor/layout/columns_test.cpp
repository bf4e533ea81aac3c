#include <gtest/gtest.h>

#include <QStringList>
#include <optional>

#include "zel/extractor/layout/heading_columns.h"
#include "zel/extractor/layout/heading_search.h"
#include "zel/extractor/layout/missing_columns.h"

using namespace zel::extractor;

namespace {

// A word of a heading line whose box is 10 pt tall, from top.
Word at(const QString& text, double x0, double x1, double top = 100) { return Word{text, x0, x1, top, top + 10}; }

QStringList names(const std::vector<Column>& cols) {
  QStringList out;
  for (const Column& c : cols) out << c.name;
  return out;
}

QStringList labels(const std::vector<Column>& cols) {
  QStringList out;
  for (const Column& c : cols) out << c.label;
  return out;
}

Column col(const QString& name, double x0, double x1, const QString& label = {}) {
  return Column{name, x0, x1, label.isEmpty() ? name : label};
}

}  // namespace

TEST(BuildColumns, WordGapOnOneLine) {
  const auto build = [](double gap) {
    return _build_columns({at("Narration", 30, 80), at("Date", 80 + gap, 100 + gap)});
  };
  EXPECT_EQ(labels(build(4.5)), (QStringList{"Narration Date"}));
  EXPECT_EQ(names(build(4.5)), (QStringList{"narration"}));
  EXPECT_EQ(labels(build(4.6)), (QStringList{"Narration", "Date"}));
  EXPECT_EQ(names(build(4.6)), (QStringList{"narration", "date"}));
  EXPECT_EQ(names(build(4.51)), (QStringList{"narration", "date"}));
  EXPECT_EQ(names(build(0)), (QStringList{"narration"}));
  // Words that overlap on one line never join.
  EXPECT_EQ(names(build(-1)), (QStringList{"narration", "date"}));
  // A known heading printed with wide gaps is joined again (up to 24 pt).
  EXPECT_EQ(labels(_build_columns({at("Txn", 30, 50), at("Date", 74, 95)})), (QStringList{"Txn Date"}));
  EXPECT_EQ(labels(_build_columns({at("Value", 30, 50), at("Date", 60, 80)})), (QStringList{"Value Date"}));
  EXPECT_EQ(names(_build_columns({at("Value", 30, 50), at("Date", 60, 80)})), (QStringList{"value_date"}));
  EXPECT_EQ(names(_build_columns({at("Value", 30, 50), at("Date", 74.1, 95)})),
            (QStringList{"other", "date"}));
}

TEST(BuildColumns, HeadingPrintedApartAroundAMark) {
  // A mark between the parts of a known heading, printed as a label of its
  // own, is no word of it: the parts still join, in ASCII or not.
  const struct {
    const char* mark;
    const char* label;
    const char* name;
  } cases[] = {
      {":", "Value : Date", "value_date"},
      {"\u2014", "Value \u2014 Date", "value_date"},
      {"&", "Value & Date", "value_date"},
  };
  for (const auto& c : cases) {
    const std::vector<Column> cols =
        _build_columns({at("Value", 30, 50), at(QString::fromUtf8(c.mark), 56, 58), at("Date", 64, 84)});
    EXPECT_EQ(labels(cols), (QStringList{QString::fromUtf8(c.label)})) << c.mark;
    EXPECT_EQ(names(cols), (QStringList{QString::fromUtf8(c.name)})) << c.mark;
  }
}

TEST(BuildColumns, TwoLineHeadings) {
  // The lower word starts further left; the label still reads top line first.
  const std::vector<Column> cols = _build_columns({at("Withdrawal", 300, 350, 100), at("Amount", 295, 340, 110)});
  ASSERT_EQ(cols.size(), 1u);
  EXPECT_EQ(cols[0].label, "Withdrawal Amount");
  EXPECT_EQ(cols[0].name, "debit");
  EXPECT_EQ(cols[0].x0, 295);
  EXPECT_EQ(cols[0].x1, 350);
  EXPECT_EQ(cols[0].left, OPEN_LEFT);
  EXPECT_EQ(cols[0].right, OPEN_RIGHT);

  // A word below that only touches a heading does not join it.
  EXPECT_EQ(labels(_build_columns({at("Narration", 100, 160, 100), at("Date", 160, 180, 110)})),
            (QStringList{"Narration", "Date"}));
  EXPECT_EQ(labels(_build_columns({at("Narration", 100, 160, 100), at("Date", 159, 180, 110)})),
            (QStringList{"Narration Date"}));
  // Tops 100.4 and 100.6 round to different lines: the upper comes first whatever the x order.
  EXPECT_EQ(labels(_build_columns({at("Date", 47, 60, 100.4), at("Txn", 30, 45, 100.6)})),
            (QStringList{"Date Txn"}));
  EXPECT_EQ(labels(_build_columns({at("Date", 47, 60, 100.4), at("Txn", 30, 45, 100.5)})),
            (QStringList{"Txn Date"}));
}

TEST(BuildColumns, RuleFragmentsDropped) {
  for (const char* fragment : {"|", "l", "1", "()", "--", "I", "[", "._"}) {
    const std::vector<Column> cols = _build_columns({at("Date", 30, 60), at(fragment, 200, 203)});
    EXPECT_EQ(labels(cols), (QStringList{"Date"})) << fragment;
  }
  EXPECT_EQ(labels(_build_columns({at("Date", 30, 60), at("|||", 200, 203)})), (QStringList{"Date", "|||"}));
  EXPECT_EQ(labels(_build_columns({at("Date", 30, 60), at("|", 200, 202), at("|", 204, 206)})),
            (QStringList{"Date", "| |"}));
}

TEST(BuildColumns, UnnamedLabelsAndSuffixes) {
  // An unnamed label closer than 6 pt joins the column before it, whatever its name.
  EXPECT_EQ(labels(_build_columns({at("Narration", 100, 160), at("Foo", 165.9, 180)})),
            (QStringList{"Narration Foo"}));
  EXPECT_EQ(labels(_build_columns({at("Narration", 100, 160), at("Foo", 166, 180)})),
            (QStringList{"Narration", "Foo"}));
  const std::vector<Column> overlapping = _build_columns({at("Foo", 100, 160, 100), at("Bar", 120, 150, 100)});
  ASSERT_EQ(overlapping.size(), 1u);
  EXPECT_EQ(overlapping[0].label, "Foo Bar");
  EXPECT_EQ(overlapping[0].x1, 150);  // the absorbed label's right end, even when less

  // Unit suffixes fold into an amount column within 30 pt, number suffixes into a reference column.
  EXPECT_EQ(labels(_build_columns({at("Debit", 300, 330), at("(Rs.)", 358, 380)})), (QStringList{"Debit (Rs.)"}));
  EXPECT_EQ(names(_build_columns({at("Debit", 300, 330), at("(Rs.)", 358, 380)})), (QStringList{"debit"}));
  EXPECT_EQ(labels(_build_columns({at("Debit", 300, 330), at("(Rs.)", 360, 380)})),
            (QStringList{"Debit", "(Rs.)"}));
  EXPECT_EQ(labels(_build_columns({at("Narration", 300, 340), at("(Rs.)", 358, 380)})),
            (QStringList{"Narration", "(Rs.)"}));
  EXPECT_EQ(labels(_build_columns({at("Balance", 300, 340), at("Cr", 350, 360)})), (QStringList{"Balance Cr"}));
  EXPECT_EQ(labels(_build_columns({at("Cheque", 100, 140), at("Num.", 150, 170)})), (QStringList{"Cheque Num."}));
  EXPECT_EQ(labels(_build_columns({at("Date", 100, 140), at("No.", 150, 170)})), (QStringList{"Date", "No."}));
}

TEST(BuildColumns, NamesOfRepeatedColumns) {
  EXPECT_EQ(names(_build_columns({at("Date", 30, 50), at("Date", 100, 120), at("Date", 200, 220)})),
            (QStringList{"date", "value_date", "value_date"}));
  EXPECT_EQ(names(_build_columns({at("Value", 30, 50), at("Date", 54, 70), at("Date", 120, 140)})),
            (QStringList{"value_date", "date"}));
  EXPECT_EQ(names(_build_columns({at("Debit", 300, 330), at("Withdrawal", 400, 450)})),
            (QStringList{"debit", "debit"}));
  EXPECT_TRUE(_build_columns({}).empty());
}

TEST(BuildColumns, CutsFromTheHeadings) {
  const std::vector<Column> cols =
      _build_columns({at("Date", 30, 60), at("Narration", 100, 160), at("Debit", 300, 350), at("Credit", 400, 450)});
  ASSERT_EQ(cols.size(), 4u);
  EXPECT_EQ(cols[0].left, OPEN_LEFT);
  EXPECT_EQ(cols[0].right, 98);
  EXPECT_EQ(cols[1].right, 229);
  EXPECT_EQ(cols[2].right, 352);
  EXPECT_EQ(cols[3].right, OPEN_RIGHT);
}

TEST(InferMissingAmountCol, NamesTheOneUnreadAmountHeading) {
  struct Case {
    const char* what;
    std::vector<Column> cols;
    bool synthesize;
    QStringList names;
  };
  const std::vector<Case> cases = {
      {"credit misread between debit and balance",
       {col("narration", 100, 160), col("debit", 300, 340), col("other", 360, 390), col("balance", 400, 450)},
       false,
       {"narration", "debit", "credit", "balance"}},
      {"two unread between debit and balance",
       {col("debit", 300, 340), col("other", 345, 360), col("other", 370, 390), col("balance", 400, 450)},
       false,
       {"debit", "other", "other", "balance"}},
      {"unread right of balance",
       {col("debit", 300, 340), col("balance", 400, 450), col("other", 460, 490)},
       false,
       {"debit", "balance", "other"}},
      {"debit misread between narration and credit",
       {col("narration", 100, 160), col("", 200, 260), col("credit", 300, 340), col("balance", 400, 450)},
       false,
       {"narration", "debit", "credit", "balance"}},
      {"credit right of balance",
       {col("narration", 100, 160), col("other", 200, 260), col("balance", 300, 340), col("credit", 400, 450)},
       false,
       {"narration", "other", "balance", "credit"}},
      {"no balance", {col("debit", 300, 340), col("other", 360, 390)}, true, {"debit", "other"}},
      {"both known",
       {col("debit", 300, 340), col("credit", 350, 390), col("other", 395, 398), col("balance", 400, 450)},
       true,
       {"debit", "credit", "other", "balance"}},
  };
  for (Case c : cases) {
    _infer_missing_amount_col(c.cols, c.synthesize);
    EXPECT_EQ(names(c.cols), c.names) << c.what;
  }
  std::vector<Column> misread = {col("debit", 300, 340), col("other", 360, 390, "Cre0it"), col("balance", 400, 450)};
  _infer_missing_amount_col(misread);
  EXPECT_EQ(misread[1].label, "Cre0it");
}

TEST(InferMissingAmountCol, AddsAnUnreadWithdrawalsColumnWhenAsked) {
  const std::vector<Column> base = {col("narration", 100, 160), col("credit", 300, 340), col("balance", 400, 450)};
  std::vector<Column> cols = base;
  _infer_missing_amount_col(cols);
  EXPECT_EQ(cols, base);
  _infer_missing_amount_col(cols, true);
  ASSERT_EQ(cols.size(), 4u);
  EXPECT_EQ(cols[1], (Column{"debit", 256, 296, "(Withdrawals)"}));  // as wide as credit, 4 pt left of it

  std::vector<Column> narrow = {col("narration", 100, 160), col("credit", 300, 310), col("balance", 400, 450)};
  _infer_missing_amount_col(narrow, true);
  EXPECT_EQ(narrow[1], (Column{"debit", 266, 296, "(Withdrawals)"}));  // at least 30 pt

  // Exactly 10 pt of room between the column before and credit; 9.9 pt is too little.
  std::vector<Column> room = {col("narration", 100, 282), col("credit", 300, 340), col("balance", 400, 450)};
  _infer_missing_amount_col(room, true);
  EXPECT_EQ(room[1], (Column{"debit", 286, 296, "(Withdrawals)"}));
  std::vector<Column> tight = {col("narration", 100, 282.125), col("credit", 300, 340), col("balance", 400, 450)};
  _infer_missing_amount_col(tight, true);
  EXPECT_EQ(names(tight), (QStringList{"narration", "credit", "balance"}));

  std::vector<Column> after_balance = {col("narration", 100, 160), col("balance", 200, 240), col("credit", 300, 340)};
  _infer_missing_amount_col(after_balance, true);
  EXPECT_EQ(after_balance.size(), 3u);
}

namespace {

Line dated_line(double y, const QString& date = "01/01/2025", double date_x1 = 70) {
  return {Word{date, 30, date_x1, y, y + 10}, Word{"UPI", 100, 120, y, y + 10},
          Word{"1,000.00", 410, 450, y, y + 10}};
}
Line amount_line(double y) { return {Word{"x", 100, 120, y, y + 10}, Word{"1,000.00", 410, 450, y, y + 10}}; }

const std::vector<Column> NO_DATE = {col("narration", 100, 160), col("credit", 300, 340), col("balance", 400, 450)};

}  // namespace

TEST(InferMissingDateCol, DatesAtTheLeftOfTheTable) {
  std::vector<Column> cols = NO_DATE;
  _infer_missing_date_col(cols, {dated_line(120), dated_line(140, "2-Jan-25", 68)});
  ASSERT_EQ(cols.size(), 4u);
  EXPECT_EQ(cols[0], (Column{"date", 30, 70, "(Date)"}));

  const auto added = [](const std::vector<Line>& below) {
    std::vector<Column> c = NO_DATE;
    _infer_missing_date_col(c, below);
    return c.size() == 4;
  };
  EXPECT_FALSE(added({dated_line(120)}));
  EXPECT_FALSE(added({}));
  EXPECT_TRUE(added({dated_line(120), dated_line(140, "02/01/2025", 104)}));
  EXPECT_FALSE(added({dated_line(120), dated_line(140, "02/01/2025", 104.1)}));
  // 2 dates and 4 amount lines suffice, 2 and 5 do not; lines without an amount do not count.
  const Line note = {Word{"Note", 30, 60, 200, 210}};
  EXPECT_TRUE(added({dated_line(120), dated_line(140), amount_line(160), amount_line(180), note}));
  EXPECT_FALSE(added({dated_line(120), dated_line(140), amount_line(160), amount_line(180), amount_line(200)}));
  // A date printed as separate words is not one date word.
  const Line split = {Word{"01", 30, 40, 120, 130}, Word{"Jan", 42, 55, 120, 130}, Word{"2025", 57, 70, 120, 130},
                      Word{"1,000.00", 410, 450, 120, 130}};
  EXPECT_FALSE(added({split, dated_line(140)}));
  // The leftmost word counts, not the first listed.
  const Line unordered = {Word{"UPI", 100, 120, 120, 130}, Word{"03/01/2025", 30, 70, 120, 130}};
  EXPECT_TRUE(added({unordered, dated_line(140)}));
}

TEST(InferMissingDateCol, ATitleNamingNoFieldOverTheDatesIsTheDateColumn) {
  // "Transaction" whose "Date" stands too far below to join it, over the dates.
  std::vector<Column> cols = NO_DATE;
  cols.insert(cols.begin(), col("other", 28, 75, "Transaction"));
  _infer_missing_date_col(cols, {dated_line(120), dated_line(140)});
  EXPECT_EQ(names(cols), (QStringList{"date", "narration", "credit", "balance"}));
  EXPECT_EQ(cols[0], (Column{"date", 28, 75, "Transaction"}));

  // One beside the dates stays as it is, and the dates get a column of their own.
  std::vector<Column> beside = NO_DATE;
  beside.insert(beside.begin(), col("other", 75, 95, "Type"));
  _infer_missing_date_col(beside, {dated_line(120), dated_line(140)});
  EXPECT_EQ(names(beside), (QStringList{"date", "other", "narration", "credit", "balance"}));
}

// Dates of three words after a serial number, under a "Transaction" title
// beside "Transaction Details": the title is the date column, whether or
// not the serial's faint "#" heading was read. A title the heading does not
// name over the serial numbers leaves the heading to its lines' own titles,
// and without a serial number a date of three words starting the line is none.
TEST(InferMissingDateCol, DatesOfThreeWordsAfterASerialNumberAreTheDateColumn) {
  const auto row = [](double y, const QString& serial) {
    Line line;
    double x = 30;
    if (!serial.isEmpty()) {
      line.push_back(Word{serial, 30, 36, y, y + 10});
      x = 45;
    }
    for (const QString& w : {QStringLiteral("20"), QStringLiteral("May"), QStringLiteral("2022")}) {
      line.push_back(Word{w, x, x + 12, y, y + 10});
      x += 15;
    }
    line.push_back(Word{"NEFT", 100, 120, y, y + 10});
    line.push_back(Word{"1,000.00", 410, 450, y, y + 10});
    return line;
  };
  const struct {
    const char* what;
    std::optional<Column> over_serial;
    QString serial;
    bool date;
  } cases[] = {
      {"the serial heading read", col("serial", 28, 36, "#"), "1", true},
      {"the serial heading lost", std::nullopt, "1", true},
      {"a title not named over the serial numbers", col("other", 28, 40, "Serial"), "1", false},
      {"no serial at all", std::nullopt, "", false},
  };
  for (const auto& c : cases) {
    std::vector<Column> cols = NO_DATE;
    cols.insert(cols.begin(), col("other", 44, 80, "Transaction"));
    if (c.over_serial) cols.insert(cols.begin(), *c.over_serial);
    _infer_missing_date_col(cols, {row(120, c.serial), row(140, c.serial)});
    EXPECT_EQ(names(cols).contains(QStringLiteral("date")), c.date) << c.what;
    // The serial numbers keep a column of their own, read or guessed.
    if (c.date) EXPECT_EQ(cols.front().name, QStringLiteral("serial")) << c.what;
  }
}

namespace {

// A table row: date, narration, an amount right-aligned at 390 or 470, the balance at 560.
Line money_row(double y, const QString& amount, bool second_column, const QString& balance) {
  const double amount_x1 = second_column ? 470 : 390;
  return {Word{"01/01/2025", 30, 70, y, y + 10}, Word{"UPI", 100, 120, y, y + 10},
          Word{amount, amount_x1 - 40, amount_x1, y, y + 10}, Word{balance, 510, 560, y, y + 10}};
}

}  // namespace

TEST(InferAmountColsFromRows, TheRowsTellWhichColumnLowersTheBalance) {
  // Deposits printed first: 1,000.00 in, then 200.00 and 300.00 out.
  const std::vector<Line> rows = {money_row(120, "1,000.00", false, "6,000.00"),
                                  money_row(140, "200.00", true, "5,800.00"),
                                  money_row(160, "300.00", true, "5,500.00")};
  const auto read = [&rows](std::vector<Column> cols, std::size_t n = 3) {
    _infer_amount_cols_from_rows(cols, std::vector<Line>(rows.begin(), rows.begin() + qsizetype(n)));
    return names(cols);
  };
  const auto heading = [](const char* first, const char* second, const char* last = "balance") {
    return std::vector<Column>{col("date", 30, 50), col("narration", 100, 140), col(first, 350, 390),
                               col(second, 430, 470), col(last, 510, 560)};
  };
  EXPECT_EQ(read(heading("other", "other")), (QStringList{"date", "narration", "credit", "debit", "balance"}));
  EXPECT_EQ(read(heading("credit", "other")), (QStringList{"date", "narration", "credit", "debit", "balance"}));
  // A named column the rows contradict, or one row that tells, leaves the heading as it is.
  EXPECT_EQ(read(heading("debit", "other")), (QStringList{"date", "narration", "debit", "other", "balance"}));
  EXPECT_EQ(read(heading("other", "other"), 2), (QStringList{"date", "narration", "other", "other", "balance"}));

  // Beside a withdrawal and a deposit, the column after both whose numbers move by their amounts.
  EXPECT_EQ(read(heading("credit", "debit", "other")),
            (QStringList{"date", "narration", "credit", "debit", "balance"}));
  EXPECT_EQ(read(heading("debit", "credit", "other")), (QStringList{"date", "narration", "debit", "credit", "other"}));
}

namespace {

Line heading_line(double y, const std::vector<std::pair<QString, double>>& words) {
  Line line;
  for (const auto& [text, x0] : words) line.push_back(Word{text, x0, x0 + 6.0 * text.size(), y, y + 10});
  return line;
}

const std::vector<std::pair<QString, double>> BANK_HEADING = {
    {"Date", 30}, {"Narration", 100}, {"Withdrawal", 300}, {"Deposit", 390}, {"Balance", 470}};

}  // namespace

TEST(TryHeader, OneLineHeading) {
  const std::vector<Line> lines = {heading_line(100, BANK_HEADING)};
  const std::optional<HeaderFound> found = _try_header(lines, 0);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->last, 0u);
  EXPECT_EQ(names(found->cols), (QStringList{"date", "narration", "debit", "credit", "balance"}));
}

TEST(TryHeader, TwoLineHeadingsAndTheMergeDistance) {
  const Line upper =
      heading_line(100, {{"Txn", 30}, {"Narration", 100}, {"Withdrawal", 300}, {"Deposit", 390}, {"Closing", 470}});
  const auto lower = [](double y) {
    return heading_line(y, {{"Date", 30}, {"Amount", 300}, {"Amount", 390}, {"Balance", 470}});
  };
  std::optional<HeaderFound> found = _try_header({upper, lower(110)}, 0);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->last, 1u);
  EXPECT_EQ(labels(found->cols),
            (QStringList{"Txn Date", "Narration", "Withdrawal Amount", "Deposit Amount", "Closing Balance"}));
  EXPECT_TRUE(_try_header({upper, lower(115.9)}, 0));
  // Farther below, a line of the titles' wrapped ends still joins them, up to 2.5 letter heights away; one with a
  // word under no title does not.
  EXPECT_TRUE(_try_header({upper, lower(124.9)}, 0));
  EXPECT_FALSE(_try_header({upper, lower(125)}, 0));
  Line stray = lower(116);
  stray.push_back(Word{QStringLiteral("Ref"), 200, 218, 116, 126});
  EXPECT_FALSE(_try_header({upper, stray}, 0));
  EXPECT_FALSE(_try_header({upper}, 0));
}

TEST(BuildColumns, TitlesSqueezedTogetherThatSayTheSameWordStayApart) {
  EXPECT_EQ(labels(_build_columns({at("Transaction", 100, 150), at("Transaction", 154, 204), at("Cheque", 208, 240)})),
            (QStringList{"Transaction", "Transaction Cheque"}));
  EXPECT_EQ(labels(_build_columns({at("Txn", 100, 118), at("Date", 121, 141)})), (QStringList{"Txn Date"}));
}

TEST(TryHeader, EqualScoresKeepTheFirstLine) {
  const std::vector<Line> lines = {heading_line(100, BANK_HEADING), heading_line(110, {{"Page", 100}})};
  const std::optional<HeaderFound> found = _try_header(lines, 0);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->last, 0u);
  EXPECT_EQ(labels(found->cols)[1], "Narration");
}

TEST(TryHeader, TitleAboveAOneLineHeading) {
  // Each title word lies over a heading, so merging would change no field.
  const Line title = heading_line(100, {{"Account", 30}, {"Holder", 100}, {"MR", 300}});
  const std::vector<Line> lines = {title, heading_line(112, BANK_HEADING)};
  EXPECT_FALSE(_try_header(lines, 0));
  EXPECT_TRUE(_no_merge(lines, 0, 5));
  const std::optional<HeaderFound> found = _try_header(lines, 1);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->last, 1u);
  EXPECT_EQ(labels(found->cols)[0], "Date");

  // A line with fewer than two lettered words is merged into the heading.
  const std::vector<Line> lone = {heading_line(100, {{"Statement", 100}, {"12", 300}}),
                                  heading_line(112, BANK_HEADING)};
  const std::optional<HeaderFound> merged = _try_header(lone, 0);
  ASSERT_TRUE(merged);
  EXPECT_EQ(merged->last, 1u);
  EXPECT_EQ(labels(merged->cols)[1], "Statement Narration");
}

TEST(TryHeader, Rejections) {
  struct Case {
    const char* what;
    std::vector<std::pair<QString, double>> words;
  };
  const std::vector<Case> cases = {
      {"an amount with two decimals",
       {{"Date", 30}, {"Narration", 100}, {"Withdrawal", 300}, {"Deposit", 390}, {"Balance", 470}, {"1,234.00", 540}}},
      {"two words", {{"Debit", 300}, {"Credit", 390}}},
      {"two balance columns", {{"Date", 30}, {"Debit", 300}, {"Balance", 390}, {"Balance", 470}}},
      {"two debit columns", {{"Date", 30}, {"Debit", 300}, {"Withdrawal", 390}, {"Balance", 470}}},
      {"no date and nothing dated below", {{"Narration", 100}, {"Debit", 300}, {"Credit", 390}, {"Balance", 470}}},
      {"no amount columns", {{"Date", 30}, {"Narration", 100}, {"Type", 300}}},
  };
  for (const Case& c : cases) EXPECT_FALSE(_try_header({heading_line(100, c.words)}, 0)) << c.what;

  // A merged pair is rejected when its second line carries an amount; line i alone stays.
  const std::vector<Line> lines = {heading_line(100, BANK_HEADING), heading_line(110, {{"1,234.00", 470}})};
  const std::optional<HeaderFound> found = _try_header(lines, 0);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->last, 0u);
}

TEST(TryHeader, SchedulesValueDatesAndUnreadHeadings) {
  const std::optional<HeaderFound> loan =
      _try_header({heading_line(100, {{"Date", 30}, {"EMI", 100}, {"Principal", 200}, {"Interest", 300}})}, 0);
  ASSERT_TRUE(loan);
  EXPECT_EQ(names(loan->cols), (QStringList{"date", "emi", "principal", "interest"}));

  const std::optional<HeaderFound> value_dated = _try_header(
      {heading_line(100, {{"Value Date", 30}, {"Narration", 100}, {"Debit", 300}, {"Credit", 390}, {"Balance", 470}})},
      0);
  ASSERT_TRUE(value_dated);
  EXPECT_EQ(names(value_dated->cols)[0], "date");
  EXPECT_EQ(value_dated->cols[0].label, "Value Date");

  // Date and withdrawal headings not read; dated amount lines below.
  const std::vector<Line> lines = {heading_line(100, {{"Narration", 100}, {"Deposit", 300}, {"Balance", 400}}),
                                   dated_line(120), dated_line(140), dated_line(160)};
  const std::optional<HeaderFound> found = _try_header(lines, 0);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->last, 0u);
  EXPECT_EQ(labels(found->cols), (QStringList{"(Date)", "Narration", "(Withdrawals)", "Deposit", "Balance"}));
  EXPECT_EQ(names(found->cols), (QStringList{"date", "narration", "debit", "credit", "balance"}));
  // Without the dated lines the heading is no heading.
  EXPECT_FALSE(_try_header({lines[0]}, 0));
}

TEST(TryHeader, TheDatesMayStartSomeLinesBelow) {
  // A title's far line, a line of units, a brought-forward row, and narrations wrapped over three lines.
  const Line heading = heading_line(100, {{"Narration", 100}, {"Withdrawal", 300}, {"Deposit", 390}, {"Balance", 470}});
  std::vector<Line> lines = {heading, heading_line(125, {{"Date", 40}}), heading_line(135, {{"(INR)", 470}}),
                             amount_line(145)};
  for (double y : {160.0, 220.0, 280.0}) {
    lines.push_back(dated_line(y));
    lines.push_back(heading_line(y + 10, {{"IMPS", 100}}));
    lines.push_back(heading_line(y + 20, {{"REF", 100}}));
  }
  const std::optional<HeaderFound> found = _try_header(lines, 0);
  ASSERT_TRUE(found);
  EXPECT_EQ(names(found->cols), (QStringList{"date", "narration", "debit", "credit", "balance"}));
  // The first of them alone do not show the dates.
  lines.resize(7);
  EXPECT_FALSE(_try_header(lines, 0));
}

TEST(TryHeader, TitlesGoingOnBelowAreNamedByTheirOwnWordsNotByTheRows) {
  // "Transaction" over "Debit" and over "Credit": the rows would name the amount columns of the upper line
  // alone as well, but the line below names them.
  const std::vector<Line> lines = {
      heading_line(100, {{"Date", 30}, {"Narration", 100}, {"Transaction", 350}, {"Transaction", 430},
                         {"Balance", 510}}),
      heading_line(110, {{"Debit", 350}, {"Credit", 430}}), money_row(130, "1,000.00", false, "6,000.00"),
      money_row(150, "200.00", true, "5,800.00"), money_row(170, "300.00", true, "5,500.00")};
  const std::optional<HeaderFound> found = _try_header(lines, 0);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->last, 1u);
  EXPECT_EQ(labels(found->cols)[2], "Transaction Debit");
}

TEST(TryHeader, TwoLabelsMakeAHeadingWhenTheDatesStandBelow) {
  // The fewest labels a heading can print: deposit and balance; the date and
  // withdrawal columns come from the dated lines below.
  const Line heading = heading_line(100, {{"Deposit", 300}, {"Amount", 345}, {"Balance", 420}});
  const std::optional<HeaderFound> found = _try_header({heading, dated_line(120), dated_line(140)}, 0);
  ASSERT_TRUE(found);
  EXPECT_EQ(labels(found->cols), (QStringList{"(Date)", "(Withdrawals)", "Deposit Amount", "Balance"}));
}
