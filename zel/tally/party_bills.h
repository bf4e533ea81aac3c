#pragma once
#include <QString>
#include <optional>

#include "zel/decimal/decimal.h"

namespace zel::tally {

// The TDL string expression whose value is `s`: quoted pieces joined with
// " + ", each double quote of `s` written as $$StrByCharCode:34, so no quote in
// a name can end the string early. No XML escaping: the caller escapes.
QString tdl_str(const QString& s);

// One amount of the party-bills reply: commas ignored, negative when it starts
// with "(-)" or "-", anything after the first blank (Dr, Cr) dropped; none when
// empty or unreadable.
std::optional<Decimal> bill_amount(const std::optional<QString>& v);

}  // namespace zel::tally
