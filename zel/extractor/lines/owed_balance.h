#pragma once
// A running balance that is what the holder owes (a loan, an overdraft or
// cash credit) printed without "Dr": read as a balance printed "Dr" is, below
// zero, with every line's amount on the side its columns print it.
#include <QString>

#include "zel/statement/models.h"

namespace zel::extractor {

// What the statement says of a balance read so.
inline constexpr const char* OWED_BALANCE_NOTE = "the balance is what is owed on this account";

// True when a statement's own heading (the text above its table) names a
// loan, an overdraft or a cash-credit account.
bool _names_owed_account(const QString& heading);

// Reads the statement's balances as owed where the print shows it: every
// line whose side its columns or marks print moves the balance against that
// side (a debit raises it, a credit lowers it), two lines at least or one
// where the heading names an owed account; or, where no line prints its
// side, the heading names such an account. Every balance must be printed
// without a side (none below zero). Then the lines' balances and the opening
// and closing printed without a side are set below zero, and a warning says
// so. Runs on lines in the statement's date order, before their balances are
// checked; true when it read them so.
bool _read_owed_balance(models::Statement& st);

}  // namespace zel::extractor
