#pragma once
#include <QString>
#include <optional>

#include "zel/decimal/decimal.h"

// Amounts as the window shows them: two decimals, Indian digit grouping
// (12,34,567.89), the minus sign kept, no currency sign. Callers put "₹" in
// front themselves, and write "0.00" where an empty text would not do.
namespace app::rows {

// "" for none and for zero (0.00 and -0 too). Exact decimals round half to
// even; a negative value that rounds to zero keeps its sign ("-0.00").
QString money(const zel::Decimal& v);
QString money(const std::optional<zel::Decimal>& v);
QString money(int v);
QString money(long long v);
// Rounds the value the double really holds (2.675 is stored just below it and
// gives 2.67). Not-a-number and infinities raise zel::ValueError.
QString money(double v);
// An amount with its rupee sign, the minus in front of it: "-₹75,000.00",
// "₹0.00" for zero.
QString rupees(const zel::Decimal& v);

}  // namespace app::rows
