/*
 * Tests whether a date may be a misreading by replacing each of its eight printed digits in turn
 * and looking for a result inside the window.
 */
#include "zel/checks/ocr_dates.h"

#include <QString>

namespace zel::validate {

bool digit_off_fits(const QDate& date, const DateWindow& window) {
  const QString format = QStringLiteral("ddMMyyyy");
  const QString printed = date.toString(format);
  for (qsizetype at = 0; at < printed.size(); ++at)
    for (char16_t digit = u'0'; digit <= u'9'; ++digit) {
      if (printed[at] == QChar(digit)) continue;
      QString other = printed;
      other[at] = QChar(digit);
      // Impossible dates, such as day 32, come back invalid and are passed over.
      const QDate misread_of = QDate::fromString(other, format);
      if (misread_of.isValid() && window.holds(misread_of)) return true;
    }
  return false;
}

}  // namespace zel::validate
