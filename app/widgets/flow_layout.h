#pragma once
#include <QLayout>
#include <QList>

// A row of widgets that runs on to further lines when its room is too narrow,
// as words wrap in a paragraph. A line takes items while they fit at their
// minimum widths; they get the widths they would like when there is room,
// and give some up in proportion when there is not. Items that expand
// sideways share what is left of their line, so a stretch pushes what follows
// it to the line's right end; a stretch never ends a line, so what it pushes
// right moves down with it.
namespace app::widgets {

class FlowLayout : public QLayout {
 public:
  // `across` apart on a line, lines `down` apart.
  explicit FlowLayout(QWidget* parent = nullptr, int across = 8, int down = 8);
  ~FlowLayout() override;

  void insertWidget(int index, QWidget* widget);
  // Lines `down` apart from now on.
  void set_down(int down);
  // A stretch that takes the rest of its line.
  void addStretch();
  // The width of all the items on one line at their minimum widths, margins included.
  int least_line_width() const;

  void addItem(QLayoutItem* item) override;
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;
  void invalidate() override;

 private:
  // Lays the items out in `rect` (only measures when `place` is false) and
  // returns the height they take, margins included.
  int arrange(const QRect& rect, bool place) const;

  QList<QLayoutItem*> items_;
  int down_;  // between lines; spacing() is between the items of a line
  mutable int measured_width_ = -1;
  mutable int measured_height_ = 0;
};

}  // namespace app::widgets
