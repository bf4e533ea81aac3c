#include "zel/extractor/lines/reprinted_lines.h"

#include <algorithm>
#include <map>
#include <set>

#include "zel/extractor/basics/extract_log.h"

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

void _drop_reprinted_tails(std::vector<std::shared_ptr<models::StatementTxn>>& txns,
                           const std::vector<BroughtForward>& under_opening_rows) {
  if (under_opening_rows.empty()) return;
  std::map<const models::StatementTxn*, Decimal> carried;
  for (const BroughtForward& b : under_opening_rows) carried.emplace(b.line, b.balance);
  std::set<const models::StatementTxn*> tails;
  for (std::size_t i = 0; i + 1 < txns.size(); ++i) {
    const models::StatementTxn& t = *txns[i];
    const models::StatementTxn& next = *txns[i + 1];
    const auto forward = carried.find(&t);
    if (forward == carried.end() || t.balance || (t.debit.is_zero() && t.credit.is_zero()) || !next.balance) continue;
    if (forward->second + next.credit - next.debit != *next.balance) continue;
    qCDebug(extract_log).noquote() << QStringLiteral("page %1: a line printed again under the brought-forward "
                                                     "balance, which holds it already: %2")
                                          .arg(t.page)
                                          .arg(t.narration.left(60));
    tails.insert(&t);
  }
  std::erase_if(txns, [&tails](const auto& t) { return tails.count(t.get()) > 0; });
}

}  // namespace zel::extractor
