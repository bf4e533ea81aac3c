#include "app/theme/fonts.h"

#include "app/theme/theme.h"

namespace app::theme {

QFont money_font(double pt) {
  QFont f(UI_FONT);
  f.setPointSizeF(pt);
  return tabular(f);
}

QFont& tabular(QFont& f) {
  // Font features arrived in Qt 6.7; older toolkits show the font's own figures.
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
  f.setFeature(QFont::Tag("tnum"), 1);
  f.setFeature(QFont::Tag("lnum"), 1);
#endif
  return f;
}

}  // namespace app::theme
