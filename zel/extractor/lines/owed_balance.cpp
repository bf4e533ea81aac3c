#include "zel/extractor/lines/owed_balance.h"

#include <QRegularExpression>
#include <algorithm>

#include "zel/checks/validate.h"
#include "zel/pycompat/pyre.h"

namespace zel::extractor {

using models::Statement;
using models::StatementTxn;

namespace {

bool agree(const Decimal& a, const Decimal& b) { return (a - b).abs() < validate::TOL; }

bool direction_unknown(const StatementTxn& t) { return t.note->startsWith(QLatin1String(validate::DIRECTION_UNKNOWN)); }

// The amount was read and its side printed: one side of the line holds it.
bool side_printed(const StatementTxn& t) {
  return !direction_unknown(t) && !t.note->startsWith(QLatin1String("amount missing")) &&
         t.debit.is_zero() != t.credit.is_zero();
}

// A balance printed without a side is owed: it goes below zero, as "Dr" puts it.
void owed(std::optional<Decimal>& balance) {
  if (balance && balance->sign() > 0) balance = -*balance;
}

// How the lines whose sides are printed move the balance from the line
// before: with their sides as a deposit account's balance moves, or against.
struct Moves {
  int with = 0;
  int against = 0;
  bool unsided = false;  // a line whose side the print does not tell
};

Moves moves(const std::vector<std::shared_ptr<StatementTxn>>& txns) {
  Moves m;
  for (std::size_t i = 1; i < txns.size(); ++i) {
    const StatementTxn& before = *txns[i - 1];
    const StatementTxn& t = *txns[i];
    if (!side_printed(t)) {
      m.unsided = m.unsided || direction_unknown(t);
      continue;
    }
    if (!before.balance || !t.balance) continue;
    if (agree(*before.balance + t.credit - t.debit, *t.balance))
      ++m.with;
    else if (agree(*before.balance - t.credit + t.debit, *t.balance))
      ++m.against;
  }
  return m;
}

}  // namespace

bool _names_owed_account(const QString& heading) {
  static const QRegularExpression named = pyre::compile(
      QStringLiteral(R"(\b(?:loans?|overdraft|o/d|cash\s+credit)\b)"), pyre::IGNORECASE);
  // "OD" in capitals only: "od" is part of too many words and names.
  static const QRegularExpression od = pyre::compile(QStringLiteral(R"(\bOD\b)"));
  return pyre::search(named, heading).has_value() || pyre::search(od, heading).has_value();
}

bool _read_owed_balance(Statement& st) {
  auto& txns = st.txns;
  const auto has_balance = [](const auto& t) { return t->balance.has_value(); };
  const auto below_zero = [](const auto& t) { return t->balance && t->balance->sign() < 0; };
  if (std::none_of(txns.begin(), txns.end(), has_balance) || std::any_of(txns.begin(), txns.end(), below_zero))
    return false;
  const Moves m = moves(txns);
  const bool heading = st.names_owed_account;
  const bool columns_tell = m.with == 0 && m.against >= (heading ? 1 : 2);
  const bool heading_tells = heading && m.with == 0 && m.against == 0 && m.unsided;
  if (!columns_tell && !heading_tells) return false;
  for (const auto& t : txns) owed(t->balance);
  owed(st.opening_balance);
  owed(st.printed.opening);
  owed(st.printed.closing);
  st.warnings.append(
      QStringLiteral("Balance read as owed: %1 (a debit balance, as if printed \"Dr\"), %2.")
          .arg(QLatin1String(OWED_BALANCE_NOTE),
               columns_tell ? QStringLiteral("as every debit raises it and every credit lowers it")
                            : QStringLiteral("as the statement's heading names a loan, overdraft or cash-credit "
                                             "account")));
  return true;
}

}  // namespace zel::extractor
