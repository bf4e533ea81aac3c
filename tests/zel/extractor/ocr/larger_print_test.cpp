// The letters a cell of a page drawn as shapes is drawn again from where
// print of a larger size is drawn over it.
#include <gtest/gtest.h>

#include <vector>

#include "zel/extractor/ocr/larger_print.h"

namespace zel::extractor {
namespace {

using textlayer::Box;
using textlayer::Shape;

Shape letter(double x, double top, double width, double height) {
  return Shape{Box{x, x + width, top, top + height}, "mlllh", {0, 0, float(width), 0, float(width), float(height), 0, float(height)}};
}

// A line 9 points high: a date and a narration of twelve letters, and a
// figure of six digits with its point in the balance cell (x 500 to 560).
std::vector<Shape> line() {
  std::vector<Shape> out;
  for (int i = 0; i < 12; ++i) out.push_back(letter(40 + 6 * i, 100, 5, 9));
  for (int i = 0; i < 6; ++i) out.push_back(letter(520 + 6 * i, 100, 5, 9));
  out.push_back(letter(538, 108, 1, 1));  // the point
  return out;
}

const Box CELL{500, 560, 98, 111};

struct Case {
  const char* name;
  std::vector<Shape> over;  // drawn besides the line
  std::size_t kept;         // the letters the cell is drawn from; 0: none, read as the page shows it
};

class LineSizeLetters : public testing::TestWithParam<Case> {};

TEST_P(LineSizeLetters, KeepTheCellsOwnLettersWhereLargerPrintReachesIntoIt) {
  std::vector<Shape> page = line();
  page.insert(page.end(), GetParam().over.begin(), GetParam().over.end());
  const auto kept = _line_size_letters(page, CELL);
  if (GetParam().kept == 0) {
    EXPECT_FALSE(kept.has_value());
    return;
  }
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->size(), GetParam().kept);
  for (const Shape& s : *kept) EXPECT_LE(s.box.bottom - s.box.top, 9);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, LineSizeLetters,
    testing::Values(
        Case{"nothing_drawn_over", {}, 0},
        // Capitals of a header twice the size and its small letters one and a
        // half times as high, their feet in the figure's upper half.
        Case{"header_over_the_figure", {letter(510, 86, 10, 18), letter(522, 95, 9, 13), letter(533, 95, 9, 13)}, 7},
        // The same header in the narration's cell: the balance cell is untouched.
        Case{"header_over_another_cell", {letter(100, 86, 10, 18), letter(112, 95, 9, 13)}, 0},
        // Print of the line's own size over the cell (a second figure) is no larger print.
        Case{"same_size_print_over_the_figure", {letter(523, 101, 5, 9)}, 0},
        // A letter of the next cell reaching into this one is drawn whole with the figure.
        Case{"neighbours_letter_at_the_edge", {letter(497, 100, 5, 9), letter(530, 86, 10, 18)}, 8}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zel::extractor
