/*
 * Places the vertical cuts that divide a table line into cells. Columns are sorted, amounts in the
 * body are measured under their headings, and each pair of neighbours gets one shared cut chosen
 * by how the two are aligned. The outer edges are then opened, and with a body the refinement may
 * still move the inner cuts.
 */
#include "zel/extractor/layout/boundaries.h"

#include <algorithm>

#include "zel/extractor/layout/amount_words.h"
#include "zel/extractor/layout/boundary_refine.h"

namespace zel::extractor {

namespace {

constexpr double AMOUNT_REACH_LEFT = 40.0;   // amounts end at most this far left of the heading's end
constexpr double AMOUNT_REACH_RIGHT = 25.0;  // ... and at most this far right of it

bool is_amount_col(const Column& c) { return NUMERIC.contains(c.name); }

// Amount words are matched without blanks, so a word such as "1 234.00" still counts.
QString without_blanks(const QString& text) {
  QString out;
  for (QChar c : text)
    if (!c.isSpace()) out += c;
  return out;
}

// Left edge of the amounts printed under each amount column, by position.
std::vector<std::optional<double>> measured_amount_edges(const std::vector<Column>& cols,
                                                         const std::vector<Line>& body) {
  std::vector<const Word*> amounts;
  for (const Line& line : body)
    for (const Word& w : line)
      if (is_amount_word(without_blanks(w.text))) amounts.push_back(&w);
  std::vector<std::optional<double>> edges(cols.size());
  for (std::size_t k = 0; k < cols.size(); ++k) {
    const Column& c = cols[k];
    if (!is_amount_col(c)) continue;
    const double next = k + 1 < cols.size() ? cols[k + 1].x0 : OPEN_RIGHT;
    // The next heading caps the reach: with a heading ending at 400 and the next starting at 410,
    // amounts ending from 360 to 410 count.
    const double hi = std::min(c.x1 + AMOUNT_REACH_RIGHT, next);
    for (const Word* w : amounts)
      if (c.x1 - AMOUNT_REACH_LEFT <= w->x1 && w->x1 <= hi)
        edges[k] = edges[k] ? std::min(*edges[k], w->x0) : w->x0;
  }
  return edges;
}

// Text columns are printed left-aligned and amount columns right-aligned.
double cut_between(const Column& a, const Column& b, std::optional<double> b_amounts_left) {
  const bool a_amount = is_amount_col(a);
  const bool b_amount = is_amount_col(b);
  if (a_amount && b_amount) {
    double cut = a.x1 + 2;
    // Wide amounts in b pull the cut left, but never onto a's heading: with a.x1 = 300 and amounts
    // from 302.5, the cut is 301.5, not 302.
    if (b_amounts_left && *b_amounts_left - 1 > a.x1) cut = std::min(cut, *b_amounts_left - 1);
    return cut;
  }
  if (a_amount) return std::max(a.x1 + 2, (a.x1 + b.x0) / 2);
  if (b_amount) {
    const double cut = b_amounts_left ? *b_amounts_left - 1 : (a.x1 + b.x0) / 2 - 1;
    // The floor leaves a at least 10 wide when b's amounts start left of it.
    return std::max(cut, a.x0 + 10);
  }
  return b.x0 - 2;
}

}  // namespace

void _set_boundaries(std::vector<Column>& cols, const std::vector<Line>& body, const std::vector<VRule>& rules,
                     bool page_rules_ok) {
  // Sorting comes first because the measured edges are matched to columns by index.
  std::stable_sort(cols.begin(), cols.end(), [](const Column& a, const Column& b) { return a.x0 < b.x0; });
  const std::vector<std::optional<double>> amounts_left =
      body.empty() ? std::vector<std::optional<double>>(cols.size()) : measured_amount_edges(cols, body);
  for (std::size_t k = 0; k + 1 < cols.size(); ++k) {
    const double cut = cut_between(cols[k], cols[k + 1], amounts_left[k + 1]);
    cols[k].right = cut;
    cols[k + 1].left = cut;
  }
  if (!cols.empty()) {
    cols.front().left = OPEN_LEFT;
    cols.back().right = OPEN_RIGHT;
  }
  // Runs last, since the refinement takes the cuts set above as its starting point.
  if (!body.empty()) _refine_boundaries(cols, body, rules, page_rules_ok);
}

}  // namespace zel::extractor
