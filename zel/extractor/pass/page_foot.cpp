#include "zel/extractor/pass/page_foot.h"

#include <algorithm>
#include <optional>

#include "zel/extractor/layout/amount_words.h"
#include "zel/extractor/layout/cells.h"
#include "zel/statement/parse_utils.h"

namespace zel::extractor {

namespace {

// Blank above a line, in its own heights, beyond which it wraps no line above it.
constexpr double FAR_BELOW = 4;
// A blank this much wider than the widest that parts a wrapped line from the
// line above it parts a line printed apart from the table.
constexpr double WIDER_BLANK = 1.25;

double height(const models::Box& box) { return box.bottom - box.top; }

bool nothing_dated_or_amounted(const std::vector<Line>& lines, std::size_t from, std::size_t end) {
  for (std::size_t k = from; k < end && k < lines.size(); ++k) {
    const QString text = _line_text(lines[k]);
    if (has_two_decimals(text) || parse_utils::find_date_prefix(text).first) return false;
  }
  return true;
}

// A heading of label words alone, no digit among them, with nothing from it
// down to lines[end) printing an amount in the table's amount columns, as
// each of the table's lines does: the figures under it are a small table of
// their own (the account's limits, its summary), printed under their labels.
bool table_of_its_own(const std::vector<Line>& lines, std::size_t from, std::size_t end,
                      const std::vector<Column>& cols) {
  const QString heading = _line_text(lines[from]);
  if (std::any_of(heading.begin(), heading.end(), [](QChar c) { return c.isDigit(); })) return false;
  for (std::size_t k = from; k < end && k < lines.size(); ++k)
    if (has_amount_cells(_split(lines[k], cols))) return false;
  return true;
}

// The widest blank above a line wrapped under a row of the page, or above
// any line under the page's first row where none wraps; none where no line
// stands under it yet. What stands above the page's first row (a line's end
// carried over from the page before, or the page's heading) tells nothing
// of how the rows wrap.
std::optional<double> widest_wrap(const std::vector<KeptLine>& rows) {
  std::optional<double> wraps, any;
  const auto first_row = std::find_if(rows.begin(), rows.end(), [](const KeptLine& row) { return row.dated; });
  if (first_row == rows.end()) return std::nullopt;
  for (std::size_t k = first_row - rows.begin() + 1; k < rows.size(); ++k) {
    const double blank = rows[k].box.top - rows[k - 1].box.bottom;
    any = std::max(any.value_or(blank), blank);
    if (!rows[k].dated) wraps = std::max(wraps.value_or(blank), blank);
  }
  return wraps ? wraps : any;
}

// A word of three letters or more, no digit among them, standing in an
// amount column: a wrapped narration stays in its own column, while a
// notice runs across the table.
bool words_across_amounts(const Line& line, const std::vector<Column>& cols) {
  for (const Word& w : line) {
    const auto letters = std::count_if(w.text.begin(), w.text.end(), [](QChar c) { return c.isLetter(); });
    if (letters < 3 || std::any_of(w.text.begin(), w.text.end(), [](QChar c) { return c.isDigit(); })) continue;
    for (const Column& col : cols)
      if (NUMERIC.count(col.name) && col.left <= w.xc() && w.xc() < col.right) return true;
  }
  return false;
}

// Printed as no line of the table is: in a type size outside theirs, or
// starting left of the table's left edge by more than a jitter of the line's
// own half height.
bool printed_apart(const models::Box& mine, const std::vector<KeptLine>& rows) {
  double lowest = height(rows.front().box), highest = lowest, left = rows.front().box.x0;
  for (const KeptLine& row : rows) {
    lowest = std::min(lowest, height(row.box));
    highest = std::max(highest, height(row.box));
    left = std::min(left, row.box.x0);
  }
  const double h = height(mine);
  return h < SMALLER_TYPE * lowest || SMALLER_TYPE * h > highest || mine.x0 < left - h / 2;
}

}  // namespace

models::Box _line_box(const Line& line) {
  models::Box b{line.front().x0, line.front().top, line.front().x1, line.front().bottom};
  for (const Word& w : line) {
    b.x0 = std::min(b.x0, w.x0);
    b.top = std::min(b.top, w.top);
    b.x1 = std::max(b.x1, w.x1);
    b.bottom = std::max(b.bottom, w.bottom);
  }
  return b;
}

bool _page_foot_starts(const std::vector<Line>& lines, std::size_t i, std::size_t end,
                       const std::vector<KeptLine>& rows, const std::vector<Column>& cols) {
  if (rows.empty() || i >= lines.size()) return false;
  const models::Box mine = _line_box(lines[i]);
  const double blank = mine.top - rows.back().box.bottom;
  const bool far = blank > FAR_BELOW * height(mine);
  const std::optional<double> wrap = widest_wrap(rows);
  const bool apart = wrap && blank > height(mine) / 2 && blank > WIDER_BLANK * *wrap &&
                     (printed_apart(mine, rows) || words_across_amounts(lines[i], cols));
  return (far || apart) && (nothing_dated_or_amounted(lines, i, end) || table_of_its_own(lines, i, end, cols));
}

}  // namespace zel::extractor
