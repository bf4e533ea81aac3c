/*
 * Gives a path to the replacement opener if one is set, else to the desktop, swallowing any
 * exception.
 */
#include "app/services/opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace app::services {

void Opener::open(const QString& path) const {
  try {
    if (_opener)
      _opener(path);
    else
      QDesktopServices::openUrl(QUrl::fromLocalFile(path));
  } catch (...) {
  }
}

}  // namespace app::services
