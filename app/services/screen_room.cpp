/*
 * Fits a window to its screen: the size is cut to the available area less a frame allowance, then
 * the window is moved if its frame still sticks out.
 */
#include "app/services/screen_room.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace app::services {

namespace {

// A title bar and the borders around a window, at any scale.
const QSize FRAME(16, 40);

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
  // A minimum larger than the room would stop resize() from shrinking the window, so it is lowered
  // first.
  window->setMinimumSize(window->minimumSize().boundedTo(room));
  QSize size = window->testAttribute(Qt::WA_Resized) ? window->size() : window->sizeHint();
  // The room is applied last and so wins over both minimums.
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
  // std::max keeps the upper bound from falling below the lower, which std::clamp requires; a
  // frame wider than the area lands at its left edge. In an area from 0 to 1919, a 600 wide frame
  // at 1500 moves to 1319.
  frame.moveLeft(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() - frame.width())));
  frame.moveTop(std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() - frame.height())));
  window->move(frame.topLeft());
}

}  // namespace app::services
