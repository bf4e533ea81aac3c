#pragma once
// A line cut by a page break that the bank prints again at the top of the
// next page, whole or its tail.
#include <memory>
#include <vector>

#include "zel/statement/models.h"

namespace zel::extractor {

// Drops the first line of a page when it repeats the previous page's last
// line: same date, amounts, balance and narration. A movement of money always
// changes the balance, so two such lines in a row are one line printed twice.
void _drop_reprinted_lines(std::vector<std::shared_ptr<models::StatementTxn>>& txns);

// A line printed right under a row that brings a balance forward, and that
// balance.
struct BroughtForward {
  const models::StatementTxn* line = nullptr;
  Decimal balance;
};

// Drops a line printed without a balance right under a brought-forward row
// when the next line's balance follows from the brought-forward one without
// it: the tail of a row cut by the page break, printed again, which the
// balance brought forward already holds.
void _drop_reprinted_tails(std::vector<std::shared_ptr<models::StatementTxn>>& txns,
                           const std::vector<BroughtForward>& under_opening_rows);

}  // namespace zel::extractor
