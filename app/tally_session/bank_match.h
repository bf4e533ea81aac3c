#pragma once
#include <QString>
#include <optional>

// Whether a statement belongs in the chosen bank ledger, told by what the
// ledger's name gives away: a bank's name and account digits. A ledger named
// "Current A/c" gives nothing away and contradicts nothing.
namespace app::tally_session {

// The bank a ledger's name names ("ICICI Current" → "ICICI Bank"), in the
// names the statement reader gives banks; empty when it names none.
QString bank_in_ledger_name(const QString& ledger);

// The warning when the statement's detected bank (the reader's name for it,
// "UNKNOWN" when not found) or its account number contradicts the ledger's
// name: "This statement is from Axis Bank ••1234; the bank ledger is HDFC Bank".
// None when nothing contradicts.
std::optional<QString> wrong_bank_warning(const QString& statement_bank, const QString& account_no,
                                          const QString& ledger);

}  // namespace app::tally_session
