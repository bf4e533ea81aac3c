/*
 * Joins a relative name to the compiled-in data folder, restoring the trailing slash that
 * cleanPath drops.
 */
#include "tests/support/test_data.h"

#include <QDir>

namespace fixtures {

QString test_data(const QString& relative) {
  const QString path = QDir::cleanPath(QStringLiteral(KORVANE_TEST_DATA "/") + relative);
  return relative.endsWith(u'/') ? path + u'/' : path;
}

}  // namespace fixtures
