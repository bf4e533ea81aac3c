#pragma once
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSet>
#include <QString>

// Fixed data of the Tally module, read-only after loading.
namespace zel::tally {

Q_DECLARE_LOGGING_CATEGORY(tally_log)

// Lower-case names of the groups whose ledgers are bank (cash) ledgers;
// compared after trimming and lower-casing a group name.
extern const QSet<QString> BANK_GROUPS;
extern const QSet<QString> CASH_GROUPS;

// One voucher element of a Day Book reply (one that holds elements), shortest match.
extern const QRegularExpression VOUCHER_BLOCK;
// One ledger line of either list kind; group 2 is its content.
extern const QRegularExpression LEDGER_LIST;
// One bank allocation inside a ledger line; group 1 is its content.
extern const QRegularExpression BANK_ALLOC;

}  // namespace zel::tally
