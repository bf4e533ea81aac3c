#pragma once
// The dated rows a scan's reading left out for want of an amount or a balance
// (the statement's skipped_rows), and where they stand among its lines.
#include <optional>

#include "zel/statement/models.h"

namespace zel::extractor {

// Two readings of one printed row: on the same page, in the same place. The
// boxes of a poor scan's rows overlap their neighbours', so each box's middle
// must lie inside the other.
bool _same_place(const models::StatementTxn& a, const models::StatementTxn& b);

// a stands above b on the page, or on a page before it.
bool _stands_above(const models::StatementTxn& a, const models::StatementTxn& b);

// Forgets the skipped rows a line of the statement now stands in place of,
// and the warnings that named them.
void _forget_filled_rows(models::Statement& st);

// Where the row would stand among the statement's lines, as printed: the index
// of the line below it (the number of lines when it stands after the last),
// with a line above it. None where no line stands above it, or the lines
// around it are out of print order (a newest-first statement put in date
// order).
std::optional<std::size_t> _place_among_lines(const models::Statement& st, const models::StatementTxn& row);

}  // namespace zel::extractor
