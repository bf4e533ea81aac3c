#pragma once
#include <cstddef>
#include <memory>
#include <vector>

#include "zel/decimal/decimal.h"
#include "zel/statement/models.h"

// Two lines a bank prints in swapped order: the balances show the second
// booked first. Nothing is missing there, though neither line follows in the
// order printed: the lines are read as printed, both go to review, and the
// balance runs on from the first, which the bank booked last.
namespace zel::validate {

// Whether lines[k] and lines[k + 1] are printed in swapped order, `before`
// the balance above them: lines[k] does not follow from it, lines[k + 1]
// does, lines[k] follows from lines[k + 1], and the next printed balance
// (lines without one carried through) follows from lines[k]'s, or no line
// follows. Both lines must move money, carry a balance and be read cleanly: no
// placeholder, no line the user added, nothing the reading was unsure of.
bool printed_swapped(const Decimal& before, const std::vector<std::shared_ptr<models::StatementTxn>>& lines,
                     std::size_t k);

}  // namespace zel::validate
