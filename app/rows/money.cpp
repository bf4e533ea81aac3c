#include "app/rows/money.h"

#include <QStringList>
#include <cmath>
#include <cstdio>

#include "zel/errors.h"

namespace app::rows {

namespace {

// "1234567.89" or "-1234567.89" (exactly two decimals) with the digits before
// the point grouped the Indian way: "12,34,567.89".
QString indian_grouped(const QString& plain) {
  const bool negative = plain.startsWith(u'-');
  const qsizetype point = plain.indexOf(u'.');
  const QString whole = plain.mid(negative ? 1 : 0, point - (negative ? 1 : 0));
  QString grouped;
  if (whole.size() <= 3) {
    grouped = whole;
  } else {
    // The last three digits form one group; the ones before go in pairs.
    QString head = whole.left(whole.size() - 3);
    QStringList pairs;
    while (head.size() > 2) {
      pairs.prepend(head.right(2));
      head.chop(2);
    }
    pairs.prepend(head);
    grouped = pairs.join(u',') + u',' + whole.right(3);
  }
  return (negative ? QStringLiteral("-") : QString()) + grouped + plain.mid(point);
}

}  // namespace

QString money(const zel::Decimal& v) {
  if (v.is_zero()) return {};
  return indian_grouped(v.fixed(2));
}

QString money(const std::optional<zel::Decimal>& v) { return v ? money(*v) : QString(); }

QString rupees(const zel::Decimal& v) {
  const QString text = money(v.abs());
  return (v.sign() < 0 ? QStringLiteral("-\u20B9") : QStringLiteral("\u20B9")) +
         (text.isEmpty() ? QStringLiteral("0.00") : text);
}

QString money(int v) { return money(static_cast<long long>(v)); }

QString money(long long v) { return money(zel::Decimal(v)); }

QString money(double v) {
  if (!std::isfinite(v)) throw zel::ValueError(QStringLiteral("not an amount: %1").arg(v));
  if (v == 0) return {};
  // The C library rounds the binary value exactly (ties to even), as Python's
  // own float formatting does.
  char text[400];
  std::snprintf(text, sizeof text, "%.2f", v);
  return indian_grouped(QString::fromLatin1(text));
}

}  // namespace app::rows
