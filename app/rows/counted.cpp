/*
 * Writes a number with its noun; only exactly 1 takes the singular, so 0 and -1 take the plural.
 */
#include "app/rows/counted.h"

namespace app::rows {

QString counted(long long n, QStringView one, QStringView many) {
  const QString noun = n == 1 ? one.toString() : many.isEmpty() ? one.toString() + u's' : many.toString();
  return QString::number(n) + u' ' + noun;
}

}  // namespace app::rows
