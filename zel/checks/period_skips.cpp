/*
 * Tells a stretch of time the statement itself leaves out from lines lost in reading. skipped_to
 * measures how many days the balance bridges elsewhere, then looks for a longer jump where the
 * balance breaks but carries on either side. The pointers it returns belong to the caller's lines
 * and are good only while those live.
 */
#include "zel/checks/period_skips.h"

#include <algorithm>

#include "zel/checks/gaps.h"

namespace zel::validate {

using models::StatementTxn;

namespace {

// t's printed balance follows from `before` with t's own amount.
bool carries(const Decimal& before, const StatementTxn& t) {
  return t.balance && (before + t.credit - t.debit - *t.balance).abs() < gaps::TOL;
}

bool follows(const StatementTxn& before, const StatementTxn& t) {
  return before.balance && carries(*before.balance, t);
}

qint64 days_apart(const StatementTxn& a, const StatementTxn& b) { return std::abs(a.date.daysTo(b.date)); }

// The most days between two lines over which the balance carries, lines
// without a balance of their own between them included.
qint64 longest_carried(const std::vector<const StatementTxn*>& lines) {
  qint64 longest = 0;
  const StatementTxn* last = nullptr;
  Decimal moved;
  for (const StatementTxn* t : lines) {
    if (!t->balance) {
      moved += t->credit - t->debit;
      continue;
    }
    // Lines without a balance count through moved: from 100.00, an unbalanced deposit of 20.00 and
    // then a deposit of 10.00 printed with 130.00 still carries.
    if (last && carries(*last->balance + moved, *t)) longest = std::max(longest, days_apart(*last, *t));
    last = t;
    moved = Decimal();
  }
  return longest;
}

bool read_cleanly(const StatementTxn& t) {
  return t.balance && !gaps::unsure(t) && t.origin != QLatin1String("added");
}

}  // namespace

std::set<const StatementTxn*> skipped_to(const std::vector<std::shared_ptr<StatementTxn>>& lines,
                                         const std::set<int>& pages_unread) {
  std::vector<const StatementTxn*> read;
  for (const auto& t : lines)
    if (!gaps::is_gap(*t)) read.push_back(t.get());
  std::set<const StatementTxn*> found;
  if (read.size() < 4) return found;
  // If the longest carried stretch is 30 days, a jump must exceed 60; if it is 20, SKIP_DAYS
  // decides.
  const qint64 jump_beyond = std::max(SKIP_DAYS, 2 * longest_carried(read));
  for (std::size_t k = 2; k + 1 < read.size(); ++k) {
    const StatementTxn& before = *read[k - 1];
    const StatementTxn& after = *read[k];
    if (!read_cleanly(before) || !read_cleanly(after) || follows(before, after)) continue;
    if (days_apart(before, after) <= jump_beyond) continue;
    if (!follows(*read[k - 2], before) || !follows(after, *read[k + 1])) continue;
    // Only pages strictly between count: for lines on pages 3 and 6, an unread page 4 or 5 rules
    // the pair out.
    const auto unread_between = pages_unread.upper_bound(std::min(before.page, after.page));
    if (unread_between != pages_unread.end() && *unread_between < std::max(before.page, after.page)) continue;
    found.insert(&after);
  }
  return found;
}

}  // namespace zel::validate
