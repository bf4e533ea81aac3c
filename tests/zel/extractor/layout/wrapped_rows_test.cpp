// A fixed-width report's rows that a word processor wrapped: which lines are
// the rows' amounts, and where they are set again.
#include <gtest/gtest.h>

#include "zel/extractor/layout/wrapped_rows.h"

namespace zel::extractor {
namespace {

// A line of words placed at the given x positions, 6 pt per character as a
// fixed-width font prints them.
Line line(double y, std::vector<std::pair<double, const char*>> words) {
  Line out;
  for (const auto& [x, text] : words) {
    const QString t = QString::fromUtf8(text);
    out.push_back(Word{t, x, x + 6.0 * double(t.size()), y, y + 11});
  }
  return out;
}

Line dated(double y, const char* narration = "BY CASH") { return line(y, {{57, "04-Apr-2024"}, {135, narration}}); }
Line amounts(double y, double x = 57) { return line(y, {{x, "25,000.00"}, {x + 84, "30,38,234.66Dr"}}); }

TEST(WrappedRows, TheTailsAreTheAmountsOnlyLinesUnderADatedLineFromItsMargin) {
  struct Case {
    const char* name;
    std::vector<Line> lines;
    bool continued;
    std::vector<std::size_t> tails;
  };
  const std::vector<Case> cases = {
      {"amounts and balance under each dated line",
       {line(0, {{57, "BANK"}}), dated(11), amounts(22), dated(33), amounts(44)},
       false,
       {2, 4}},
      {"an opening row's lone balance is a tail beside the others",
       {dated(0, "B/F"), line(11, {{57, "30,63,234.66Dr"}}), dated(22), amounts(33)},
       false,
       {1, 3}},
      {"a side mark of its own and a dash for the empty cell",
       {dated(0), line(11, {{57, "25,000.00"}, {100, "-"}, {141, "30,38,234.66"}, {230, "Dr"}})},
       false,
       {1}},
      {"lone balances alone show no wrapped row", {dated(0), line(11, {{57, "30,63,234.66Dr"}})}, false, {}},
      {"amounts that stand in their columns are no tail", {dated(0), amounts(11, 300)}, false, {}},
      {"under a line that prints its amounts",
       {line(0, {{57, "04-Apr-2024"}, {135, "BY CASH"}, {300, "25,000.00"}}), amounts(11)},
       false,
       {}},
      {"under an undated line", {line(0, {{57, "Grand Total:"}}), amounts(11)}, false, {}},
      {"a line with a word among its amounts", {dated(0), line(11, {{57, "25,000.00"}, {141, "TOTAL"}})}, false, {}},
      {"the first line of a page, the page before wrapped", {amounts(0), dated(11), amounts(22)}, true, {0, 2}},
      {"the first line of a page, the page before did not wrap", {amounts(0), dated(11), amounts(22)}, false, {2}},
  };
  for (const Case& c : cases) EXPECT_EQ(_wrapped_tails(c.lines, c.continued), c.tails) << c.name;
}

TEST(WrappedRows, EachTailJoinsItsRowWithItsBalanceEndingAtTheRightEdge) {
  const std::vector<Line> lines = {amounts(0), dated(11), amounts(22, 57),
                                   dated(33), line(44, {{57, "1.00"}, {87, "30,38,233.66Dr"}})};
  const std::vector<Line> joined = _rejoin_tails(lines, {0, 2, 4}, 2000);
  ASSERT_EQ(joined.size(), 3u);
  EXPECT_EQ(_line_text(joined[0]), QStringLiteral("25,000.00 30,38,234.66Dr"));
  EXPECT_EQ(_line_text(joined[1]), QStringLiteral("04-Apr-2024 BY CASH 25,000.00 30,38,234.66Dr"));
  // Every balance ends at the edge; each amount as far before it as printed.
  for (const Line& row : joined) EXPECT_DOUBLE_EQ(row.back().x1, 2000);
  EXPECT_DOUBLE_EQ(joined[1][2].x1, 2000 - (225 - 111));
  EXPECT_DOUBLE_EQ(joined[2][2].x1, 2000 - (171 - 81));
  // The words keep their own text lines.
  EXPECT_DOUBLE_EQ(joined[1][0].top, 11);
  EXPECT_DOUBLE_EQ(joined[1][2].top, 22);
}

}  // namespace
}  // namespace zel::extractor
