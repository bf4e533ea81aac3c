#include "app/posting/posting_texts.h"

#include "app/rows/money.h"
#include "zel/pipeline/config_entries.h"
#include "zel/pipeline/session.h"

namespace app::posting::texts {

namespace {
const QString SEP = QStringLiteral(" \u00B7 ");

QString date_amount(const zel::models::StatementTxn& t) {
  return t.date.toString(QStringLiteral("dd-MM-yyyy")) + SEP + QStringLiteral("\u20B9") + rows::money(t.amount());
}
}  // namespace

QString line_text(const zel::models::StatementTxn& t, int narration_chars) {
  return date_amount(t) + SEP + t.narration.left(narration_chars);
}

QString line_tag(const zel::models::Match& m) {
  return date_amount(*m.txn) + SEP + m.ledger + SEP + m.txn->narration.left(40);
}

QString session_company(const zel::pipeline::Session& s) {
  return zel::pipeline::entry_text(zel::pipeline::entry(s.cfg, "tally"), "company").trimmed();
}

std::optional<Closing> closing_check(const zel::models::Statement& st) {
  const auto& txns = st.txns;
  auto first = std::find_if(txns.begin(), txns.end(), [](const auto& t) { return t->balance.has_value(); });
  if (first == txns.end()) return std::nullopt;
  zel::Decimal opening;
  if (st.printed_opening) {
    opening = *st.printed_opening;
  } else {
    opening = *(*first)->balance;
    for (auto it = txns.begin(); it != std::next(first); ++it) opening = opening - (*it)->credit + (*it)->debit;
  }
  Closing c;
  c.calc = opening + st.total_credit() - st.total_debit();
  for (auto it = txns.rbegin(); it != txns.rend(); ++it)
    if ((*it)->balance) {
      c.closing = *(*it)->balance;
      break;
    }
  c.diff = c.closing - c.calc;
  c.ok = c.diff.abs() < zel::Decimal::from_text(QStringLiteral("0.01"));
  return c;
}

}  // namespace app::posting::texts
