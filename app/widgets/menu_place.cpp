/*
 * Keeps a menu from running past its window's right edge. An event filter, a child of the menu and
 * so deleted with it, moves the menu left when it is shown and lets the event pass on.
 */
#include "app/widgets/menu_place.h"

#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <algorithm>

namespace app::widgets {

namespace {

class InsideWindow : public QObject {
 public:
  InsideWindow(QMenu* menu, QWidget* owner) : QObject(menu), owner_(owner) { menu->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && owner_) place(static_cast<QMenu*>(watched));
    return false;
  }

 private:
  void place(QMenu* menu) const {
    QWidget* window = owner_->window();
    const int window_left = window->mapToGlobal(QPoint(0, 0)).x();
    const int window_right = window->mapToGlobal(QPoint(window->width(), 0)).x();
    QRect at = menu->geometry();
    if (at.x() + at.width() <= window_right) return;
    const int owner_right = owner_->mapToGlobal(QPoint(owner_->width(), 0)).x();
    // In a window from 0 to 800 with the owner ending at 780, a menu 200 wide moves to 580. The
    // window's left edge wins if the menu is too wide.
    at.moveLeft(std::max(window_left, std::min(owner_right, window_right) - at.width()));
    menu->move(at.topLeft());
  }

  // Turns null if the owner is deleted before the menu.
  QPointer<QWidget> owner_;
};

}  // namespace

void keep_inside_window(QMenu* menu, QWidget* owner) {
  if (menu && owner) new InsideWindow(menu, owner);
}

}  // namespace app::widgets
