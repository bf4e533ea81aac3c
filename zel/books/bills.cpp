/*
 * Carries an allocation between its in-memory, stored and posted forms. to_json() writes it for
 * the draft, and from_json() rebuilds it through item_from_json(), which reads scalars by Python's
 * rules with text_form() and truthy(). bill_xml() then writes the items for Tally. Reading back is
 * all or nothing, so a caller gets either a complete allocation with a party and at least one
 * item, or none.
 */
#include "zel/books/bills.h"

#include <QStringList>

#include "zel/pycompat/pyjson.h"
#include "zel/statement/record_text.h"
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

namespace {

// The JSON library keeps its strings as UTF-8, so Qt's UTF-16 text is converted on the way in.
std::string utf8(const QString& s) { return s.toStdString(); }

// Python's str() of a stored scalar; none for lists and maps, which no stored
// form holds where a text is expected.
std::optional<QString> text_form(const nlohmann::ordered_json& v) {
  // Numbers are accepted where text is expected: a stored amount of 250 becomes "250" and can then
  // be parsed like one stored as text.
  switch (v.type()) {
    case nlohmann::ordered_json::value_t::string:
      return QString::fromStdString(v.get<std::string>());
    case nlohmann::ordered_json::value_t::number_integer:
      return QString::number(v.get<long long>());
    case nlohmann::ordered_json::value_t::number_unsigned:
      return QString::number(v.get<unsigned long long>());
    case nlohmann::ordered_json::value_t::number_float:
      return QString::fromStdString(pyjson::float_repr(v.get<double>()));
    case nlohmann::ordered_json::value_t::boolean:
      return v.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
    case nlohmann::ordered_json::value_t::null:
      return QStringLiteral("None");
    default:
      // Callers take this as malformed input and give up the whole allocation.
      return std::nullopt;
  }
}

// Python's truth value of a stored value.
bool truthy(const nlohmann::ordered_json& v) {
  switch (v.type()) {
    case nlohmann::ordered_json::value_t::null:
      return false;
    case nlohmann::ordered_json::value_t::boolean:
      return v.get<bool>();
    case nlohmann::ordered_json::value_t::number_integer:
    case nlohmann::ordered_json::value_t::number_unsigned:
    case nlohmann::ordered_json::value_t::number_float:
      // NaN differs from 0 and so counts as true, as it does in Python.
      return v.get<double>() != 0;
    case nlohmann::ordered_json::value_t::string:
      // Only the length counts, so the text "0" is true while the number 0 is false.
      return !v.get_ref<const std::string&>().empty();
    default:
      return !v.empty();
  }
}

std::optional<BillAlloc> item_from_json(const nlohmann::ordered_json& x) {
  // Name and amount are required, the kind is optional, and entries after the third are ignored.
  if (!x.is_array() || x.size() < 2) return std::nullopt;
  const auto name = text_form(x[0]);
  const auto amount_text = text_form(x[1]);
  if (!name || !amount_text) return std::nullopt;
  // Decimal::parse refuses NaN and the infinities: an amount must be a number.
  const auto amount = Decimal::parse(QStringView(*amount_text));
  if (!amount) return std::nullopt;
  BillAlloc item{.name = *name, .amount = *amount};
  // A kind that is absent, null, empty or zero leaves the default "Agst Ref" in place. A non-empty
  // list counts as true but has no text form, so it makes the item malformed.
  if (x.size() > 2 && truthy(x[2])) {
    const auto kind = text_form(x[2]);
    if (!kind) return std::nullopt;
    item.kind = *kind;
  }
  return item;
}

}  // namespace

nlohmann::ordered_json Allocation::to_json() const {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  // The amount is stored as text because a JSON number would be read back as a double, which
  // cannot hold a value such as 0.1 exactly. The kind is written even when it is the default.
  for (const BillAlloc& item : items)
    list.push_back(nlohmann::ordered_json::array({utf8(item.name), utf8(item.amount.to_string()), utf8(item.kind)}));
  nlohmann::ordered_json d = nlohmann::ordered_json::object();
  d["party"] = utf8(party);
  d["items"] = std::move(list);
  return d;
}

std::optional<Allocation> Allocation::from_json(const nlohmann::ordered_json& d) {
  if (!d.is_object()) return std::nullopt;
  std::vector<BillAlloc> items;
  const auto stored = d.find("items");
  // Missing, null or empty items skip the loop and are refused by the emptiness check further
  // down. A value that counts as true but is not a list is refused at once.
  if (stored != d.end() && truthy(*stored)) {
    if (!stored->is_array()) return std::nullopt;
    for (const auto& x : *stored) {
      auto item = item_from_json(x);
      if (!item) return std::nullopt;
      items.push_back(std::move(*item));
    }
  }
  const auto party = d.find("party");
  // The party's truth value has to be tested before its text is taken: text_form() turns null into
  // "None", which would pass for a party's name.
  if (party == d.end() || !truthy(*party) || items.empty()) return std::nullopt;
  const auto party_text = text_form(*party);
  if (!party_text) return std::nullopt;
  return Allocation{.party = *party_text, .items = std::move(items)};
}

// Names and kinds are escaped as they may hold XML's own characters. Amounts go out with two
// decimals behind the given sign, so positive amounts are expected: 75.5 with "-" becomes -75.50.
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
  // The items are already record texts, so they are joined as they stand; rt::value() would treat
  // the list as one more plain text.
  return rt::record("Allocation", {{"party", rt::value(allocation.party)},
                                   {"items", u'[' + items.join(QStringLiteral(", ")) + u']'}});
}

}  // namespace zel::bills
