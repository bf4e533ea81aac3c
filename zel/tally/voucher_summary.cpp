/*
 * Counts the vouchers in a reply and ranks the ledgers they use, and separately measures how much
 * of the reply cannot be read whole. Both paths run the text through sanitize() and cut it with
 * the same two patterns, so the faults are judged on the very blocks that the summary counts.
 * Fault counts stay raw so that pieces can be added up; unreadable() turns them into one number at
 * the end.
 */
#include "zel/tally/voucher_summary.h"

#include <QHash>
#include <QStringView>
#include <algorithm>
#include <cstdlib>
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
      // `index` maps a name to its position in `counts`, which keeps the order of first meeting
      // that a hash would lose.
      const auto it = index.constFind(name);
      if (it != index.cend()) {
        ++counts[*it].second;
      } else {
        index.insert(name, counts.size());
        counts.emplace_back(name, 1);
      }
    }
  }
  // Stability keeps ties in that order: Cash 2, Sales 3, Bank 2 gives Sales, Cash, Bank.
  std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  QStringList names;
  for (const auto& [name, count] : counts) {
    if (names.size() >= limit) break;
    names << name;
  }
  return {vouchers, names};
}

namespace {

// The start tags of element `name` in `text` that open an element (not
// "<name/>"), and its end tags.
std::pair<qsizetype, qsizetype> tag_counts(QStringView text, QStringView name) {
  const QString open = u'<' + name.toString();
  const QString close = QStringLiteral("</") + name.toString() + u'>';
  qsizetype opened = 0, closed = 0;
  for (qsizetype at = text.indexOf(open); at >= 0; at = text.indexOf(open, at + 1)) {
    const qsizetype after = at + open.size();
    if (after >= text.size()) break;
    const QChar next = text[after];
    // The name must end here, or "<VOUCHERTYPENAME>" would count as a VOUCHER.
    if (next != u'>' && next != u'/' && !next.isSpace()) continue;
    const qsizetype end = text.indexOf(u'>', after);
    if (end < 0 || text[end - 1] != u'/') ++opened;
  }
  for (qsizetype at = text.indexOf(close); at >= 0; at = text.indexOf(close, at + 1)) ++closed;
  return {opened, closed};
}

}  // namespace

VoucherFaults& VoucherFaults::operator+=(const VoucherFaults& more) {
  broken += more.broken;
  opened += more.opened;
  closed += more.closed;
  return *this;
}

// The larger count, not the sum, since one missing end tag can show in both:
// "<VOUCHER>a<VOUCHER>b</VOUCHER>" gives broken 1 and opened 2 against closed 1, which is one
// unreadable voucher.
int VoucherFaults::unreadable() const { return static_cast<int>(std::max(broken, std::abs(opened - closed))); }

int unreadable_vouchers(const QString& xml_text) { return voucher_faults(xml_text).unreadable(); }

VoucherFaults voucher_faults(const QString& xml_text) {
  const QString text = sanitize(xml_text);
  const auto [opened, closed] = tag_counts(text, u"VOUCHER");
  qsizetype broken = 0;
  for (auto vit = VOUCHER_BLOCK.globalMatch(text); vit.hasNext();) {
    const QStringView voucher = vit.next().capturedView(0);
    // Another voucher starts inside this one: its end tag is missing.
    if (tag_counts(voucher.mid(1), u"VOUCHER").first > 0) {
      ++broken;
      continue;
    }
    qsizetype lists = 0, read = 0;
    for (const auto name : {u"ALLLEDGERENTRIES.LIST", u"LEDGERENTRIES.LIST"}) {
      const auto [o, c] = tag_counts(voucher, name);
      // The larger side also counts a lone end tag, which no ledger match can account for.
      lists += std::max(o, c);
    }
    for (auto lit = LEDGER_LIST.globalMatch(voucher); lit.hasNext(); lit.next()) ++read;
    if (read != lists) ++broken;
  }
  return {broken, opened, closed};
}

}  // namespace zel::tally
