#include "zel/tally/voucher_summary.h"

#include <QHash>
#include <algorithm>
#include <vector>

#include "zel/tally/daybook.h"
#include "zel/tally/tables.h"
#include "zel/tally/xmltext.h"

namespace zel::tally {

std::pair<int, QStringList> describe_vouchers(const QString& xml_text, int limit) {
  const QString text = sanitize(xml_text);
  int vouchers = 0;
  std::vector<std::pair<QString, int>> counts;  // in the order first met
  QHash<QString, size_t> index;
  for (auto vit = VOUCHER_BLOCK.globalMatch(text); vit.hasNext();) {
    const QStringView voucher = vit.next().capturedView(0);
    ++vouchers;
    for (auto lit = LEDGER_LIST.globalMatch(voucher); lit.hasNext();) {
      const QString name = tag(lit.next().capturedView(2), QStringLiteral("LEDGERNAME"));
      if (name.isEmpty()) continue;
      const auto it = index.constFind(name);
      if (it != index.cend()) {
        ++counts[*it].second;
      } else {
        index.insert(name, counts.size());
        counts.emplace_back(name, 1);
      }
    }
  }
  std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  QStringList names;
  for (const auto& [name, count] : counts) {
    if (names.size() >= limit) break;
    names << name;
  }
  return {vouchers, names};
}

}  // namespace zel::tally
