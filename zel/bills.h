#pragma once
#include <QDate>
#include <QString>
#include <optional>
#include <vector>

#include "zel/decimal.h"

// Bills of a party and a receipt's allocation over them. Bill names come from
// Tally exactly as Tally has them; an allocation belongs to one party.
namespace zel::bills {

// The start value of every sum of this feature.
inline const Decimal ZERO{};

// One outstanding bill of a party, as Tally reports it.
struct Bill {
  QString name;
  std::optional<QDate> bill_date;
  Decimal pending;                  // still owed by the party, positive
  std::optional<Decimal> original;  // the bill's amount when raised
  int overdue_days = 0;
  QString party;

  bool operator==(const Bill&) const = default;
};

// One amount set against one bill.
struct BillAlloc {
  QString name;
  Decimal amount;
  QString kind = QStringLiteral("Agst Ref");

  bool operator==(const BillAlloc&) const = default;
};

// What the user confirmed for one receipt line: bills of one party, in fill order.
struct Allocation {
  QString party;
  std::vector<BillAlloc> items;

  // Sum of the items' amounts; 0 without items.
  Decimal total() const;
  // "" without items, the bill name for one, "INV/7 +2" for three.
  QString label() const;

  bool operator==(const Allocation&) const = default;
};

// Tally's bill allocation elements for a party's ledger entry, one per item;
// `sign` ("" or "-") goes before every amount so the bills carry the sign of
// the entry they sit in. Empty without an allocation or items.
QString bill_xml(const std::optional<Allocation>& alloc, const QString& sign);

QString to_string(const Bill& bill);
QString to_string(const BillAlloc& item);
QString to_string(const Allocation& allocation);

}  // namespace zel::bills
