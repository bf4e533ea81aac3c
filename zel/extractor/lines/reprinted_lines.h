#pragma once
// Lines the bank prints twice: a line cut by a page break printed again at
// the top of the next page, whole or its tail, and a run of lines printed
// again right under itself.
#include <memory>
#include <vector>

#include "zel/statement/models.h"

namespace zel::extractor {

// Drops a run of lines (one or more) printed again right after itself: each
// line of the run the same posting as the one it repeats (same date, amounts
// and balance, the same narration or one of the two cut short), and the
// balance not moving into the run, in the direction the balances run. A movement of money
// always changes the balance, so a posting whose balance does not move is the
// same line printed twice; two like payments in a row each move it, and a run
// whose movements cancel out follows on from the line before it. Of the two
// prints the first stays, with the fuller narration.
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
