/*
 * Makes file name pieces from free text: a legible stem and a short hash of the untouched text.
 */
#include "zel/system/file_names.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace zel::file_names {

QString readable_part(const QString& name, int length) {
  // Only ASCII letters and digits stay: "Café 12" gives "Caf_12", and a name without any gives an
  // empty part.
  static const QRegularExpression runs(QStringLiteral("[^A-Za-z0-9]+"));
  QString part = QString(name).replace(runs, QStringLiteral("_"));
  while (part.startsWith(u'_')) part.remove(0, 1);
  while (part.endsWith(u'_')) part.chop(1);
  return part.left(length);
}

QString name_hash(const QString& name) {
  return QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
}

}  // namespace zel::file_names
