#pragma once
// Column cuts: where each column's cells begin and end on the page, from the
// headings, the measured amounts under them, the printed borders and the empty
// strips of the data.
#include <QRegularExpression>
#include <optional>
#include <utility>
#include <vector>

#include "zel/extractor/column.h"
#include "zel/extractor/vrules.h"
#include "zel/extractor/words.h"

namespace zel::extractor {

// One printed amount with exactly two decimals, as a whole word, with its sign
// or side mark ("+1.00", "500.00Dr", "500.00(Dr)").
extern const QRegularExpression AMOUNT_WORD;
// Whether AMOUNT_WORD matches the text; a text without a full stop is
// answered without running the pattern.
bool is_amount_word(const QString& text);
// Whether a number with two decimals stands anywhere in a text (a decimal
// digit, then digits and commas, a full stop and two digits; any script's
// decimal digits count): headings carry none, table lines with an amount do.
// A text that is not well-formed UTF-16 holds none, as a pattern finds none
// in it.
bool has_two_decimals(const QString& text);

// Sorts cols by x0 (stable) and sets every column's left and right: neighbours
// share one cut, the outer cuts are OPEN_LEFT and OPEN_RIGHT. With body lines,
// amount columns are measured from the amounts printed under them and the cuts
// are refined (rules and page_rules_ok only pass through to the refinement).
void _set_boundaries(std::vector<Column>& cols, const std::vector<Line>& body = {},
                     const std::vector<VRule>& rules = {}, bool page_rules_ok = false);

// The transaction lines of a body and the lines wrapped under them: lines from
// the first line with a date or amount on, leaving out the runs of lines without
// one that lie more than 22 pt below the last kept line or reach past text_limit.
std::vector<Line> _body_lines(const std::vector<Line>& body, std::optional<double> text_limit = std::nullopt);

// The x ranges within lo..hi that no word of the lines touches, left to right.
std::vector<std::pair<double, double>> _gutters(const std::vector<Line>& lines, double lo, double hi);

}  // namespace zel::extractor
