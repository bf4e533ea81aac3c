/*
 * Draws a tick box in one of three states and uses it for the register's tick column. The delegate
 * looks only at the row's selection state, not at the model, and asks for a full tick or an empty
 * box.
 */
#include "app/widgets/check_painter.h"

#include <QPainter>
#include <QPainterPath>

#include "app/theme/theme.h"

namespace app::widgets {

namespace theme = app::theme;

void paint_check_box(QPainter& p, const QRect& cell, Tick tick) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QPoint centre = cell.center();
  // The centre is in whole pixels: a 40 × 28 cell at (0, 0) has it at (19, 13), so the box starts
  // at (11, 5).
  const QRectF box(centre.x() - 8, centre.y() - 8, 16, 16);
  QPainterPath path;
  path.addRoundedRect(box, 4, 4);
  const QPointF at = box.topLeft();
  if (tick == Tick::none) {
    p.fillPath(path, QColor(theme::SHEET));
    p.setPen(QPen(QColor(theme::FIELD_HOVER), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
  } else {
    p.fillPath(path, QColor(theme::BLUE));
    QPen pen{QColor(QStringLiteral("white")), 2};
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    if (tick == Tick::all) {
      const QPointF mark[] = {at + _pt(3.5, 8.5), at + _pt(6.5, 11.5), at + _pt(12.5, 4.5)};
      p.drawPolyline(mark, 3);
    } else {
      p.drawLine(at + _pt(4, 8), at + _pt(12, 8));
    }
  }
  p.restore();
}

void CheckDelegate::paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex&) const {
  const bool ticked = opt.state.testFlag(QStyle::State_Selected);
  // The fill comes first, or it would cover the box.
  if (ticked) p->fillRect(opt.rect, QColor(theme::LEDGER_SOFT));
  paint_check_box(*p, opt.rect, ticked ? Tick::all : Tick::none);
}

}  // namespace app::widgets
