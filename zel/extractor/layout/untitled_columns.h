#pragma once
// A statement table whose column titles are not in the text (drawn as a
// picture): its columns inferred from what its rows print.
#include <cstddef>
#include <optional>
#include <vector>

#include "zel/extractor/basics/words.h"
#include "zel/extractor/layout/column.h"

namespace zel::extractor {

struct UntitledTable {
  std::vector<Column> cols;  // guessed columns, labelled "(Date)" and so on
  std::size_t first = 0;     // the index of the table's first row among the page's lines
};

// The columns of rows that start with a date (or a transaction and a value
// date) and end in three amount cells, "-" for an empty one, at the same right
// edges: date, narration, withdrawal, deposit and balance, the balance last
// (its side mark may follow it as a word of its own). Which of the first two
// amounts is the withdrawal follows from how the balances move (withdrawal
// first when they do not tell); where every amount stands on one side, the
// other column is where the dashes stand. Absent unless enough rows agree.
std::optional<UntitledTable> _untitled_table(const std::vector<Line>& lines);

}  // namespace zel::extractor
