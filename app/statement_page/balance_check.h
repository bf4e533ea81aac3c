#pragma once
#include <optional>

#include "zel/decimal/decimal.h"
#include "zel/statement/models.h"

// Whether a statement's lines, as they stand now, add up: opening plus
// deposits minus withdrawals against the printed closing balance, or the last
// running balance when none is printed. For
// the header and the pre-post check; it never changes the statement.
namespace app::statement_page {

struct BalanceCheck {
  zel::Decimal opening;  // printed, or worked back from the first balanced line
  bool derived = false;  // opening was worked back
  zel::Decimal in;       // credits of every line, placeholders and added lines too
  zel::Decimal out;      // debits of every line
  zel::Decimal calc;     // opening + in - out
  zel::Decimal closing;  // the printed closing balance, else the running balance of the last line that has one
  zel::Decimal diff;     // closing - calc
  bool ok = false;       // |diff| < 0.01
  int gaps = 0;          // gap placeholder lines
  bool printed = false;  // a printed closing balance, or printed totals that agree, backs the verdict

  bool operator==(const BalanceCheck&) const = default;
};

// None when the statement has no lines or no line carries a running balance.
std::optional<BalanceCheck> check_balance(const zel::models::Statement& st);

}  // namespace app::statement_page
