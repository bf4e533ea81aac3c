#pragma once
// Column cuts: where each column's cells begin and end on the page, from the
// headings, the measured amounts under them, the printed borders and the empty
// strips of the data.
#include <vector>

#include "zel/extractor/basics/words.h"
#include "zel/extractor/layout/column.h"
#include "zel/extractor/ocr/vrules.h"

namespace zel::extractor {

// Sorts cols by x0 (stable) and sets every column's left and right: neighbours
// share one cut, the outer cuts are OPEN_LEFT and OPEN_RIGHT. With body lines,
// amount columns are measured from the amounts printed under them and the cuts
// are refined (rules and page_rules_ok only pass through to the refinement).
void _set_boundaries(std::vector<Column>& cols, const std::vector<Line>& body = {},
                     const std::vector<VRule>& rules = {}, bool page_rules_ok = false);

}  // namespace zel::extractor
