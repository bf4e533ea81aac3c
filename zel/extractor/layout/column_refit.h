#pragma once
// The columns of a page read before, fitted to a scanned page that prints no
// heading of its own: a photograph of a statement's page may picture its
// table at another size and further left or right than the page the columns
// were found on, so that the cuts carried over fall across its cells.
#include <vector>

#include "zel/extractor/basics/words.h"
#include "zel/extractor/layout/column.h"

namespace zel::extractor {

// The columns cols, moved and stretched across the page (every cut x becomes
// scale * x + shift) as far as makes plainly more of the page's dated lines
// fall into their cells as a table line does: its date in the date column,
// each amount in an amount column of its own, one of them the balance where
// the table has one. Returned as they are when they fit as many lines, or
// when too few lines fit however they are moved.
std::vector<Column> _refit_columns(const std::vector<Column>& cols, const std::vector<Line>& lines);

}  // namespace zel::extractor
