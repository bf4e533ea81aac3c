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

}  // namespace zel::tally
