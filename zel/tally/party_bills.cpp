#include "zel/tally/party_bills.h"

#include <QStringList>

namespace zel::tally {

QString tdl_str(const QString& s) {
  const QStringList pieces = s.split(u'"');
  QStringList terms;
  for (qsizetype i = 0; i < pieces.size(); ++i) {
    if (i > 0) terms << QStringLiteral("$$StrByCharCode:34");
    if (!pieces[i].isEmpty()) terms << u'"' + pieces[i] + u'"';
  }
  return terms.isEmpty() ? QStringLiteral("\"\"") : terms.join(QStringLiteral(" + "));
}

std::optional<Decimal> bill_amount(const std::optional<QString>& v) {
  QString text = v.value_or(QString()).trimmed().remove(u',');
  if (text.isEmpty()) return std::nullopt;
  const bool negative = text.startsWith(QStringLiteral("(-)")) || text.startsWith(u'-');
  text.remove(QStringLiteral("(-)"));
  while (text.startsWith(u'-')) text.remove(0, 1);
  text = text.section(u' ', 0, 0);
  const auto value = Decimal::parse(QStringView(text));
  if (!value) return std::nullopt;
  return negative ? -*value : *value;
}

}  // namespace zel::tally
