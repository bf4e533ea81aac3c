#pragma once
#include <QString>

namespace zel::tally {

// The TDL string expression whose value is `s`: quoted pieces joined with
// " + ", each double quote of `s` written as $$StrByCharCode:34, so no quote in
// a name can end the string early. No XML escaping: the caller escapes.
QString tdl_str(const QString& s);

}  // namespace zel::tally
