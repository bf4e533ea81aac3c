/*
 * Picks the ledgers that sit under given root groups by walking from each ledger's parent up the
 * group map until a root, a group without a known parent, or the depth limit ends the walk.
 */
#include "zel/tally/ledger_tree.h"

#include <algorithm>

namespace zel::tally {

namespace {

constexpr int MAX_DEPTH = 15;

bool group_under(QString group, const NameMap& groups, const QSet<QString>& roots) {
  for (int depth = 0; depth <= MAX_DEPTH && !group.isEmpty(); ++depth) {
    if (roots.contains(group.trimmed().toLower())) return true;
    // An unknown group yields empty text, which ends the loop.
    group = groups.value(group);
  }
  return false;
}

}  // namespace

QStringList ledgers_under(const NameMap& ledgers, const NameMap& groups, const QSet<QString>& roots) {
  QStringList out;
  for (const auto& [name, parent] : ledgers)
    if (group_under(parent, groups, roots)) out << name;
  // Plain code-unit order: upper case before lower case, as Python sorts.
  std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) { return QStringView(a).compare(b, Qt::CaseSensitive) < 0; });
  return out;
}

}  // namespace zel::tally
