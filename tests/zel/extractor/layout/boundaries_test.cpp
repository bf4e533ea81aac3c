#include <gtest/gtest.h>

#include "zel/extractor/layout/amount_words.h"
#include "zel/extractor/layout/boundaries.h"
#include "zel/extractor/layout/boundary_refine.h"
#include "zel/pycompat/pyre.h"

using namespace zel::extractor;

namespace {

Word word(const QString& text, double x0, double x1, double top = 100, double bottom = 110) {
  return Word{text, x0, x1, top, bottom};
}

Column col(const QString& name, double x0, double x1) { return Column{name, x0, x1, name}; }

// Columns with their cuts given: cuts[k] is the cut between column k and k+1.
std::vector<Column> cut_columns(std::vector<Column> cols, const std::vector<double>& cuts) {
  for (std::size_t k = 0; k < cuts.size(); ++k) {
    cols[k].right = cuts[k];
    cols[k + 1].left = cuts[k];
  }
  cols.front().left = OPEN_LEFT;
  cols.back().right = OPEN_RIGHT;
  return cols;
}

std::vector<double> cuts_of(const std::vector<Column>& cols) {
  std::vector<double> cuts;
  for (std::size_t k = 0; k + 1 < cols.size(); ++k) {
    EXPECT_EQ(cols[k].right, cols[k + 1].left);
    cuts.push_back(cols[k].right);
  }
  return cuts;
}

double cut_after_setting(std::vector<Column> cols, const std::vector<Line>& body = {}) {
  _set_boundaries(cols, body);
  return cols[0].right;
}

}  // namespace

TEST(SetBoundaries, CutsFromHeadingsAlone) {
  struct Case {
    const char* what;
    std::vector<Column> cols;
    double cut;
  };
  const std::vector<Case> cases = {
      {"text then amount", {col("narration", 100, 160), col("debit", 300, 350)}, 229},
      {"amount then amount", {col("debit", 300, 350), col("credit", 400, 450)}, 352},
      {"amount then text", {col("amount", 400, 450), col("drcr", 460, 480)}, 455},
      {"amount then a far text", {col("amount", 400, 450), col("drcr", 600, 620)}, 525},
      {"amount then a close text", {col("amount", 400, 450), col("drcr", 451, 480)}, 452},
      {"text then text", {col("date", 30, 60), col("narration", 100, 160)}, 98},
      {"text then a close amount", {col("narration", 100, 160), col("debit", 120, 170)}, 139},
      {"schedule amounts count as text", {col("principal", 300, 350), col("interest", 400, 450)}, 398},
  };
  for (const Case& c : cases) EXPECT_EQ(cut_after_setting(c.cols), c.cut) << c.what;
}

TEST(SetBoundaries, SortsColumnsAndOpensTheOuterCuts) {
  std::vector<Column> cols = {col("debit", 300, 350), col("date", 30, 60), col("narration", 100, 160),
                              col("other", 100, 120)};
  _set_boundaries(cols);
  ASSERT_EQ(cols.size(), 4u);
  EXPECT_EQ(cols[0].name, "date");
  EXPECT_EQ(cols[1].name, "narration");  // equal x0 keeps the given order
  EXPECT_EQ(cols[2].name, "other");
  EXPECT_EQ(cols[3].name, "debit");
  EXPECT_EQ(cols.front().left, OPEN_LEFT);
  EXPECT_EQ(cols.back().right, OPEN_RIGHT);
  EXPECT_EQ(cuts_of(cols), (std::vector<double>{98, 98, 209}));

  std::vector<Column> one = {col("narration", 100, 160)};
  _set_boundaries(one);
  EXPECT_EQ(one[0].left, OPEN_LEFT);
  EXPECT_EQ(one[0].right, OPEN_RIGHT);

  std::vector<Column> none;
  _set_boundaries(none, {{word("01/01/2025", 30, 60), word("100.00", 300, 330)}});
  EXPECT_TRUE(none.empty());
}

