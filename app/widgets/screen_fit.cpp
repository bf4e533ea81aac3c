#include "app/widgets/screen_fit.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

namespace app::widgets {

namespace {

// A title bar and the borders around a window, at any scale.
const QSize FRAME(16, 40);
// What the body of a dialog keeps at the least before it scrolls.
const QSize BODY_AT_LEAST(240, 120);

}  // namespace

QSize room_on_screen(const QWidget* w) {
  const QScreen* screen = w ? w->screen() : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return {1366, 728};
  return screen->availableGeometry().size() - FRAME;
}

void fit_into(QWidget* window, const QSize& room) {
  if (!window || room.isEmpty()) return;
  if (QLayout* layout = window->layout()) layout->activate();
  window->setMinimumSize(window->minimumSize().boundedTo(room));
  QSize size = window->testAttribute(Qt::WA_Resized) ? window->size() : window->sizeHint();
  size = size.expandedTo(window->minimumSizeHint()).expandedTo(window->minimumSize()).boundedTo(room);
  window->resize(size);
}

void fit_to_screen(QWidget* window) {
  if (!window) return;
  fit_into(window, room_on_screen(window->parentWidget() ? window->parentWidget() : window));
  const QScreen* screen = window->screen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  QRect frame = window->frameGeometry();
  if (area.contains(frame)) return;
  frame.moveLeft(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() - frame.width())));
  frame.moveTop(std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() - frame.height())));
  window->move(frame.topLeft());
}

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
  return widget()->sizeHint().expandedTo(widget()->minimumSizeHint()) + QSize(f, f);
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
