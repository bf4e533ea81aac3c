#pragma once
// Dates printed with the month and day only ("May 09"), their year taken from
// the statement period printed above the table.
#include <QDate>
#include <QString>
#include <optional>

#include "zel/extractor/lines/printed_period.h"

namespace zel::extractor {

// A date cell holding a month and day without a year ("May 09", "09 May",
// "09-May"), dated within the period: the period's first year, or its last
// when the period crosses a year end and the day lies past it. Absent for any
// other text or a day the month does not have.
std::optional<QDate> _date_in_period(const QString& cell, const PrintedPeriod& period);

}  // namespace zel::extractor
