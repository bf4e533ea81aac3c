#pragma once
// A line's amounts placed by the running balance, where the columns placed
// them wrong: text re-set by a word processor moves amounts away from their
// titles, and wraps a balance onto the next text line at the margin.
#include <QStringList>
#include <optional>

#include "zel/decimal/decimal.h"

namespace zel::extractor {

// A line's amounts as the balance places them. `words`: the printed words of
// the two amounts, which belong to no other cell.
struct BalancePlacement {
  Decimal debit;
  Decimal credit;
  Decimal balance;
  QStringList words;
};

// The amounts printed on a line's text lines (`texts`: the dated line's, then
// those of its wrapped lines; a wrapped line counts only where it prints
// amounts alone), read in print order: the last is the balance, and the one
// that moves the balance before the line (`running`) to it, taken away or
// added, is what the line withdrew or deposited. Every amount that does so
// is the same amount on the same side, as the balances fix both. Exact only;
// none when no amount does.
std::optional<BalancePlacement> _place_by_balance(const QStringList& texts, const Decimal& running);

}  // namespace zel::extractor
