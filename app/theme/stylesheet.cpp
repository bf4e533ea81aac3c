#include "app/theme/stylesheet.h"

#include "app/theme/theme.h"

namespace app::theme {

QString qss() {
  return QStringLiteral("QWidget { color: %1; }").arg(TEXT);
}

}  // namespace app::theme
