#include "zel/extractor/lines/reprinted_lines.h"

#include <algorithm>

namespace zel::extractor {

namespace {

bool printed_again(const models::StatementTxn& earlier, const models::StatementTxn& t) {
  if (t.page != earlier.page + 1 || !t.balance || !earlier.balance) return false;
  if (t.debit.is_zero() && t.credit.is_zero()) return false;
  return t.date == earlier.date && t.debit == earlier.debit && t.credit == earlier.credit &&
         *t.balance == *earlier.balance && t.narration == earlier.narration;
}

}  // namespace

void _drop_reprinted_lines(std::vector<std::shared_ptr<models::StatementTxn>>& txns) {
  std::vector<std::shared_ptr<models::StatementTxn>> kept;
  kept.reserve(txns.size());
  for (auto& t : txns)
    if (kept.empty() || !printed_again(*kept.back(), *t)) kept.push_back(std::move(t));
  txns = std::move(kept);
}

}  // namespace zel::extractor
