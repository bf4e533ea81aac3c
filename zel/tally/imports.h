#pragma once
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "zel/books/bills.h"
#include "zel/statement/models.h"

// The messages the program imports into Tally: ledger masters, vouchers, and
// the "Import Data" envelope that carries them. Pure text builders; Tally
// itself judges names and amounts in its import reply.
namespace zel::tally {

// One "Import Data" envelope; `body` and `report` go in unchanged, the company
// (named only when not empty) escaped. Characters XML cannot hold are left out
// of the whole envelope, wherever they came from.
QString envelope(const std::optional<QString>& company, const QString& body,
                 const QString& report = QStringLiteral("Vouchers"));

// Every message in its own TALLYMESSAGE, in list order, in one envelope.
QString wrap_messages(const std::optional<QString>& company, const QStringList& voucher_xml,
                      const QString& report = QStringLiteral("Vouchers"));

// A LEDGER create message under `group`, bill-by-bill balances off.
QString new_ledger_xml(const QString& name, const QString& group);

// The marker that ends the narration of every voucher the program creates;
// matching and the duplicate check find the program's vouchers by it.
QString narration_marker(const QString& line_key);
// The line keys of every marker in a narration.
QSet<QString> marked_keys(const QString& narration);

// The VOUCHER create message for one statement line: the debit entry first,
// the bank entry with one bank allocation reconciled on the line's date, the
// party entry with the bill allocations of `bills`. Characters XML cannot hold
// are left out of the narration and the reference, so one odd line cannot make
// Tally refuse a whole batch, and so are the invisible format characters. The
// marker carries `line_key`, the line's own key() when that is empty: the key
// of the line as read, whatever was left out of the text Tally gets.
QString new_voucher_xml(const models::StatementTxn& txn, const QString& bank_ledger, const QString& contra_ledger,
                        const QString& vch_type, bool narration_tag = true,
                        const std::optional<bills::Allocation>& bills = std::nullopt, const QString& line_key = {});

}  // namespace zel::tally
