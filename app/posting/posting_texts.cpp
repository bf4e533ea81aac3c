/*
 * Builds the short strings that name a statement line and picks lines out of a statement by key.
 * line_text and line_tag both start from date_amount, so the two agree on date and amount.
 * is_bill_hold sorts hold reasons by how their text begins.
 */
#include "app/posting/posting_texts.h"

#include <QSet>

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
  // The match must carry a transaction, as m.txn is dereferenced here.
  return date_amount(*m.txn) + SEP + m.ledger + SEP + m.txn->narration.left(40);
}

QString session_company(const zel::pipeline::Session& s) {
  return zel::pipeline::entry_text(zel::pipeline::entry(s.cfg, "tally"), "company").trimmed();
}

std::pair<std::vector<zel::models::StatementTxn>, QStringList> lines_keyed(const zel::models::Statement& st,
                                                                           const QStringList& keys) {
  // Keys are looked up by the transaction's address, so they must come from this very statement.
  // Both result lists grow together and match by index; a wanted key without a line is left out,
  // so they can be shorter than `keys`.
  const zel::models::LineKeys line_keys = zel::models::line_keys(st);
  const QSet<QString> wanted(keys.begin(), keys.end());
  std::pair<std::vector<zel::models::StatementTxn>, QStringList> out;
  for (const auto& t : st.txns)
    if (const QString key = line_keys.value(t.get()); wanted.contains(key)) {
      out.first.push_back(*t);
      out.second << key;
    }
  return out;
}

const QStringList BILL_HOLD = {QStringLiteral("bills changed"), QStringLiteral("could not read the bills"),
                               QStringLiteral("bill allocation")};

// The prefixes are case-sensitive, and a reason may go on with details after them.
bool is_bill_hold(const QString& reason) {
  for (const QString& prefix : BILL_HOLD)
    if (reason.startsWith(prefix)) return true;
  return false;
}

QString held_in_suspense(const QString& ledger) {
  return QStringLiteral("lines on ") + ledger +
         QStringLiteral(" are not posted: give them their real ledger when you know it");
}

}  // namespace app::posting::texts
