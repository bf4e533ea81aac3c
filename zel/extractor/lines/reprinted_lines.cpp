#include "zel/extractor/lines/reprinted_lines.h"

#include <algorithm>
#include <map>
#include <set>

#include "zel/checks/validate.h"
#include "zel/extractor/basics/extract_log.h"

namespace zel::extractor {

namespace {

using Lines = std::vector<std::shared_ptr<models::StatementTxn>>;

bool moves_money(const models::StatementTxn& t) { return !t.debit.is_zero() || !t.credit.is_zero(); }

// Two prints of one posting.
bool same_posting(const models::StatementTxn& a, const models::StatementTxn& b) {
  if (!a.balance || !b.balance || !moves_money(a)) return false;
  return a.date == b.date && a.debit == b.debit && a.credit == b.credit && *a.balance == *b.balance &&
         a.ref == b.ref && (a.narration.startsWith(b.narration) || b.narration.startsWith(a.narration));
}

// The balance moves from line a to line b by the amount of line `by`, to
// either side: the sides of the amounts are not settled yet, a reversal's
// minus may still be lost.
bool moves_by(const models::StatementTxn& a, const models::StatementTxn& b, const models::StatementTxn& by) {
  return a.balance && b.balance &&
         ((*b.balance - *a.balance).abs() - (by.credit - by.debit).abs()).abs() < validate::TOL;
}

// Whether the balances run up the page (newest first): more balances move by
// the amount of the line above than by that of the line itself.
bool balances_run_up(const Lines& txns) {
  int down = 0, up = 0;
  for (std::size_t i = 1; i < txns.size(); ++i) {
    down += moves_by(*txns[i - 1], *txns[i], *txns[i]);
    up += moves_by(*txns[i - 1], *txns[i], *txns[i - 1]);
  }
  return up > down;
}

// How many lines from txns[at] on print again the lines last kept: the
// length of the run, 0 when they print nothing again.
std::size_t reprinted_run(const Lines& kept, const Lines& txns, std::size_t at, bool up) {
  if (kept.empty()) return 0;
  const models::StatementTxn& first = *txns[at];
  if (moves_by(*kept.back(), first, up ? *kept.back() : first)) return 0;
  for (std::size_t from = kept.size(); from-- > 0;) {
    if (!same_posting(*kept[from], first)) continue;
    const std::size_t run = kept.size() - from;
    if (at + run > txns.size()) return 0;
    std::size_t same = 1;
    while (same < run && same_posting(*kept[from + same], *txns[at + same])) ++same;
    if (same == run) return run;
  }
  return 0;
}

}  // namespace

void _drop_reprinted_lines(Lines& txns) {
  const bool up = balances_run_up(txns);
  Lines kept;
  kept.reserve(txns.size());
  for (std::size_t i = 0; i < txns.size();) {
    const std::size_t run = reprinted_run(kept, txns, i, up);
    if (run == 0) {
      kept.push_back(std::move(txns[i++]));
      continue;
    }
    qCDebug(extract_log).noquote() << QStringLiteral("page %1: %2 line(s) printed again: %3")
                                          .arg(txns[i]->page)
                                          .arg(run)
                                          .arg(txns[i]->narration.left(60));
    for (std::size_t m = 0; m < run; ++m, ++i) {
      models::StatementTxn& first = *kept[kept.size() - run + m];
      if (txns[i]->narration.size() > first.narration.size()) first.narration = txns[i]->narration;
    }
  }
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
