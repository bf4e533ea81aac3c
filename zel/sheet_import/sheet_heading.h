#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <utility>

#include "zel/decimal/decimal.h"
#include "zel/sheet_import/sheet_rows.h"

namespace zel::sheet_import {

// The statement fields a column can carry, in the order the mapping dialog
// lists them.
inline const QStringList FIELDS = {QStringLiteral("date"),  QStringLiteral("narration"), QStringLiteral("ref"),
                                   QStringLiteral("debit"), QStringLiteral("credit"),    QStringLiteral("amount"),
                                   QStringLiteral("drcr"),  QStringLiteral("balance"),   QStringLiteral("value_date")};

// Field name -> 0-based column.
using ColumnMap = std::map<QString, int>;

struct Heading {
  int row = 0;  // 0-based index of the heading row
  ColumnMap cols;
};

// How far down a sheet its heading is looked for.
inline constexpr int HEADING_ROWS = 120;

// The transactions heading among the first HEADING_ROWS rows: the first row
// with a date column and enough money columns. None when there is none.
std::optional<Heading> header(const Grid& rows);

// The heading texts of `row` as they are compared between sheets and files:
// spaces collapsed, case folded, the empty cells at its end left out.
QStringList heading_texts(const Grid& rows, int row);

// The first of the first `limit` rows whose heading texts are `wanted`.
std::optional<int> row_of_headings(const Grid& rows, const QStringList& wanted, int limit = HEADING_ROWS);

// The calendar date a cell holds, read day first; never a date serial.
std::optional<QDate> date(const Cell& v);

// The amount of a cell with two places and its side ("DR", "CR" or empty).
// Zero is no amount. A number cell too large for an exact decimal fails.
std::pair<std::optional<Decimal>, QString> amount(const Cell& v);

// A row that reads like a statement line, not a heading: a date in one cell
// and an amount in another.
bool reads_like_line(const Row& row);

}  // namespace zel::sheet_import
