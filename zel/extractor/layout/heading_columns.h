#pragma once
// The columns of a table from the words of its printed heading.
#include <optional>
#include <vector>

#include "zel/extractor/basics/words.h"
#include "zel/extractor/layout/column.h"

namespace zel::extractor {

// Groups the heading words into labels (same line: gaps up to 4.5 pt; second
// line: overlapping the group), names each label, re-joins known multi-word
// headings printed apart, absorbs unnamed labels and unit suffixes into their
// column, names later date columns value_date, and sets the cuts from the
// headings alone. Columns come left to right.
std::vector<Column> _build_columns(const std::vector<Word>& words);

// _build_columns, or none when the words print fewer than min_labels labels:
// naming is the costly part, and words that print fewer labels than a heading
// needs are no heading whatever their names.
std::optional<std::vector<Column>> _build_columns_of_labels(const std::vector<Word>& words, std::size_t min_labels);

}  // namespace zel::extractor
