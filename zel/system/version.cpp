/*
 * Turns a dotted version into plain numbers with a final zero, and reports a compile-time flag.
 */
#include "zel/system/version.h"

#include <QStringList>

namespace zel::version {

QString windows_file_version(const QString& version) {
  QStringList parts;
  for (const QString& part : version.split(u'.')) parts << QString::number(part.toInt());
  parts << QStringLiteral("0");
  return parts.join(u'.');
}

bool is_built() {
#ifdef KORVANE_DELIVERED
  return true;
#else
  return false;
#endif
}

}  // namespace zel::version