TEST(SetBoundaries, MeasuredAmountEdges) {
  const std::vector<Column> narration_debit = {col("narration", 100, 160), col("debit", 300, 350)};
  // Amounts measured from 262: the cut lies just left of them.
  EXPECT_EQ(cut_after_setting(narration_debit, {{word("01/01/2025", 100, 140), word("1,234.56", 262, 340)}}), 261);
  // An amount reaching far left: never closer than 10 pt to the text heading's start.
  EXPECT_EQ(cut_after_setting(narration_debit, {{word("1,234.56", 105, 340)}}), 110);
  // Right edges counted from 40 pt left of the heading's end to 25 pt right of it, both included.
  EXPECT_EQ(cut_after_setting(narration_debit, {{word("9.00", 280, 310)}}), 279);
  EXPECT_EQ(cut_after_setting(narration_debit, {{word("9.00", 280, 309.9)}}), 229);
  EXPECT_EQ(cut_after_setting(narration_debit, {{word("9.00", 340, 375)}}), 339);
  EXPECT_EQ(cut_after_setting(narration_debit, {{word("9.00", 340, 375.1)}}), 229);
  // ... and never right of the next column's heading start.
  EXPECT_EQ(cut_after_setting({col("narration", 100, 160), col("debit", 300, 350), col("credit", 370, 420)},
                              {{word("9.00", 340, 372)}}),
            229);
  // Only amount words with two decimals count; blanks inside a word are ignored.
  EXPECT_EQ(cut_after_setting(narration_debit, {{word("1,234.5", 262, 340)}}), 229);
  EXPECT_EQ(cut_after_setting(narration_debit, {{word("1,234.56 DR", 262, 340)}}), 261);

  const std::vector<Column> debit_credit = {col("debit", 300, 350), col("credit", 400, 450)};
  EXPECT_EQ(cut_after_setting(debit_credit, {{word("500.00", 352.5, 450)}}), 351.5);
  // 350.5 - 1 is not right of the debit heading: the cut stays at 352 (words
  // fill the strip between the heading centres, so refinement keeps it too).
  EXPECT_EQ(cut_after_setting(debit_credit, {{word("500.00", 350.5, 450), word("x", 320, 351)}}), 352);
}

TEST(AmountWord, TwoDecimalAmounts) {
  for (const char* yes : {"1,234.56", "(1,234.56)", "-1,234.56", "1,234.56Cr", "1,234.56dr", "0.50", "12,34,567.00"})
    EXPECT_TRUE(zel::pyre::match(AMOUNT_WORD, yes)) << yes;
  for (const char* no : {"1,234.5", "1234", "12.345", "1,234.56 DR", "Rs.100.00", ".50", "1,234.56CR."})
    EXPECT_FALSE(zel::pyre::match(AMOUNT_WORD, no)) << no;
}

