#include "app/widgets/screen_fit.h"

#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

namespace app::widgets {

namespace {

// What the body of a dialog keeps at the least before it scrolls.
const QSize BODY_AT_LEAST(240, 120);

}  // namespace

FitScroll::FitScroll(QWidget* content, QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setWidget(content);
  // The dialog's own background shows through.
  viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
}

QSize FitScroll::sizeHint() const {
  if (!widget()) return QScrollArea::sizeHint();
  const int f = 2 * frameWidth();
  QSize want = widget()->sizeHint().expandedTo(widget()->minimumSizeHint());
  // Wrapped words are as tall as the width they get: the width they have now
  // once the body is shown, else the width the body asks for.
  if (widget()->hasHeightForWidth()) {
    const int width = std::max(want.width(), isVisible() ? viewport()->width() : 0);
    want.setHeight(std::max(want.height(), widget()->heightForWidth(width)));
  }
  return want + QSize(f, f);
}

QSize FitScroll::minimumSizeHint() const {
  const QSize want = sizeHint();
  return want.boundedTo(BODY_AT_LEAST + QSize(verticalScrollBar()->sizeHint().width(), 0));
}

ScrollingFrame scrolling_frame(QWidget* dialog, const QMargins& body_margins) {
  auto* outer = new QVBoxLayout(dialog);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* content = new QWidget;
  auto* body = new QVBoxLayout(content);
  body->setContentsMargins(body_margins);
  body->setSpacing(10);
  outer->addWidget(new FitScroll(content, dialog), 1);
  return {outer, content, body};
}

}  // namespace app::widgets
