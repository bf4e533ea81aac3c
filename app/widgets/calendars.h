#pragma once
#include <QAction>
#include <QCalendarWidget>
#include <QDate>
#include <QLineEdit>
#include <QSize>
#include <functional>
#include <optional>

class QFontMetrics;

// Pop-up month calendars for the window's dd-mm-yyyy date boxes.
namespace app::widgets {

// A month calendar set up for the pop-up: no grid, no week numbers, short
// weekday names, Monday first, cells wide enough for its font at any scaling.
QCalendarWidget* make_calendar();

// Gives the date box a calendar button inside its right end and Alt+Down
// (while the box has focus); both open the pop-up calendar on the box's date.
// A picked day is written as dd-mm-yyyy, then `on_pick` runs. Returns the
// button's action, a child of `edit`.
QAction* add_calendar(QLineEdit* edit, std::function<void()> on_pick = {});

// The date a box's text stands for: exactly day-month-year with one or two
// digit day and month, a four-digit year and hyphens, white space around it
// ignored, and a date that exists.
std::optional<QDate> read_box_date(const QString& text);

// The calendar's day cell size for its font: wide enough for "Wed" and tall
// enough for a line, never below 40 × 28.
QSize calendar_cell(const QFontMetrics& metrics);

}  // namespace app::widgets
