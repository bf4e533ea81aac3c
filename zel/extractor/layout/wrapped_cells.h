#pragma once
// Cells of narrow columns that wrap a date or an amount onto the next text
// line of the row: "12/Jun/20" over "25", "3,00,000." over "00",
// "17,33,306.4" over "0".
#include <vector>

#include "zel/extractor/layout/cells.h"

namespace zel::extractor {

// Amount cells that are not a whole amount take the tail the same cell of the
// next line holds (one or two digits, maybe after the full stop) when together
// they make one; returns the fields whose tail was taken.
std::vector<const char*> _join_wrapped_amounts(CellMap& cells, const CellMap& next);

// Date cells (transaction and value date) that read as no date, or read only
// through a year cut after its century, take the digits the same cell of the
// next line holds when together they make one ("12/Jun/2" and "025",
// "12-03-20" and "25": the year 2025); returns the fields whose tail was taken.
std::vector<const char*> _join_wrapped_dates(CellMap& cells, const CellMap& next, bool ocr);

// Whether the transaction date cell ends in a year cut after its century
// ("12-03-20"), the rest of which a narrow cell may wrap onto its next line.
bool _date_cut_at_century(const CellMap& cells);

// Whether some amount cell of the line is cut short: a number that is not a
// whole amount, as a narrow column leaves it.
bool _amount_cut_short(const CellMap& cells);

}  // namespace zel::extractor
