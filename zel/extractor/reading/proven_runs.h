#pragma once
// Lines of a poor scan taken from the clean-up attempts not kept: where the
// kept reading's balances fail over a run of lines, another attempt may have
// read the same run so that it checks out and joins the kept lines on both
// sides.
#include <vector>

#include "zel/statement/models.h"

namespace zel::extractor {

// The line checks out against the balance above by an amount that was read:
// an amount taken from the balance change checks out by its making, and
// proves nothing.
bool _proven(const models::StatementTxn& t);

// For every run of kept lines that fails the balance check, between two lines
// that check out (or from the statement's first line), takes the lines another
// attempt read between the same two lines (matched by page, box, date, amounts
// and balance) where those check out from the kept balance before the run to
// the kept line after it; from the first line, the other attempt's first line
// must be read alike and its opening then comes with it. A line the other
// attempt read without a balance is taken when the line below it prints one;
// read alike, it stands for the kept line a run is bounded by, where every
// line of the run prints its balance.
// After the last line that checks out, the statement's tail, the lines another
// attempt read below the same line are taken as far as each checks out from
// the line above by an amount and a balance it read. Nothing is taken where
// two attempts offer different runs. Runs are taken until no more are found,
// the balances checked again after each round; taken lines are noted (those
// of a reading of the PDF's own text under a page's picture as such), and a
// warning says how many; a skipped row a taken line stands in place of loses
// its warning. Returns the number taken.
int _take_proven_runs(models::Statement& kept, const std::vector<const models::Statement*>& others);

}  // namespace zel::extractor
