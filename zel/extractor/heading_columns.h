#pragma once
// The columns of a table from the words of its printed heading.
#include <vector>

#include "zel/extractor/column.h"
#include "zel/extractor/words.h"

namespace zel::extractor {

// Groups the heading words into labels (same line: gaps up to 4.5 pt; second
// line: overlapping the group), names each label, re-joins known multi-word
// headings printed apart, absorbs unnamed labels and unit suffixes into their
// column, names later date columns value_date, and sets the cuts from the
// headings alone. Columns come left to right.
std::vector<Column> _build_columns(const std::vector<Word>& words);

// How many labels _build_columns would group the words into, without naming
// them: naming is the costly part, and words that print fewer labels than a
// heading needs are no heading whatever their names.
std::size_t _label_count(const std::vector<Word>& words);

}  // namespace zel::extractor
