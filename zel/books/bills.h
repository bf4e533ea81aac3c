#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "zel/decimal/decimal.h"
#include "zel/tally/bill_rows.h"

// Bills of a party and a receipt's allocation over them. Bill names come from
// Tally exactly as Tally has them; an allocation belongs to one party.
namespace zel::bills {

// The start value of every sum of this feature.
inline const Decimal ZERO{};
// The step an allocated amount is rounded to.
inline const Decimal CENT = Decimal::from_text(u"0.01");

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
  std::vector<BillAlloc> items{};

  // Sum of the items' amounts; 0 without items.
  Decimal total() const;
  // "" without items, the bill name for one, "INV/7 +2" for three.
  QString label() const;

  // The stored form kept in the statement's draft:
  // {"party": ..., "items": [[name, amount text with all its digits, kind], ...]}.
  nlohmann::ordered_json to_json() const;
  // Rebuilds an allocation from its stored form; none when the party is
  // missing or empty, there are no items, or anything in it is malformed (one
  // bad item discards the whole allocation; an amount that is not a finite
  // decimal number is malformed). Never raises.
  static std::optional<Allocation> from_json(const nlohmann::ordered_json& d);

  bool operator==(const Allocation&) const = default;
};

// Tally's bill allocation elements for a party's ledger entry, one per item;
// `sign` ("" or "-") goes before every amount so the bills carry the sign of
// the entry they sit in. Empty without an allocation or items.
QString bill_xml(const std::optional<Allocation>& alloc, const QString& sign);

// The bills a receipt can be set against: the rows the party owes on
// (negative pending), amounts turned positive, oldest first, undated last,
// equal dates by name in character-code order.
std::vector<Bill> bills_for_receipt(const std::vector<tally::BillRow>& rows);

// Spreads `amount` over the bills in the order given: each paid in full until
// the amount runs out, the last one perhaps in part, each take rounded to the
// cent. Bills with nothing pending get nothing; what is left over stays
// unallocated.
std::vector<BillAlloc> fill(const Decimal& amount, const std::vector<Bill>& picked);

// Why the allocation cannot be posted unchanged against the party's bills as
// Tally has them now, as plain sentences; empty when it can. `used_elsewhere`
// holds what earlier lines of the same run already set against each bill.
QStringList problems(const Decimal& amount, const std::optional<Allocation>& alloc,
                     const std::optional<QString>& ledger, const std::vector<Bill>& bills,
                     const std::map<QString, Decimal>& used_elsewhere = {}, bool need_full = true);

QString to_string(const Bill& bill);
QString to_string(const BillAlloc& item);
QString to_string(const Allocation& allocation);

}  // namespace zel::bills
