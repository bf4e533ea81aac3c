// Pages drawn as shapes whose lines stand across their other columns' lines,
// told from pages whose lines stand level or apart.
#include <gtest/gtest.h>

#include <vector>

#include "zel/extractor/ocr/straddled_lines.h"

namespace zel::extractor {
namespace {

using textlayer::Box;
using textlayer::Shape;

// A word of four digits, each drawn alike.
void word_at(std::vector<Shape>& page, double x, double top) {
  for (int k = 0; k < 4; ++k) {
    const double at = x + 6 * k;
    page.push_back(Shape{Box{at, at + 5, top, top + 9}, "mlllh", {0, 0, 5, 1, 4, 9, 0, 8}});
  }
}

struct Layout {
  const char* name;
  double narration_step;  // from a narration's first line to its second; 0: a narration of one line
  double date_drop;       // from the narration's first line to the date's and the amount's line
  double expected;
};

class StraddledLines : public testing::TestWithParam<Layout> {};

TEST_P(StraddledLines, ShareOfWordsAcrossLines) {
  const Layout& l = GetParam();
  std::vector<Shape> page;
  for (int row = 0; row < 12; ++row) {
    const double top = 100 + 30.0 * row;
    word_at(page, 100, top);
    if (l.narration_step > 0) word_at(page, 100, top + l.narration_step);
    word_at(page, 20, top + l.date_drop);
    word_at(page, 300, top + l.date_drop);
  }
  EXPECT_DOUBLE_EQ(_straddled_share(page), l.expected) << l.name;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, StraddledLines,
    testing::Values(Layout{"one line a row", 0, 0, 0}, Layout{"narration's second line under the date's", 11, 0, 0},
                    // The date and the amount reach into both narration lines: half the words.
                    Layout{"date half a line under the narration's first", 10, 5, 0.5},
                    // A date midway between narration lines set apart touches neither.
                    Layout{"date midway between lines apart", 20, 10, 0}),
    [](const testing::TestParamInfo<Layout>& info) { return std::to_string(info.index); });

TEST(StraddledLines, NoWords) { EXPECT_EQ(_straddled_share({}), 0); }

}  // namespace
}  // namespace zel::extractor