// The walk over the characters answers as the pattern it replaced does, on
// any script's digits, characters beyond 16 bits and broken UTF-16.
TEST(TwoDecimals, AnswersAsThePatternDoes) {
  static const QRegularExpression pattern = zel::pyre::compile(QStringLiteral(R"(\d[\d,]*\.\d\d)"));
  const QChar lone_high(char16_t(0xD835)), lone_low(char16_t(0xDFCE));
  const QString math_seven = QString::fromUcs4(U"\U0001D7D5");  // a decimal digit beyond 16 bits
  const struct {
    QString text;
    bool found;
  } cases[] = {
      {"1,234.56", true},
      {"Total 1,234.56 Cr", true},
      {"12.345", true},
      {"1,,2.00", true},
      {"a1.23b", true},
      {"x.12 3.4 5,.678", true},
      {QString::fromUtf8("\u0967\u0968.\u0969\u096a"), true},  // Devanagari digits
      {"7." + math_seven + math_seven, true},
      {math_seven + ".12", true},
      {"1.2", false},
      {",.12", false},
      {".12", false},
      {"1.2.34", true},
      {"1. 23", false},
      {"Rs.", false},
      {"no full stop 1234", false},
      {"1.23" + QString(lone_high), false},
      {QString(lone_low) + "1.23", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(has_two_decimals(c.text), c.found) << qPrintable(c.text);
    EXPECT_EQ(zel::pyre::search(pattern, c.text).has_value(), c.found) << qPrintable(c.text);
  }
}

TEST(BodyLines, WrappedLinesFootersAndGaps) {
  const Line heading_note = {word("Statement", 30, 90, 80, 90)};
  const Line txn = {word("01/01/2025", 30, 60, 100, 110), word("UPI", 100, 120, 100, 110),
                    word("10.00", 300, 330, 100, 110)};
  const auto wrapped_at = [](double y, double right = 150) { return Line{word("more", 100, right, y - 5, y + 5)}; };

  // Exactly 22 pt below the last kept line is kept; 22.1 pt is not.
  EXPECT_EQ(_body_lines({heading_note, txn, wrapped_at(127)}).size(), 2u);
  EXPECT_EQ(_body_lines({heading_note, txn, wrapped_at(127.1)}).size(), 1u);
  // Each kept line moves the reference down; dropped lines do not.
  EXPECT_EQ(_body_lines({txn, wrapped_at(127), wrapped_at(149)}).size(), 3u);
  const std::vector<Line> after_gap = _body_lines({txn, wrapped_at(150), wrapped_at(160), txn});
  ASSERT_EQ(after_gap.size(), 2u);
  EXPECT_EQ(after_gap[0], txn);
  EXPECT_EQ(after_gap[1], txn);

  // A line reaching into the amount columns is a footer; ending exactly at the limit is not.
  EXPECT_EQ(_body_lines({txn, wrapped_at(115, 298)}, 298.0).size(), 2u);
  EXPECT_EQ(_body_lines({txn, wrapped_at(115, 298.5)}, 298.0).size(), 1u);
  EXPECT_EQ(_body_lines({txn, wrapped_at(115, 298.5)}).size(), 2u);

  // A line with an amount anywhere, or a date at its very start, starts keeping.
  const Line amount_only = {word("Total", 100, 130), word("1,000.00", 300, 340)};
  const Line date_inside = {word("on", 100, 110), word("01/01/2025", 120, 160)};
  EXPECT_EQ(_body_lines({amount_only}).size(), 1u);
  EXPECT_TRUE(_body_lines({date_inside, heading_note}).empty());
}

TEST(Gutters, EmptyStripsBetweenWords) {
  using Strips = std::vector<std::pair<double, double>>;
  EXPECT_EQ(_gutters({}, 10, 50), (Strips{{10, 50}}));
  EXPECT_EQ(_gutters({}, 50, 50), Strips{});
  EXPECT_EQ(_gutters({}, 60, 50), Strips{});
  const std::vector<Line> lines = {{word("a", 20, 30), word("b", 30, 40)}, {word("c", 45, 47), word("d", 70, 80)}};
  EXPECT_EQ(_gutters(lines, 10, 100), (Strips{{10, 20}, {40, 45}, {47, 70}, {80, 100}}));
  // A word starting left of lo leaves no strip at lo; one reaching past hi none at hi.
  EXPECT_EQ(_gutters(lines, 25, 75), (Strips{{40, 45}, {47, 70}}));
  // Words that only touch the range are outside it.
  EXPECT_EQ(_gutters(lines, 30, 45), (Strips{{40, 45}}));
}

namespace {

// narration 100-160 and debit 300-350: heading centres 130 and 325.
std::vector<Column> narration_debit(double cut = 229) {
  return cut_columns({col("narration", 100, 160), col("debit", 300, 350)}, {cut});
}
const std::vector<Line> ONE_TXN = {{word("01/01/2025", 100, 140), word("500.00", 320, 350)}};

double refined(std::vector<Column> cols, const std::vector<Line>& body, const std::vector<VRule>& rules = {},
               bool page_rules_ok = false) {
  _refine_boundaries(cols, body, rules, page_rules_ok);
  return cols[0].right;
}

}  // namespace

TEST(RefineBoundaries, PrintedBordersBetweenTheHeadingCentres) {
  const auto rule = [](double x) { return VRule{x, 0, 800}; };
  EXPECT_EQ(refined(narration_debit(), ONE_TXN, {rule(250)}), 250);
  EXPECT_EQ(refined(narration_debit(), ONE_TXN, {rule(200), rule(235)}), 235);  // nearer the old cut
  EXPECT_EQ(refined(narration_debit(), ONE_TXN, {rule(218), rule(240)}), 218);  // equally near: the left one
  EXPECT_EQ(refined(narration_debit(), ONE_TXN, {rule(130), rule(325)}), 229);  // at a centre: not between
  EXPECT_EQ(refined(narration_debit(), ONE_TXN, {rule(131)}), 131);
}

TEST(RefineBoundaries, BordersMustRunAlongsideTheData) {
  // Data 200 pt tall: a border must overlap it by more than 20 pt.
  const std::vector<Line> tall = {{word("01/01/2025", 100, 140, 100, 110), word("5.00", 320, 350, 100, 110)},
                                  {word("02/01/2025", 100, 140, 290, 300), word("6.00", 320, 350, 290, 300)}};
  EXPECT_EQ(refined(narration_debit(), tall, {{250, 280, 300}}), 229);
  EXPECT_EQ(refined(narration_debit(), tall, {{250, 279.5, 300}}), 250);
  // Data 30 pt tall: more than half of it.
  const std::vector<Line> short_body = {{word("01/01/2025", 100, 140, 100, 110), word("5.00", 320, 350, 100, 110)},
                                        {word("02/01/2025", 100, 140, 120, 130), word("6.00", 320, 350, 120, 130)}};
  EXPECT_EQ(refined(narration_debit(), short_body, {{250, 100, 115}}), 229);
  EXPECT_EQ(refined(narration_debit(), short_body, {{250, 100, 115.5}}), 250);
  // Borders of a box above the table do not count ...
  const std::vector<VRule> above = {{250, 0, 50}, {500, 0, 50}, {600, 0, 50}};
  EXPECT_EQ(refined(narration_debit(), ONE_TXN, above), 229);
  // ... unless they come from a scanned page's image and there are at least 3.
  EXPECT_EQ(refined(narration_debit(), ONE_TXN, above, true), 250);
  EXPECT_EQ(refined(narration_debit(), ONE_TXN, {{250, 0, 50}, {500, 0, 50}}, true), 229);
}

TEST(RefineBoundaries, WordOnTheWrongSideMovesTheCutToTheWidestStrip) {
  // narration 100-160 and balance 400-450 (centres 130 and 425), cut at 200; the
  // narration's last word lies right of the cut but lines up with the narration.
  std::vector<Column> cols = cut_columns({col("narration", 100, 160), col("balance", 400, 450)}, {200});
  const std::vector<Line> body = {
      {word("01/01/2025", 100, 140), word("GROCERIES", 210, 245), word("1,000.00", 410, 450)}};
  EXPECT_EQ(refined(cols, body), 327.5);  // strips (140, 210) and (245, 410)

  // A payee name left of the date|narration cut that lines up with the narration.
  std::vector<Column> dated = cut_columns({col("date", 30, 60), col("narration", 100, 160)}, {98});
  const std::vector<Line> payee = {{word("01/01/25", 30, 55), word("AMAZON", 70, 95), word("UPI", 100, 120)}};
  EXPECT_EQ(refined(dated, payee), 62.5);  // strips (55, 70), (95, 100), (120, 130)
}

TEST(RefineBoundaries, StraddlingWordsAndStripChoice) {
  const auto debit_credit = [](double cut) {
    return cut_columns({col("debit", 300, 350), col("credit", 400, 450)}, {cut});
  };
  // Centres 325 and 425.
  EXPECT_EQ(refined(debit_credit(352), {{word("12,345.00", 340, 360)}}), 392.5);
  EXPECT_EQ(refined(debit_credit(352), {{word("2,345.00", 300, 352.5)}}), 352);  // only 0.5 pt past
  EXPECT_DOUBLE_EQ(refined(debit_credit(352), {{word("2,345.00", 300, 352.51)}}), (352.51 + 425) / 2);
  // Contradicted, but no strip of 2 pt: the cut stays.
  EXPECT_EQ(refined(debit_credit(352), {{word("12,345.00", 324, 360), word("x", 361.95, 426)}}), 352);
  EXPECT_EQ(refined(debit_credit(352), {{word("12,345.00", 324, 360), word("x", 362, 426)}}), 361);

  const auto narration_balance = [](double cut) {
    return cut_columns({col("narration", 100, 160), col("balance", 400, 450)}, {cut});
  };
  // Equally wide strips: the one nearer the cut ...
  const std::vector<Line> near = {{word("01/01/2025", 100, 150), word("AB", 190, 230), word("CD", 270, 300),
                                   word("EF", 340, 360), word("1.00", 400, 430)}};
  EXPECT_EQ(refined(narration_balance(215), near), 250);  // (150, 190), (230, 270) ... all 40 wide
  // ... and of equally near ones the left.
  const std::vector<Line> even = {{word("01/01/2025", 100, 150), word("AB", 190, 210), word("CD", 250, 300),
                                   word("EF", 340, 360), word("1.00", 400, 430)}};
  EXPECT_EQ(refined(narration_balance(200), even), 170);
}

TEST(RefineBoundaries, OnlyWordsBetweenTheHeadingCentresAreJudgedBySide) {
  // The cut lies left of the narration heading's centre (130): a word left of
  // that centre but right of the cut is not judged.
  EXPECT_EQ(refined(narration_debit(110), {{word("AB", 112, 120), word("500.00", 320, 350)}}), 110);
}

TEST(RefineBoundaries, FootersAcrossTheAmountColumnsAreNotMeasured) {
  // A line without date or amount that reaches past 2 pt left of the first
  // amount heading is a footer: it would run through the cut.
  const Line footer = {word("Registered", 150, 200, 115, 125), word("Office", 205, 299, 115, 125)};
  EXPECT_EQ(refined(narration_debit(), {ONE_TXN[0], footer}), 229);
  const Line wrapped = {word("Registered", 150, 200, 115, 125), word("Office", 205, 298, 115, 125)};
  EXPECT_EQ(refined(narration_debit(), {ONE_TXN[0], wrapped}), 309);  // strips (140, 150), (298, 320)
}

TEST(RefineBoundaries, NothingToMeasureOrNoPair) {
  const std::vector<Line> no_txn = {{word("Page", 100, 130), word("1", 140, 145)}};
  EXPECT_EQ(refined(narration_debit(), no_txn, {{250, 0, 800}}), 229);
  std::vector<Column> one = cut_columns({col("narration", 100, 160)}, {});
  _refine_boundaries(one, ONE_TXN, {{250, 0, 800}});
  EXPECT_EQ(one[0].left, OPEN_LEFT);
  EXPECT_EQ(one[0].right, OPEN_RIGHT);
}

TEST(RefineBoundaries, EachPairIsDecidedOnItsOwn) {
  // date | narration | debit, a border between each pair's centres.
  std::vector<Column> cols =
      cut_columns({col("date", 30, 60), col("narration", 100, 160), col("debit", 300, 350)}, {98, 229});
  _refine_boundaries(cols, {{word("01/01/25", 30, 60), word("x", 100, 110), word("1.00", 320, 350)}},
                     {{80, 0, 800}, {120, 0, 800}, {260, 0, 800}});
  EXPECT_EQ(cuts_of(cols), (std::vector<double>{80, 260}));  // 80 is 18 pt from 98, 120 is 22
  EXPECT_EQ(cols.front().left, OPEN_LEFT);
  EXPECT_EQ(cols.back().right, OPEN_RIGHT);
}
