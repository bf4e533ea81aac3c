/*
 * Reads a month name and a day number from a cell, then tries them in each year the period touches
 * until a date falls inside it.
 */
#include "zel/extractor/lines/yearless_dates.h"

#include "zel/pycompat/pyre.h"
#include "zel/statement/parse_utils.h"

namespace zel::extractor {

std::optional<MonthDay> _month_and_day(const QString& cell) {
  static const QRegularExpression month_day =
      pyre::compile(QStringLiteral(R"(\s*([a-z]{3,9})\.?[\s\-/.]?(\d{1,2})\s*)"), pyre::IGNORECASE);
  static const QRegularExpression day_month =
      pyre::compile(QStringLiteral(R"(\s*(\d{1,2})[\s\-/.]?([a-z]{3,9})\.?\s*)"), pyre::IGNORECASE);
  std::optional<int> month;
  int day = 0;
  // The whole cell must match, so "May 2024" is refused. The day's range is not checked here: "May
  // 45" passes and is dropped in _date_in_period, where no year makes it valid.
  if (const auto m = pyre::fullmatch(month_day, cell)) {
    month = _month_named(m->captured(1));
    day = m->captured(2).toInt();
  } else if (const auto m = pyre::fullmatch(day_month, cell)) {
    month = _month_named(m->captured(2));
    day = m->captured(1).toInt();
  }
  if (!month) return std::nullopt;
  return MonthDay{*month, day};
}

std::optional<QDate> _date_in_period(const QString& cell, const PrintedPeriod& period) {
  const std::optional<MonthDay> printed = _month_and_day(cell);
  if (!printed) return std::nullopt;
  const auto [month, day] = *printed;
  std::optional<QDate> first_valid;
  // For a period from mid December to mid January, "Jan 05" is tried in the first year, kept in
  // first_valid, and then found inside the period in the second.
  for (int year = period.from.year(); year <= period.to.year(); ++year) {
    const QDate date(year, month, day);
    if (!date.isValid()) continue;
    if (period.from <= date && date <= period.to) return date;
    if (!first_valid) first_valid = date;
  }
  return first_valid;
}

}  // namespace zel::extractor
