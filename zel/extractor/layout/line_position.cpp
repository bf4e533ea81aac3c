/*
 * Compares a line's words, or just its leftmost one, with the cuts of the first column bearing a
 * given name; a missing column gives an empty or false result.
 */
#include "zel/extractor/layout/line_position.h"

#include <algorithm>

namespace zel::extractor {

namespace {

constexpr double START_SLACK = 2.0;
// A left cut at or below this value counts as open.
constexpr double OPEN_LEFT_BELOW = -100000000.0;

const Column* find_column(const std::vector<Column>& cols, const QString& name) {
  const auto it = std::find_if(cols.begin(), cols.end(), [&name](const Column& c) { return c.name == name; });
  return it == cols.end() ? nullptr : &*it;
}

// Needs a line with at least one word; the words may be in any order.
double line_start(const Line& line) {
  return std::min_element(line.begin(), line.end(), [](const Word& a, const Word& b) { return a.x0 < b.x0; })->x0;
}

}  // namespace

std::vector<double> _col_conf(const Line& line, const std::vector<Column>& cols, const QString& name) {
  std::vector<double> confs;
  const Column* col = find_column(cols, name);
  if (!col) return confs;
  for (const Word& w : line)
    if (col->left <= w.xc() && w.xc() <= col->right) confs.push_back(w.conf);
  return confs;
}

bool _starts_in_col(const Line& line, const std::vector<Column>& cols, const QString& name) {
  const Column* col = find_column(cols, name);
  // With a left cut of 100, a start at 98 counts and one at 97.9 does not.
  return col && col->left > OPEN_LEFT_BELOW && line_start(line) >= col->left - START_SLACK;
}

bool _starts_before_col_end(const Line& line, const std::vector<Column>& cols, const QString& name) {
  const Column* col = find_column(cols, name);
  return col && line_start(line) < col->right - START_SLACK;
}

}  // namespace zel::extractor
