#pragma once

class QMenu;
class QWidget;

// Menus that drop from buttons near a window's right edge.
namespace app::widgets {

// Each time `menu` opens it stays inside `owner`'s window: one that would
// pass the window's right edge ends at the right edge of `owner` (or of the
// window) instead, as a menu dropped from the end of a bar does.
void keep_inside_window(QMenu* menu, QWidget* owner);

}  // namespace app::widgets
