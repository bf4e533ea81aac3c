#pragma once
#include <QDate>
#include <QString>
#include <optional>
#include <vector>

#include "zel/decimal/decimal.h"

namespace zel::tally {

// One row of the party-bills report, amounts in Tally's sign (a bill the
// party still owes is negative).
struct BillRow {
  QString name;  // never empty
  std::optional<QDate> date;
  std::optional<Decimal> pending;
  std::optional<Decimal> original;
  int overdue = 0;  // days, 0 or more
  QString party;

  bool operator==(const BillRow&) const = default;
};

// The ZELBILL rows of the reply, in reply order; rows without a name are left out.
std::vector<BillRow> parse_bill_rows(const QString& resp);

}  // namespace zel::tally
