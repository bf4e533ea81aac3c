// Which strips of a scanned page are read again.
#include <gtest/gtest.h>

#include <memory>

#include "zel/extractor/ocr/strip_ocr.h"

namespace zel::extractor {
namespace {

constexpr double PAGE_HEIGHT = 842;

// A line on page, top to bottom (points), whose balance checks out or not.
struct LineAt {
  int page;
  double top, bottom;
  bool ok;
};

models::Statement statement_of(const std::vector<LineAt>& lines) {
  models::Statement st;
  for (const LineAt& l : lines) {
    auto t = std::make_shared<models::StatementTxn>();
    t->page = l.page;
    t->bbox = models::Box{30, l.top, 560, l.bottom};
    t->balance_ok = l.ok;
    st.txns.push_back(t);
  }
  return st;
}

struct StripsCase {
  const char* name;
  std::vector<LineAt> lines;
  int page;
  std::vector<Strip> strips;
};

class FailingStrips : public testing::TestWithParam<StripsCase> {};

// Lines 20 points high: where the balance fails across a page break, or at
// the statement's last line, the strips reach 40 points past the lines beside
// it, where the first reading may have lost whole rows; a failing line
// reaches the line before it; 4 points of margin round each strip.
TEST_P(FailingStrips, CoverTheRowsTheBalanceShowsWrongOrLost) {
  EXPECT_EQ(_failing_strips(statement_of(GetParam().lines), GetParam().page, PAGE_HEIGHT), GetParam().strips);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, FailingStrips,
    testing::Values(
        StripsCase{"all_proven", {{1, 100, 120, true}, {1, 120, 140, true}, {1, 140, 160, true}}, 1, {}},
        StripsCase{"middle_line", {{1, 100, 120, true}, {1, 120, 140, false}, {1, 140, 160, true}}, 1, {{96, 144}}},
        StripsCase{"first_line_of_page",
                   {{1, 700, 720, true}, {2, 200, 220, false}, {2, 220, 240, true}, {2, 240, 260, true}},
                   2,
                   {{156, 224}}},
        StripsCase{"statement_first_line", {{1, 200, 220, false}, {1, 220, 240, true}}, 1, {{196, 224}}},
        StripsCase{"last_line_of_page",
                   {{1, 100, 120, true}, {1, 120, 140, true}, {1, 140, 160, false}, {2, 100, 120, true}},
                   1,
                   {{116, 164}}},
        StripsCase{"statement_last_line", {{1, 100, 120, true}, {1, 120, 140, true}, {1, 140, 160, false}}, 1,
                   {{116, 204}}},
        StripsCase{"next_page_first_line",
                   {{1, 100, 120, true}, {1, 120, 140, true}, {2, 300, 320, false}, {2, 320, 340, true}},
                   1,
                   {{116, 184}}}),
    [](const testing::TestParamInfo<StripsCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zel::extractor
