#pragma once
// Dates printed with the month and day only ("May 09"), their year taken from
// the statement period printed above the table.
#include <QDate>
#include <QString>
#include <optional>

#include "zel/extractor/lines/printed_period.h"

namespace zel::extractor {

// A month and its day, printed without a year.
struct MonthDay {
  int month = 0;
  int day = 0;
};

// The month and day a cell prints without a year ("May 09", "09 May",
// "09-May"); absent for any other text. Cheap beside the search for the
// period, which only such a cell needs.
std::optional<MonthDay> _month_and_day(const QString& cell);

// A date cell holding a month and day without a year ("May 09", "09 May",
// "09-May"), dated within the period: the period's first year, or its last
// when the period crosses a year end and the day lies past it. Absent for any
// other text or a day the month does not have.
std::optional<QDate> _date_in_period(const QString& cell, const PrintedPeriod& period);

}  // namespace zel::extractor
