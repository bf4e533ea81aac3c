// Receipts over a party's bills: which bills can be paid, how a receipt is
// spread over the ticked ones, and what stops a choice from being posted.
#include <QSet>
#include <algorithm>

#include "zel/books/bills.h"
#include "zel/tally/bill_rows.h"

namespace zel::bills {

namespace {

// Serves the sentences of problems() only; the comparisons there use the Decimal values
// themselves.
QString rupees(const Decimal& amount) { return QStringLiteral("₹") + amount.fixed(2, true); }

}  // namespace

std::vector<Bill> bills_for_receipt(const std::vector<tally::BillRow>& rows) {
  std::vector<Bill> out;
  for (const tally::BillRow& row : rows) {
    // Only what the party owes (a debit, negative in Tally) can take a receipt.
    if (!row.pending || *row.pending >= ZERO) continue;
    // The original amount may be absent, and that is passed on. A debit is turned positive like
    // the pending amount, so -500 becomes 500.
    std::optional<Decimal> original = row.original;
    if (original && *original < ZERO) original = -*original;
    out.push_back(Bill{.name = row.name,
                       .bill_date = row.date,
                       .pending = -*row.pending,
                       .original = original,
                       .overdue_days = row.overdue,
                       .party = row.party});
  }
  std::stable_sort(out.begin(), out.end(), [](const Bill& a, const Bill& b) {
    // Has to come first: past this line both bills have a date or neither has, so the next line
    // can read b's date after testing only a's.
    if (a.bill_date.has_value() != b.bill_date.has_value()) return a.bill_date.has_value();
    if (a.bill_date && *a.bill_date != *b.bill_date) return *a.bill_date < *b.bill_date;
    // By code points: UTF-16 units would put a name with a character beyond
    // the basic plane before one with, say, a full-width letter.
    return a.name.toUcs4() < b.name.toUcs4();
  });
  return out;
}

// Example: 1000 over bills pending 600, 0 and 700 gives 600 to the first, nothing to the second
// and 400 to the third.
std::vector<BillAlloc> fill(const Decimal& amount, const std::vector<Bill>& picked) {
  std::vector<BillAlloc> out;
  Decimal left = amount;
  for (const Bill& bill : picked) {
    if (left <= ZERO) break;
    const Decimal take = std::min(left, bill.pending);
    // The amount left is above zero here, so it is this bill that has nothing pending; later bills
    // may still take some, hence no break.
    if (take <= ZERO) continue;
    out.push_back(BillAlloc{.name = bill.name, .amount = take.quantize(-2)});
    left -= take;
  }
  return out;
}

QStringList problems(const Decimal& amount, const std::optional<Allocation>& alloc,
                     const std::optional<QString>& ledger, const std::vector<Bill>& bills,
                     const std::map<QString, Decimal>& used_elsewhere, bool need_full) {
  QStringList found;
  // No allocation is no problem, even with need_full set; a receipt may go without bills.
  if (!alloc || alloc->items.empty()) return found;
  // Returns at once, as checking the items against another party's bills would only add misleading
  // sentences.
  if (!ledger || alloc->party != *ledger) {
    const QString now = ledger && !ledger->isEmpty() ? *ledger : QStringLiteral("no ledger");
    return {QStringLiteral("the bills were chosen for ") + alloc->party + QStringLiteral(", but the line now goes to ") + now};
  }
  // Points into `bills`, which must stay unchanged while the map is used. If two bills share a
  // name, the later one counts.
  std::map<QString, const Bill*> by_name;
  for (const Bill& bill : bills) by_name[bill.name] = &bill;
  QSet<QString> seen;
  for (const BillAlloc& item : alloc->items) {
    const QString bill = QStringLiteral("bill ") + item.name;
    if (item.amount <= ZERO) found << bill + QStringLiteral(": the amount must be more than zero");
    // Needed beside the amount check, which looks at one item at a time: 60 set twice against a
    // bill pending 100 would pass it.
    if (seen.contains(item.name)) found << bill + QStringLiteral(" is chosen twice");
    seen.insert(item.name);
    if (item.kind != QStringLiteral("Agst Ref")) {
      found << bill + QStringLiteral(": '") + item.kind + QStringLiteral("' is not supported yet");
      continue;
    }
    const auto it = by_name.find(item.name);
    if (it == by_name.end()) {
      found << bill + QStringLiteral(" is no longer pending in Tally (paid or changed)");
      continue;
    }
    const auto used = used_elsewhere.find(item.name);
    // With 1000 pending and 400 used by earlier lines, 600 is available. Earlier use can push this
    // below zero, so the message shows at least zero.
    const Decimal available = it->second->pending - (used == used_elsewhere.end() ? ZERO : used->second);
    if (item.amount > available)
      found << bill + QStringLiteral(": allocated ") + rupees(item.amount) + QStringLiteral(" but only ") +
                   rupees(std::max(available, ZERO)) + QStringLiteral(" is pending");
  }
  // The total covers every item, including those reported above. Too much is always reported, too
  // little only with need_full: 900 allocated of 1000 then leaves 100 to report.
  const Decimal total = alloc->total();
  if (total > amount)
    found << rupees(total) + QStringLiteral(" allocated is more than the receipt ") + rupees(amount);
  else if (need_full && total < amount)
    found << rupees(amount - total) + QStringLiteral(" of the receipt is not allocated to a bill");
  return found;
}

}  // namespace zel::bills
