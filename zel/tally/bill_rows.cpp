/*
 * Turns a party-bills reply into BillRow values. parse_bill_rows cuts the text into ZELBILL
 * blocks, and field pulls each tag's text out of a block for the date, amount and day-count
 * readers. An unreadable day count becomes 0; only a missing name drops a row.
 */
#include "zel/tally/bill_rows.h"

#include <QRegularExpression>
#include <QHash>
#include <cmath>

#include "zel/statement/parse_utils.h"
#include "zel/tally/html_unescape.h"
#include "zel/tally/party_bills.h"

namespace zel::tally {

namespace {

// Without the dot option a row or value that spans lines would not match.
constexpr auto PATTERN_OPTIONS =
    QRegularExpression::DotMatchesEverythingOption | QRegularExpression::UseUnicodePropertiesOption;

// A field of a row: the first "<TAG...>...</TAG>", decoded, then trimmed.
QString field(QStringView row, const char* name) {
  // Each tag's pattern is compiled once per thread, so threads share no cache and need no lock.
  thread_local QHash<QString, QRegularExpression> compiled;
  const QString key = QString::fromLatin1(name);
  auto it = compiled.find(key);
  if (it == compiled.end())
    it = compiled.insert(key, QRegularExpression(QStringLiteral("<%1[^>]*>(.*?)</%1>").arg(key), PATTERN_OPTIONS));
  const auto m = it->match(row);
  return m.hasMatch() ? html_unescape(m.captured(1)).trimmed() : QString();
}

// Only the first ten characters are tried as ISO, so a time after the date does no harm; other
// forms go to the Tally parser.
std::optional<QDate> bill_date(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  const QDate iso = QDate::fromString(text.left(10), Qt::ISODate);
  if (iso.isValid()) return iso;
  return parse_utils::parse_tally_date(text);
}

// "12 Days" gives 12; "(-)5 Days" becomes "-5" and gives 0.
int overdue_days(const QString& text) {
  QString t = text.isEmpty() ? QStringLiteral("0") : text;
  t = t.replace(QStringLiteral("(-)"), QStringLiteral("-")).section(u' ', 0, 0);
  if (t.isEmpty()) t = QStringLiteral("0");
  const auto value = Decimal::parse(QStringView(t));
  if (!value) return 0;
  // Whole days towards zero; a count of days needs no exact arithmetic.
  const double days = std::trunc(value->to_double());
  if (!(days > 0)) return 0;
  // Capped before the cast, as converting a double beyond int's range is undefined.
  return days > 1e9 ? 1000000000 : static_cast<int>(days);
}

}  // namespace

std::vector<BillRow> parse_bill_rows(const QString& resp) {
  static const QRegularExpression row(QStringLiteral("<ZELBILL>(.*?)</ZELBILL>"), PATTERN_OPTIONS);
  std::vector<BillRow> rows;
  for (auto it = row.globalMatch(resp); it.hasNext();) {
    const QStringView content = it.next().capturedView(1);
    BillRow r;
    r.name = field(content, "NAME");
    if (r.name.isEmpty()) continue;
    r.date = bill_date(field(content, "BILLDATE"));
    r.pending = bill_amount(field(content, "PENDING"));
    r.original = bill_amount(field(content, "ORIGINAL"));
    r.overdue = overdue_days(field(content, "OVERDUE"));
    r.party = field(content, "PARTY");
    rows.push_back(r);
  }
  return rows;
}

}  // namespace zel::tally
