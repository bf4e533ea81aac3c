#pragma once
#include <QPointF>
#include <QStyledItemDelegate>

class QPainter;

// The register's tick boxes: the box in each row's tick cell and the
// select-all box of the header draw alike.
namespace app::widgets {

// How much of what a box stands for is ticked.
enum class Tick { none, some, all };

// A point of the tick mark, kept fractional so the stroke stays crisp.
inline QPointF _pt(double x, double y) { return QPointF(x, y); }

// Draws a 16 × 16 rounded tick box centred on `cell` in the active theme's
// colours: an outlined empty box, a filled box with a dash, or with a tick.
void paint_check_box(QPainter& p, const QRect& cell, Tick tick);

// Paints the register's tick column: each cell mirrors whether its row is
// selected, and a selected row's cell gets the soft accent fill.
class CheckDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& idx) const override;
};

}  // namespace app::widgets
