/*
 * Tallies a statement's transactions in one pass: a gap placeholder counts only as missing, and
 * any other transaction as added or read.
 */
#include "app/review/reading_counts.h"

#include "zel/checks/gaps.h"

namespace app::review {

ReadingCounts reading_counts(const zel::models::Statement& st) {
  ReadingCounts out;
  for (const auto& t : st.txns) {
    if (zel::gaps::is_gap(*t)) {
      ++out.missing;
      out.missing_sum += t->amount();
      continue;
    }
    ++(t->origin == u"added" ? out.added : out.read);
    // A line without a balance verdict counts as failed.
    if (!t->balance_ok.value_or(false)) ++out.balance_failed;
    if (t->status == u"review") ++out.review;
  }
  return out;
}

}  // namespace app::review
