#pragma once
// The bank, account number, opening balance and period a statement prints.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "zel/statement/models.h"

namespace zel::extractor {

// One bank: the bank part of its IFSC codes, the name shown for it, and the
// lower-case texts that name it in a statement.
struct BankHint {
  QString ifsc_prefix;
  QString name;
  QStringList keywords;

  bool operator==(const BankHint&) const = default;
};

extern const std::vector<BankHint> BANK_HINTS;

// Fills st.bank (from a bank name, else an IFSC code, in the first 1500
// characters and then in the whole text), st.account_no, st.opening_balance
// (only while it is none) and the periods from the statement's text. With
// `heading`, the text printed above the statement's table, the bank and the
// periods are read from that alone, and the account number from it first: the
// lines below it are transactions, whose narrations name other banks, accounts
// and periods.
void _fill_metadata(models::Statement& st, const QString& text, const std::optional<QString>& heading = std::nullopt);

}  // namespace zel::extractor
