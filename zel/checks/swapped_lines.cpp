/*
 * Tests two neighbouring lines by adding their amounts to the balance above in the reverse of
 * their printed order, then following the balance onward.
 */
#include "zel/checks/swapped_lines.h"

#include "zel/checks/gaps.h"

namespace zel::validate {

using models::StatementTxn;

namespace {

bool carries(const Decimal& before, const StatementTxn& t) {
  return t.balance && (before + t.credit - t.debit - *t.balance).abs() < gaps::TOL;
}

bool read_cleanly(const StatementTxn& t) {
  return t.balance && (!t.debit.is_zero() || !t.credit.is_zero()) && !gaps::is_gap(t) && !gaps::unsure(t) &&
         t.origin != QLatin1String("added");
}

}  // namespace

bool printed_swapped(const Decimal& before, const std::vector<std::shared_ptr<StatementTxn>>& lines, std::size_t k) {
  if (k + 1 >= lines.size()) return false;
  const StatementTxn& first = *lines[k];
  const StatementTxn& second = *lines[k + 1];
  // Most lines follow from the balance above: told first, and cheaply.
  if (!first.balance || carries(before, first) || !read_cleanly(first) || !read_cleanly(second)) return false;
  // With 100 above, a debit of 30 showing 50 and then a debit of 20 showing 80 pass: 100 - 20 =
  // 80, 80 - 30 = 50.
  if (!carries(before, second) || !carries(*second.balance, first)) return false;
  Decimal running = *first.balance;
  for (std::size_t j = k + 2; j < lines.size(); ++j) {
    const StatementTxn& next = *lines[j];
    // The nearest printed balance alone decides; amounts of lines without one are added up until
    // then.
    if (next.balance) return carries(running, next);
    running = running + next.credit - next.debit;
  }
  return true;
}

}  // namespace zel::validate
