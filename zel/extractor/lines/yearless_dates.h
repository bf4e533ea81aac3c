#pragma once
// Dates printed with the month and day only ("May 09"), their year taken from
// the statement period printed above the table.
#include <QDate>
#include <QString>
#include <optional>

namespace zel::extractor {

// The first and last day of a statement period ("Statement Period : 01 May
// 2022 To 24 Aug 2022", "From 01/12/2022 to 15/02/2023").
struct PrintedPeriod {
  QDate from, to;
  bool operator==(const PrintedPeriod&) const = default;
};

// The period a page's text prints, absent when it prints none it can read.
std::optional<PrintedPeriod> _printed_period(const QString& text);

// A date cell holding a month and day without a year ("May 09", "09 May",
// "09-May"), dated within the period: the period's first year, or its last
// when the period crosses a year end and the day lies past it. Absent for any
// other text or a day the month does not have.
std::optional<QDate> _date_in_period(const QString& cell, const PrintedPeriod& period);

}  // namespace zel::extractor
