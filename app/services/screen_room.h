#pragma once
#include <QSize>

class QWidget;

// Windows that fit the screen they open on: a laptop of 1366×768 at 125 or
// 150 % leaves about 1090×580 or 910×480 to a window, less than many dialogs
// would like. Their buttons must stay reachable; the body scrolls instead.
namespace app::services {

// The room a window has on `w`'s screen: its available area (the task bar
// left out) less the window's title bar and border. The primary screen when
// `w` has none.
QSize room_on_screen(const QWidget* w);

// Keeps a top-level window within `room`: its minimum and its size are cut
// to the room, and it is placed inside the screen when it was outside it.
void fit_into(QWidget* window, const QSize& room);
// fit_into the room of the window's own screen.
void fit_to_screen(QWidget* window);

}  // namespace app::services
