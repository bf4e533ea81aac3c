#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <functional>

#include "zel/extractor/images/unbend.h"

using namespace zel::extractor;

namespace {

constexpr int W = 600, H = 800;
constexpr int FIRST_RULE = 200, RULE_PITCH = 60, RULES = 8, THICK = 3;

// How far below its level a rule (or the print between rules) lies in column x.
using Shape = std::function<double(int x)>;

// A table's rules across a page, each THICK rows deep, drawn along the shape,
// and a mark (a small block) halfway between the third and fourth rule just
// right of their ends, moved as the rules' ends are.
QImage bent_table(const Shape& shape, int thick = THICK) {
  QImage img(W, H, QImage::Format_Grayscale8);
  img.fill(255);
  for (int r = 0; r < RULES; ++r)
    for (int x = 40; x < W - 40; ++x) {
      const int top = FIRST_RULE + r * RULE_PITCH + int(std::lround(shape(x)));
      for (int y = top; y < top + thick; ++y) img.scanLine(y)[x] = 0;
    }
  const int mark_y = FIRST_RULE + 2 * RULE_PITCH + RULE_PITCH / 2 + int(std::lround(shape(W - 40)));
  for (int y = mark_y - 4; y < mark_y + 4; ++y)
    for (int x = W - 30; x < W - 22; ++x) img.scanLine(y)[x] = 0;
  return img;
}

// The rows whose dark pixels run unbroken across most of the page: where a
// level rule lies.
int level_rule_rows(const QImage& img) {
  int rows = 0;
  for (int y = 0; y < img.height(); ++y) {
    int run = 0, longest = 0;
    for (int x = 0; x < img.width(); ++x) {
      run = img.constScanLine(y)[x] < 128 ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    rows += longest > 0.8 * img.width();
  }
  return rows;
}

// The middle row of the dark pixels in the columns from x0 to x1 and the
// rows from y0 to y1.
double dark_middle(const QImage& img, int x0, int x1, int y0 = 0, int y1 = H) {
  double sum = 0, count = 0;
  for (int y = std::max(0, y0); y < std::min(img.height(), y1); ++y)
    for (int x = x0; x < x1; ++x)
      if (img.constScanLine(y)[x] < 128) sum += y, count += 1;
  return count > 0 ? sum / count : -1;
}

TEST(Unbent, RulesThatBendOrSlantAreSetLevelAndThePrintBetweenThemFollows) {
  struct Case {
    const char* name;
    Shape shape;
  };
  const Case cases[] = {
      {"bowed, most at the right", [](int x) { return 30.0 * std::pow(double(x) / W, 2); }},
      {"slanting down to the right", [](int x) { return 24.0 * x / W; }},
      {"slanting up to the right", [](int x) { return -24.0 * x / W; }},
      {"bowed in the middle", [](int x) { return 20.0 * std::sin(3.14159 * x / W); }},
  };
  for (const Case& c : cases) {
    const QImage page = bent_table(c.shape);
    ASSERT_LT(level_rule_rows(page), RULES) << c.name << ": the drawn rules lie in no row";
    zel::models::PageBend bend;
    const QImage flat = _unbent(page, &bend);
    ASSERT_EQ(flat.size(), page.size()) << c.name;
    EXPECT_GE(level_rule_rows(flat), RULES) << c.name;
    // The mark stays halfway between the ends of the two rules around it.
    const double mark = dark_middle(flat, W - 30, W - 22);
    const double third = dark_middle(flat, W - 50, W - 40, int(mark) - RULE_PITCH, int(mark));
    const double fourth = dark_middle(flat, W - 50, W - 40, int(mark) + 1, int(mark) + RULE_PITCH);
    EXPECT_NEAR(mark, (third + fourth) / 2, 2)
        << c.name;

    // The rules it set level are told, each at its level, so that the page
    // can be flattened again: a picture of it at another resolution.
    ASSERT_EQ(bend.rules.size(), std::size_t(RULES)) << c.name;
    for (int r = 0; r < RULES; ++r)
      EXPECT_NEAR(bend.rules[std::size_t(r)].level, dark_middle(flat, 60, W - 60, FIRST_RULE + r * RULE_PITCH - 20,
                                                                FIRST_RULE + r * RULE_PITCH + 20),
                  1.5)
          << c.name << ", rule " << r;
    EXPECT_EQ(_unbent_by(page, bend), flat) << c.name;
    const QImage half = page.scaled(W / 2, H / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage half_flat = _unbent_by(half, _bend_scaled(bend, 0.5));
    const int first = int(bend.rules.front().level / 2);
    EXPECT_NEAR(dark_middle(half_flat, 30, 40, first - 10, first + 10),
                dark_middle(half_flat, W / 2 - 40, W / 2 - 30, first - 10, first + 10), 1.5)
        << c.name;
  }
}

// A level table under one thin curved line across most of the page.
QImage table_under_a_flourish() {
  QImage img = bent_table([](int) { return 0.0; });
  for (int x = 60; x < W - 60; ++x) {
    const int top = 100 + int(std::lround(40.0 * std::sin(3.14159 * x / W)));
    for (int y = top; y < top + THICK; ++y) img.scanLine(y)[x] = 0;
  }
  return img;
}

TEST(Unbent, PagesLeftAsTheyAre) {
  struct Case {
    const char* name;
    QImage page;
  };
  const Case cases[] = {
      {"level rules", bent_table([](int) { return 0.0; })},
      {"a bend of a few pixels", bent_table([](int x) { return 6.0 * x / W; })},
      {"bent bars too thick for rules", bent_table([](int x) { return 30.0 * x / W; }, 12)},
      {"a blank page", bent_table([](int) { return 0.0; }, 0)},
      {"one curved line over a level table", table_under_a_flourish()},
  };
  for (const Case& c : cases) {
    zel::models::PageBend bend;
    EXPECT_EQ(_unbent(c.page, &bend), c.page) << c.name;
    EXPECT_TRUE(bend.rules.empty()) << c.name;
  }
}

}  // namespace
