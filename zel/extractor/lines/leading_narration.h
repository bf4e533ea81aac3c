#pragma once
// Which wrapped lines open the next transaction where a layout prints each
// transaction's narration around its amounts: its first line above the line
// of the amount and the balance, its end on that line or below it.
#include <memory>
#include <vector>

#include "zel/extractor/lines/rows.h"

namespace zel::extractor {

// Such a layout shows itself where a day's date stands alone on a line and
// the day's first transaction prints a narration line between that date and
// its amounts. Only there, a narration line right above a transaction's
// amounts is marked lead when it stands clearly nearer to them than to the
// amounts of the transaction before: it opens that transaction instead of
// ending the one before. The records are changed in place.
void _mark_leading_narrations(const std::vector<std::shared_ptr<RowRecord>>& rows);

}  // namespace zel::extractor
