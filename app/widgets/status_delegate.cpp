#include "app/widgets/status_delegate.h"

#include <QPainter>

#include "app/theme/theme.h"

namespace app::widgets {

namespace {

// A line the program posted shows as posted whatever its match status.
QString cell_key(const QModelIndex& idx) {
  const QString progress = idx.data(Qt::UserRole + 2).toString();
  return progress.isEmpty() ? idx.data(Qt::UserRole).toString() : progress;
}

}  // namespace

void StatusDelegate::paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& idx) const {
  const QString key = cell_key(idx);
  const theme::StatusLook* look = theme::STATUS.find(key);
  const QString label = look ? look->label : QString();
  const QColor fg(look ? look->fg : theme::MUTED);

  QStyleOptionViewItem o = opt;
  initStyleOption(&o, idx);
  const QRect r = o.rect;
  if (o.state & QStyle::State_Selected) p->fillRect(r, QColor(theme::LEDGER_SOFT));

  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  const int cy = r.center().y() + 1;
  p->setPen(Qt::NoPen);
  p->setBrush(fg);
  if (key != QLatin1String("posted")) p->drawEllipse(QRectF(r.left() + 10, cy - 4, 8, 8));

  QFont font = o.font;
  font.setWeight(QFont::Medium);
  p->setFont(font);
  p->setPen(fg);
  const QRect text(r.left() + 24, r.top(), r.width() - 26, r.height());
  // Drawing into the rectangle clips a long label at its right edge, with no ellipsis.
  p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
  p->restore();
}

QSize StatusDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return {130, 38}; }

}  // namespace app::widgets
