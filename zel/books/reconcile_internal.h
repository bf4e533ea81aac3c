#pragma once
#include "zel/books/reconcile.h"

namespace zel::reconcile {

// Writes the outcome of the rule choice into the row of a line that has no
// book entry: a skip rule sends it to review, any other rule or none makes it
// a new voucher with its ledger, voucher type, group and reason. A line that
// no rule catches while a rule of its direction could not be checked goes to
// review rather than to the default ledger.
void apply_rule(models::Match& row, const RuleChoice& choice, const ReconConfig& cfg);

}  // namespace zel::reconcile
