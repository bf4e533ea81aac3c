#pragma once
#include <QMargins>
#include <QScrollArea>
#include <QSize>

class QVBoxLayout;
class QWidget;

// Windows that fit the screen they open on: a laptop of 1366×768 at 125 or
// 150 % leaves about 1090×580 or 910×480 to a window, less than many dialogs
// would like. Their buttons must stay reachable; the body scrolls instead.
namespace app::widgets {

// The room a window has on `w`'s screen: its available area (the task bar
// left out) less the window's title bar and border. The primary screen when
// `w` has none.
QSize room_on_screen(const QWidget* w);

// Keeps a top-level window within `room`: its minimum and its size are cut
// to the room, and it is placed inside the screen when it was outside it.
void fit_into(QWidget* window, const QSize& room);
// fit_into the room of the window's own screen.
void fit_to_screen(QWidget* window);

// A frameless scroll area for the body of a dialog: it asks for all the room
// its content would like (a plain scroll area caps its wish at a few hundred
// pixels) and scrolls only once the window is smaller than that.
class FitScroll : public QScrollArea {
 public:
  explicit FitScroll(QWidget* content, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
};

// A dialog laid out for a small screen: a body that scrolls (in a FitScroll)
// above whatever is added to `outer` after it, which stays in reach.
struct ScrollingFrame {
  QVBoxLayout* outer;
  QWidget* content;   // the body's widget, parent of what goes into `body`
  QVBoxLayout* body;
};
ScrollingFrame scrolling_frame(QWidget* dialog, const QMargins& body_margins);

}  // namespace app::widgets
