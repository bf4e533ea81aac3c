#include "app/widgets/status_delegate.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "app/theme/theme.h"

namespace app::widgets {

namespace {

constexpr int TEXT_LEFT = 24;   // after the dot
constexpr int TEXT_RIGHT = 2;   // the label is clipped here
constexpr int CELL_PAD = 8;     // room after the longest label

QFont label_font(QFont font) {
  font.setWeight(QFont::Medium);
  return font;
}

// A line the program posted shows as posted whatever its match status.
QString cell_key(const QModelIndex& idx) {
  const QString progress = idx.data(Qt::UserRole + 2).toString();
  return progress.isEmpty() ? idx.data(Qt::UserRole).toString() : progress;
}

}  // namespace

void StatusDelegate::paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& idx) const {
  const QString key = cell_key(idx);
  const theme::StatusLook* look = theme::STATUS.find(key);
  // The row's own words for its status (a review of a date alone), unless it was posted.
  const QString words = key == idx.data(Qt::UserRole).toString() ? idx.data(Qt::DisplayRole).toString() : QString();
  const QString label = !words.isEmpty() ? words : look ? look->label : QString();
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

  p->setFont(label_font(o.font));
  p->setPen(fg);
  const QRect text(r.left() + TEXT_LEFT, r.top(), r.width() - TEXT_LEFT - TEXT_RIGHT, r.height());
  // Drawing into the rectangle clips a long label at its right edge, with no ellipsis.
  p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
  p->restore();
}

QSize StatusDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return {130, 38}; }

int status_column_width(const QFont& font, int at_least) {
  const QFontMetrics metrics(label_font(font));
  int widest = 0;
  for (const auto& [key, look] : theme::STATUS) widest = std::max(widest, metrics.horizontalAdvance(look.label));
  return std::max(at_least, TEXT_LEFT + widest + CELL_PAD);
}

}  // namespace app::widgets
