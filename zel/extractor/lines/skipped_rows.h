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

// Whether the statement's lines, in their order, run up its pages: printed
// newest first and put in date order.
bool _newest_first_in_print(const models::Statement& st);

// Where the row would stand among the statement's lines, in their order: the
// index of the line after it (0 before the first, the number of lines after
// the last). A line printed above the row comes before it, or after it where
// the lines were printed newest first. None where the statement has no lines,
// or the lines around the row are out of that order.
std::optional<std::size_t> _place_among_lines(const models::Statement& st, const models::StatementTxn& row);

// Of two skipped rows, whether a comes before b in the statement's order, told
// by their dated rows: a row's line box takes in the rows printed under it.
bool _row_comes_before(const models::Statement& st, const models::SkippedRow& a, const models::SkippedRow& b);

}  // namespace zel::extractor
