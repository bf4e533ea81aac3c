#pragma once
#include <QSet>
#include <QStringList>

#include "zel/tally/name_map.h"

namespace zel::tally {

// The ledgers whose parent group, or a group up to 15 levels above it, is one
// of `roots` (lower-case names, compared after trimming and lower-casing);
// sorted by character codes. A loop of groups ends at the depth limit.
QStringList ledgers_under(const NameMap& ledgers, const NameMap& groups, const QSet<QString>& roots);

}  // namespace zel::tally
