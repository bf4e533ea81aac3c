#pragma once
#include <QString>

// The export requests for Tally's master data: each defines a collection
// inline in TDL and asks for it as XML. The static-variables block comes from
// the client (company, dates).
namespace zel::tally::requests {

// The company list; the same fixed text for every client.
QString companies();
QString ledgers(const QString& static_block);
QString groups(const QString& static_block);
QString voucher_types(const QString& static_block);
// The closing balance of one ledger; the name goes into the filter formula as
// a TDL string expression, so a quote in it cannot change the formula.
QString ledger_balance(const QString& static_block, const QString& ledger);
QString billwise_ledgers(const QString& static_block);

}  // namespace zel::tally::requests
