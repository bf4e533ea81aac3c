/*
 * Totals and names an allocation, writes it as Tally's XML for a ledger entry, and turns bills and
 * allocations into record texts. None of it changes the allocation or checks it against pending
 * bills, so callers get out exactly the items they put in, in the same order.
 */
#include "zel/bills.h"

#include <QStringList>

#include "zel/record_text.h"
#include "zel/tally/xmltext.h"

namespace zel::bills {

Decimal Allocation::total() const {
  Decimal sum = ZERO;
  for (const BillAlloc& item : items) sum += item.amount;
  return sum;
}

QString Allocation::label() const {
  if (items.empty()) return {};
  if (items.size() == 1) return items.front().name;
  return items.front().name + QStringLiteral(" +") + QString::number(items.size() - 1);
}

// The sign is pasted before the amount as text, so items are expected to hold positive amounts:
// with "-", 250 is written as -250.00. Name and kind are free text and must pass through esc(), or
// a name such as "A & B" would break the XML.
QString bill_xml(const std::optional<Allocation>& alloc, const QString& sign) {
  QString out;
  if (!alloc) return out;
  for (const BillAlloc& item : alloc->items)
    out += QStringLiteral("<BILLALLOCATIONS.LIST><NAME>") + tally::esc(item.name) + QStringLiteral("</NAME><BILLTYPE>") +
           tally::esc(item.kind) + QStringLiteral("</BILLTYPE><AMOUNT>") + sign + item.amount.fixed(2) +
           QStringLiteral("</AMOUNT></BILLALLOCATIONS.LIST>");
  return out;
}

namespace rt = zel::record_text;

QString to_string(const Bill& bill) {
  return rt::record("Bill", {{"name", rt::value(bill.name)},
                             {"bill_date", rt::value(bill.bill_date)},
                             {"pending", rt::value(bill.pending)},
                             {"original", rt::value(bill.original)},
                             {"overdue_days", rt::value(bill.overdue_days)},
                             {"party", rt::value(bill.party)}});
}

QString to_string(const BillAlloc& item) {
  return rt::record("BillAlloc", {{"name", rt::value(item.name)},
                                  {"amount", rt::value(item.amount)},
                                  {"kind", rt::value(item.kind)}});
}

QString to_string(const Allocation& allocation) {
  QStringList items;
  for (const BillAlloc& item : allocation.items) items << to_string(item);
  // The list is assembled by hand from the items' own record texts, so it is not passed through
  // rt::value() like the party.
  return rt::record("Allocation", {{"party", rt::value(allocation.party)},
                                   {"items", u'[' + items.join(QStringLiteral(", ")) + u']'}});
}

}  // namespace zel::bills
