#pragma once
#include "zel/reconcile.h"

namespace zel::reconcile {

// Writes the outcome of the rule choice into the row of a line that has no
// book entry: a skip rule sends it to review, any other rule or none makes it
// a new voucher with its ledger, voucher type, group and reason.
void apply_rule(models::Match& row, const Rule* rule, const ReconConfig& cfg);

}  // namespace zel::reconcile
