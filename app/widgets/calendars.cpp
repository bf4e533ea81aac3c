/*
 * Adds a calendar button and a keyboard shortcut to a line edit, both opening the same popup. The
 * popup starts from the date in the box, and a pick writes the date back as dd-MM-yyyy, a form
 * `read_box_date` accepts, before the caller's callback runs.
 */
#include "app/widgets/calendars.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QPixmap>
#include <QRegularExpression>
#include <QShortcut>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

#include "app/services/clock.h"
#include "app/theme/theme.h"

namespace app::widgets {

namespace {

QByteArray calendar_icon_svg(const QString& stroke) {
  return QStringLiteral(
             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" viewBox=\"0 0 24 24\" "
             "fill=\"none\" stroke=\"%1\" stroke-width=\"2\" stroke-linecap=\"round\">"
             "<rect x=\"3\" y=\"5\" width=\"18\" height=\"16\" rx=\"2\"/>"
             "<path d=\"M3 10h18M8 3v4M16 3v4\"/></svg>")
      .arg(stroke)
      .toUtf8();
}

void popup(QLineEdit* edit, const std::function<void()>& on_pick) {
  // Deletes itself on closing, so each opening builds a new frame and calendar; the edit owns it
  // meanwhile.
  auto* frame = new QFrame(edit, Qt::Popup);
  frame->setObjectName(QStringLiteral("CalPopup"));
  frame->setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(6, 6, 6, 6);
  QCalendarWidget* cal = make_calendar();
  layout->addWidget(cal);
  const std::optional<QDate> shown = read_box_date(edit->text());
  // Empty or unreadable text opens on today, taken from the application clock.
  cal->setSelectedDate(shown ? *shown : app::services::app_clock().today());
  // The text is set first, so `on_pick` already sees the new date in the box. An empty callback is
  // allowed.
  const auto picked = [edit, frame, on_pick](QDate day) {
    edit->setText(day.toString(QStringLiteral("dd-MM-yyyy")));
    frame->close();
    if (on_pick) on_pick();
  };
  QObject::connect(cal, &QCalendarWidget::activated, frame, picked);
  QObject::connect(cal, &QCalendarWidget::clicked, frame, picked);
  frame->move(edit->mapToGlobal(edit->rect().bottomLeft()));
  frame->show();
  cal->setFocus();
}

}  // namespace

// Grows with the font but never below 40 by 28: "Wed" at 30 pixels wide gives 48, while a text
// height of 14 gives 28.
QSize calendar_cell(const QFontMetrics& metrics) {
  return {std::max(40, metrics.horizontalAdvance(QStringLiteral("Wed")) + 18), std::max(28, metrics.height() + 12)};
}

QCalendarWidget* make_calendar() {
  auto* cal = new QCalendarWidget;
  cal->setGridVisible(false);
  cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  cal->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
  cal->setFirstDayOfWeek(Qt::Monday);
  const QSize cell = calendar_cell(cal->fontMetrics());
  // Reaches into Qt's own child widgets, so each lookup is checked and skipped if nothing is
  // found.
  if (auto* days = cal->findChild<QTableView*>()) {
    days->horizontalHeader()->setMinimumSectionSize(cell.width());
    days->verticalHeader()->setMinimumSectionSize(cell.height());
    days->setTextElideMode(Qt::ElideNone);
  }
  // Seven columns, and seven rows for the day names and six weeks: cells of 40 by 28 give at least
  // 292 by 248.
  cal->setMinimumSize(7 * cell.width() + 12, 7 * cell.height() + 52);
  // Follow every year typed or stepped, not only a confirmed one.
  if (auto* year = cal->findChild<QSpinBox*>(QStringLiteral("qt_calendar_yearedit")))
    QObject::connect(year, &QSpinBox::valueChanged, cal,
                     [cal](int y) { cal->setCurrentPage(y, cal->monthShown()); });
  return cal;
}

// Reads day, month, year: "5-4-2024" is 5 April 2024. The pattern checks only the digits;
// `isValid` then rejects days such as 31-02-2024.
std::optional<QDate> read_box_date(const QString& text) {
  static const QRegularExpression form(QStringLiteral("^([0-9]{1,2})-([0-9]{1,2})-([0-9]{4})$"));
  const QRegularExpressionMatch m = form.match(text.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  const QDate date(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
  if (!date.isValid()) return std::nullopt;
  return date;
}

QAction* add_calendar(QLineEdit* edit, std::function<void()> on_pick) {
  QPixmap icon;
  icon.loadFromData(calendar_icon_svg(app::theme::MUTED), "SVG");
  auto* action = new QAction(QIcon(icon), QStringLiteral("Pick a date (Alt+Down)"), edit);
  edit->addAction(action, QLineEdit::TrailingPosition);
  const auto open = [edit, on_pick = std::move(on_pick)] { popup(edit, on_pick); };
  QObject::connect(action, &QAction::triggered, edit, open);
  auto* key = new QShortcut(QKeySequence(QStringLiteral("Alt+Down")), edit);
  // Fires only while this edit itself has the focus, so several date boxes in one window can share
  // the key.
  key->setContext(Qt::WidgetShortcut);
  QObject::connect(key, &QShortcut::activated, edit, open);
  return action;
}

}  // namespace app::widgets
