/*
 * Adds a statement's credits to its opening balance, takes off its debits and measures the result
 * against a closing balance. Where the statement gives no opening, one is worked back from the
 * lines' running balances, and the verdict, what backs it and the gap count go back together in
 * one struct.
 */
#include "app/statement_page/balance_check.h"

#include "zel/checks/gaps.h"
#include "zel/checks/printed_check.h"

namespace app::statement_page {

namespace {
const zel::Decimal TOLERANCE = zel::Decimal::from_text(u"0.01");
}

std::optional<BalanceCheck> check_balance(const zel::models::Statement& st) {
  const auto& lines = st.txns;
  if (lines.empty()) return std::nullopt;

  BalanceCheck r;
  std::optional<zel::Decimal> opening = st.opening_balance;
  if (!opening) {
    zel::Decimal moved;
    for (const auto& t : lines) {
      // The line's own movement is counted before its balance is used: credits of 500, debits of
      // 200 and a balance of 1,300 give an opening of 1,000.
      moved += t->credit - t->debit;
      if (t->balance) {
        opening = *t->balance - moved;
        r.derived = true;
        break;
      }
    }
  }
  std::optional<zel::Decimal> closing;
  for (auto it = lines.rbegin(); it != lines.rend() && !closing; ++it) closing = (*it)->balance;
  if (!opening || !closing) return std::nullopt;
  // The last line's own balance says nothing of lines after it: only a figure
  // the statement prints about itself can.
  if (st.printed.closing) {
    closing = st.printed.closing;
    r.printed = true;
  } else if (st.printed.debits && st.printed.credits) {
    r.printed = true;
    for (const auto& c : zel::validate::compare_printed(st))
      if ((c.figure == u"withdrawals" || c.figure == u"deposits") && !c.agrees) r.printed = false;
  }

  r.opening = *opening;
  r.in = st.total_credit();
  r.out = st.total_debit();
  r.calc = r.opening + r.in - r.out;
  r.closing = *closing;
  r.diff = r.closing - r.calc;
  r.ok = r.diff.abs() < TOLERANCE;
  r.gaps = zel::gaps::summary(st).first;
  return r;
}

}  // namespace app::statement_page
