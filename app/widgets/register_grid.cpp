#include "app/widgets/register_grid.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "app/rows/columns.h"
#include "app/widgets/check_painter.h"

namespace app::widgets {

using app::rows::C_SEL;

QSize Grid::sizeHint() const { return {QTableView::sizeHint().width(), minimumHeight()}; }

void Grid::keyPressEvent(QKeyEvent* event) {
  // An open cell editor owns the keys: Space or Delete there must never run a
  // row command.
  if (state() == QAbstractItemView::EditingState) {
    QTableView::keyPressEvent(event);
    return;
  }
  const int mods = (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)).toInt();
  const auto hit = key_actions.find({event->key(), mods});
  if (hit == key_actions.end()) {
    QTableView::keyPressEvent(event);
    return;
  }
  hit->second();
  event->accept();
}

QItemSelectionModel::SelectionFlags Grid::selectionCommand(const QModelIndex& index, const QEvent* event) const {
  // A tick is the user's decision (Space, or a press): walking the lines with
  // the arrow, page or Home/End keys leaves every tick as it was.
  if (event && event->type() == QEvent::KeyPress) return QItemSelectionModel::NoUpdate;
  return QTableView::selectionCommand(index, event);
}

void Grid::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    event->accept();
    return;
  }
  const QModelIndex index = indexAt(event->position().toPoint());
  if (index.isValid() && index.column() == C_SEL) {
    selectionModel()->select(index, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
    event->accept();
    return;
  }
  QTableView::mousePressEvent(event);
}

void Grid::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->modifiers().testFlag(Qt::ShiftModifier)) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid()) {
      emit shiftDoubleClicked(index);
      event->accept();
      return;
    }
  }
  QTableView::mouseDoubleClickEvent(event);
}

// Clickable as the table view's own header is, so a click on a column sorts by it.
CheckHeader::CheckHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) { setSectionsClickable(true); }

void CheckHeader::set_state(int st) {
  if (st == state) return;
  state = st;
  viewport()->update();
}

void CheckHeader::paintSection(QPainter* painter, const QRect& rect, int logical_index) const {
  painter->save();
  QHeaderView::paintSection(painter, rect, logical_index);
  painter->restore();
  if (logical_index != C_SEL) return;
  const Tick tick = state == 0 ? Tick::none : state == 2 ? Tick::all : Tick::some;
  paint_check_box(*painter, rect, tick);
}

void CheckHeader::mousePressEvent(QMouseEvent* event) {
  if (logicalIndexAt(event->position().toPoint()) == C_SEL) {
    emit toggled();
    event->accept();
    return;
  }
  QHeaderView::mousePressEvent(event);
}

}  // namespace app::widgets
