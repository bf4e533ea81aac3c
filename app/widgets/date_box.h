#pragma once
#include <QLineEdit>

// A dd-mm-yyyy box that keeps the room its whole date needs: a row short of
// width takes room from its other boxes, never a date's first figures.
namespace app::widgets {

class DateBox : public QLineEdit {
 public:
  explicit DateBox(QWidget* parent = nullptr);
  // As wide as a whole date (or the placeholder, if wider) with the box's
  // padding and its buttons (the calendar) in its font, at the least and at
  // the most.
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;
};

}  // namespace app::widgets
