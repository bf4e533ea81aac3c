#pragma once
// A line cut by a page break that the bank prints again, whole, at the top of
// the next page.
#include <memory>
#include <vector>

#include "zel/statement/models.h"

namespace zel::extractor {

// Drops the first line of a page when it repeats the previous page's last
// line: same date, amounts, balance and narration. A movement of money always
// changes the balance, so two such lines in a row are one line printed twice.
void _drop_reprinted_lines(std::vector<std::shared_ptr<models::StatementTxn>>& txns);

}  // namespace zel::extractor
