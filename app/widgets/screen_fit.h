#pragma once
#include <QMargins>
#include <QScrollArea>
#include <QSize>

class QVBoxLayout;
class QWidget;

// Dialog bodies that scroll on a small screen while their buttons stay in
// reach (how much room a window has: app/services/screen_room.h).
namespace app::widgets {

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
