// Master data of the client's company: groups, voucher types, bank ledgers and
// a ledger's closing balance.
#include <QRegularExpression>
#include <algorithm>

#include "zel/tally/client.h"
#include "zel/tally/html_unescape.h"
#include "zel/tally/ledger_tree.h"
#include "zel/tally/requests.h"
#include "zel/tally/tables.h"

namespace zel::tally {

namespace {

constexpr auto PATTERN_OPTIONS = QRegularExpression::UseUnicodePropertiesOption;

const QRegularExpression& parent_element() {
  static const QRegularExpression re(QStringLiteral("<PARENT[^>]*>([^<]*)</PARENT>"), PATTERN_OPTIONS);
  return re;
}

// Every "<TAG NAME="...">content</TAG>" of the reply: name and parent element
// (absent when the content has none), both decoded; the parent trimmed, as
// Tally writes some with "&#4; " in front, which leaves a space once cleaned.
template <typename Store>
void each_named_element(const QString& resp, const QRegularExpression& element, Store store) {
  for (auto it = element.globalMatch(resp); it.hasNext();) {
    const auto m = it.next();
    // Markup is matched before decoding, so a name holding "&lt;" cannot be taken for a tag; only
    // the first PARENT in the content is read.
    const auto p = parent_element().match(m.capturedView(2));
    store(html_unescape(m.captured(1)),
          p.hasMatch() ? std::optional(html_unescape(p.captured(1)).trimmed()) : std::nullopt);
  }
}

bool code_order(const QString& a, const QString& b) { return QStringView(a).compare(b, Qt::CaseSensitive) < 0; }

}  // namespace

// Maps each group to its parent, with empty text for a group that has none, which is where the
// walk in ledgers_under stops. A failed request is not caught here; bank_ledgers does that.
NameMap TallyClient::list_groups() const {
  static const QRegularExpression group(QStringLiteral("<GROUP NAME=\"([^\"]+)\"[^>]*>(.*?)</GROUP>"),
                                        PATTERN_OPTIONS | QRegularExpression::DotMatchesEverythingOption);
  NameMap groups;
  each_named_element(post(requests::groups(static_block())), group,
                     [&](const QString& name, const std::optional<QString>& parent) { groups.set(name, parent.value_or(QString())); });
  return groups;
}

NameMap TallyClient::list_voucher_types() const {
  static const QRegularExpression type(QStringLiteral("<VOUCHERTYPE NAME=\"([^\"]+)\"[^>]*>(.*?)</VOUCHERTYPE>"),
                                       PATTERN_OPTIONS | QRegularExpression::DotMatchesEverythingOption);
  NameMap types;
  each_named_element(post(requests::voucher_types(static_block())), type,
                     [&](const QString& name, const std::optional<QString>& parent) {
                       // A type without a parent, or with a blank one, is its own parent, so a
                       // caller gets a name and not empty text.
                       types.set(name, parent && !parent->trimmed().isEmpty() ? *parent : name);
                     });
  return types;
}

// Searches first by group ancestry against BANK_GROUPS, then, only if that finds nothing, by the
// word "bank" in the ledger's name or its group. A failure of list_ledgers reaches the caller,
// while a failure of list_groups only narrows the first search.
QStringList TallyClient::bank_ledgers() const {
  const NameMap ledgers = list_ledgers();
  NameMap groups;
  try {
    groups = list_groups();
  } catch (const TallyError&) {
    // Without groups only each ledger's own group can match.
  }
  QStringList found = ledgers_under(ledgers, groups, BANK_GROUPS);
  if (found.isEmpty()) {
    for (const auto& [name, parent] : ledgers)
      if (parent.contains(QStringLiteral("bank"), Qt::CaseInsensitive) ||
          name.contains(QStringLiteral("bank"), Qt::CaseInsensitive))
        found << name;
    std::sort(found.begin(), found.end(), code_order);
  }
  return found;
}

// None means the balance could not be read: the request failed, or the element was missing, empty
// or not a number. A zero balance is a value, so callers must keep the two apart.
std::optional<Decimal> TallyClient::ledger_closing_balance(const QString& ledger, const QDate& to) const {
  static const QRegularExpression balance(QStringLiteral("<CLOSINGBALANCE[^>]*>([^<]*)</CLOSINGBALANCE>"), PATTERN_OPTIONS);
  QString resp;
  try {
    resp = post(requests::ledger_balance(static_block(std::nullopt, to), ledger));
  } catch (const TallyError&) {
    return std::nullopt;
  }
  const auto m = balance.match(resp);
  if (!m.hasMatch()) return std::nullopt;
  // Digit grouping goes before parsing: "-1,25,000.00" becomes "-125000.00", which the last line
  // returns as 125000.00.
  const QString text = m.captured(1).trimmed().remove(u',');
  if (text.isEmpty()) return std::nullopt;
  const auto value = Decimal::parse(QStringView(text));
  if (!value) return std::nullopt;
  // Tally gives debit balances as negative; the sign is flipped so that a debit is positive.
  return -*value;
}

}  // namespace zel::tally
