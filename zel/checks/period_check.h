#pragma once
#include <QDate>

#include "zel/statement/models.h"

// The statement period a line's date is held to.
namespace zel::validate {

// Of the periods the statement prints (period_from / period_to first, then
// the others), the one that holds the most of its lines; the first on a tie.
// An absent end leaves that side open.
models::Period lines_period(const models::Statement& st);

// Days the date lies outside the period: below zero before its first day,
// above zero after its last, zero within it (or past an open end).
qint64 days_outside(const QDate& date, const models::Period& period);

}  // namespace zel::validate
