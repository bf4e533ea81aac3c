#pragma once
// Where a page's foot starts under its table: the bank's notices, legends,
// registration and address lines printed below the last row, which no line's
// narration runs on into.
#include <cstddef>
#include <vector>

#include "zel/extractor/basics/words.h"
#include "zel/extractor/layout/column.h"
#include "zel/statement/models.h"

namespace zel::extractor {

// Type this much smaller than the lines around it is of another kind than theirs.
constexpr double SMALLER_TYPE = 0.9;

// A line the walk kept as a table line, and whether it opened a row.
struct KeptLine {
  models::Box box;
  bool dated = false;
};

// The box around a line's words.
models::Box _line_box(const Line& line);

// Whether lines[i] starts the page's foot, `rows` being the table's lines
// kept on the page above it, in print order, `cols` the table's columns.
// Nothing dated or amounted stands from it down to lines[end), or it is a
// heading of label words over figures none of which stands in the table's
// amount columns; and it stands far below the last row, or clearly further
// below it than a wrapped line stands from the line it runs on from while
// printed as none of the table's lines is: in another type size, starting
// left of them all, or running its words across the amount columns.
bool _page_foot_starts(const std::vector<Line>& lines, std::size_t i, std::size_t end,
                       const std::vector<KeptLine>& rows, const std::vector<Column>& cols);

}  // namespace zel::extractor
