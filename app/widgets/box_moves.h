#pragma once

class QBoxLayout;
class QLayout;
class QWidget;

// Moving a widget from the box layout it stands in to another, as a window
// that changes size rearranges its rows.
namespace app::widgets {

// The box layout under `root` that holds `widget`; none when no layout does.
QBoxLayout* box_holding(QLayout* root, QWidget* widget);
// The box layout that holds `widget`, searched from its parent's layout down.
QBoxLayout* box_holding(QWidget* widget);
// Puts `widget` into `to` at `at`, counted as if the widget were out of it
// (-1: the end), taking it out of the box that holds it; nothing changes while
// it stands there already.
void move_into(QBoxLayout* to, QWidget* widget, int at);
// The same, in front of `before` (none: at the end).
void move_before(QBoxLayout* to, QWidget* widget, QWidget* before);

}  // namespace app::widgets
