#include "app/widgets/date_box.h"

#include <QFontMetrics>
#include <algorithm>

namespace app::widgets {

namespace {

// What a box's own size hint holds of text: seventeen "x", the rest is its
// frame, padding, margins and the buttons inside it.
constexpr int HINTED_XS = 17;
// Digits are of one width in the window's fonts; the caret takes a pixel more.
// The box is as wide as its placeholder too, so an empty box says what it wants.
const QString WIDEST_DATE = QStringLiteral("00-00-0000");

}  // namespace

DateBox::DateBox(QWidget* parent) : QLineEdit(parent) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize DateBox::minimumSizeHint() const {
  QSize size = QLineEdit::sizeHint();  // polishes the box first: its font is the style sheet's
  const QFontMetrics metrics = fontMetrics();
  const int text = std::max(metrics.horizontalAdvance(WIDEST_DATE), metrics.horizontalAdvance(placeholderText()));
  size.setWidth(size.width() - HINTED_XS * metrics.horizontalAdvance(u'x') + text + 1);
  return size;
}

QSize DateBox::sizeHint() const { return minimumSizeHint(); }

}  // namespace app::widgets
