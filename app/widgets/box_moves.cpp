/*
 * Finds the box layout that directly holds a widget by a depth-first search, and uses it to take
 * the widget out before inserting it elsewhere.
 */
#include "app/widgets/box_moves.h"

#include <QBoxLayout>
#include <QWidget>

namespace app::widgets {

QBoxLayout* box_holding(QLayout* root, QWidget* widget) {
  // Also ends the recursion at items that are not layouts.
  if (!root) return nullptr;
  if (auto* box = qobject_cast<QBoxLayout*>(root); box && box->indexOf(widget) >= 0) return box;
  for (int i = 0; i < root->count(); ++i)
    if (QBoxLayout* found = box_holding(root->itemAt(i)->layout(), widget)) return found;
  return nullptr;
}

QBoxLayout* box_holding(QWidget* widget) {
  QWidget* parent = widget ? widget->parentWidget() : nullptr;
  return parent ? box_holding(parent->layout(), widget) : nullptr;
}

void move_into(QBoxLayout* to, QWidget* widget, int at) {
  if (!to || !widget) return;
  QBoxLayout* now = box_holding(widget);
  if (now == to && to->indexOf(widget) == (at < 0 ? to->count() - 1 : at)) return;
  if (now) now->removeWidget(widget);
  to->insertWidget(at > to->count() ? -1 : at, widget);
}

void move_before(QBoxLayout* to, QWidget* widget, QWidget* before) {
  if (!to || !widget) return;
  int at = before ? to->indexOf(before) : -1;
  // Taking the widget out shifts later ones down: moving index 1 before index 3 means inserting at
  // 2.
  if (at >= 0 && box_holding(widget) == to && to->indexOf(widget) < at) --at;
  move_into(to, widget, at);
}

}  // namespace app::widgets
