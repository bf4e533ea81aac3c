#pragma once
#include <QStyledItemDelegate>

namespace app::widgets {

// Paints the register's status cells as a small coloured dot and the status
// word in the same colour. Holds no state: the key comes from the model (the
// progress role first, then the display status) and the look from the
// status table of the active theme at paint time.
class StatusDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& idx) const override;
  QSize sizeHint(const QStyleOptionViewItem& opt, const QModelIndex& idx) const override;
};

// The width of a status column that shows every status label of the theme
// whole in the view's `font`, and never less than `at_least`.
int status_column_width(const QFont& font, int at_least);

}  // namespace app::widgets
